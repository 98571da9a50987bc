#pragma once
// lwUtils: the maker's small text, variant and date routines.

#include <QString>
#include <QStringList>

#include "rtl/DateUtils.h"
#include "rtl/Variants.h"

// A copy of ifTrue when condition holds, else of ifFalse.
Variant IIF(bool condition, const Variant& ifTrue, const Variant& ifFalse);

// The parts of `text` between occurrences of `separator`, in order, not
// trimmed. Every part is kept, also an empty one: between two separators,
// before a leading separator and after a trailing one ("a||b|" gives "a", "",
// "b", ""; "|" gives "", ""). An empty text gives no parts; an empty
// separator gives the whole text as the one part. Separators match exactly
// (case matters).
QStringList StrToArray(const QString& text, const QString& separator);

// The day of a date as ISO text, "yyyy-mm-dd" (the time of day is dropped),
// the form the business service reads.
QString lwDateToStr(TDateTime value);
