#pragma once
// AdoXmlValues: the value texts of a rowset XML document read into typed
// columns: integers and floats with std::from_chars, currency amounts
// exactly (scaled by 10000, the fifth decimal rounding half away from
// zero), dates through the calendar core (fractions of a second rounded to
// the millisecond), Booleans, texts, and hexadecimal or base64 bytes.
//
// Number, date and Boolean texts may have blanks around them; texts and
// bytes are taken as they are. Every routine may run on several threads at
// once.

#include <cstdint>
#include <string_view>

#include "ADOInt.h"
#include "RowStore.h"

namespace AdoXml {

// How the texts of a column of one type read.
struct TValueKind {
    DataTypeEnum Type = adVarWChar;
    TColumnStorage Storage = TColumnStorage::Text;
    std::int64_t Lo = 0, Hi = 0; // an integer column's range
    bool Base64 = false;         // bytes written as base64, not hexadecimal

    static TValueKind Of(DataTypeEnum type, bool base64);
};

// Appends the value of `text` to `column` (of kind.Storage); false, with
// nothing appended, when the text is not a value of the kind.
bool AppendValue(const TValueKind& kind, const char* text, TColumnData& column);

// What a type's values are called in a message: "integer", "number",
// "date", "time", "date and time", "Boolean", "text", "hexadecimal binary".
const char* ValueTypeName(DataTypeEnum type);

// The schema's flags: true/True/TRUE/1/-1 and false/False/FALSE/0.
bool ReadFlag(std::string_view text, bool& value);
// A decimal integer with an optional sign.
bool ParseInt(std::string_view text, std::int64_t& value);
// `text` without the blanks and control characters around it.
std::string_view Trimmed(const char* text);

} // namespace AdoXml
