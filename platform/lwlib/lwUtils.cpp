/*
 * Stateless helpers that choose between two variants, split text and format a date.
 */
#include "lwUtils.h"

Variant IIF(bool condition, const Variant& ifTrue, const Variant& ifFalse) {
    return condition ? ifTrue : ifFalse;
}

QStringList StrToArray(const QString& text, const QString& separator) {
    // Without this, split() would give one empty part for an empty text.
    if (text.isEmpty())
        return {};
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString lwDateToStr(TDateTime value) {
    return DateToISO(value);
}
