/*
 * Turns a column's spellings into an ADO type and an ADO type back into spellings, by linear
 * search of one constant table. Both searches stop at the first hit, so the order of the rows is
 * part of the logic: narrower rows have to stand before the general ones they overlap. Nothing
 * here changes after start-up, so concurrent calls do not disturb each other.
 */
#include "AdoXmlTypes.h"

namespace AdoXml {

namespace {

using L = TTypeLength;

// clang-format off
constexpr TTypeSpelling kSpellings[] = {
    {{"i1"},                  nullptr,      L::Any,   adTinyInt},
    {{"i2"},                  nullptr,      L::Any,   adSmallInt},
    {{"int", "i4"},           nullptr,      L::Any,   adInteger},
    {{"ui1"},                 nullptr,      L::Any,   adUnsignedTinyInt},
    {{"ui2"},                 nullptr,      L::Any,   adUnsignedSmallInt},
    {{"ui4"},                 nullptr,      L::Any,   adUnsignedInt},
    {{"ui8"},                 nullptr,      L::Any,   adUnsignedBigInt},
    {{"r4"},                  nullptr,      L::Any,   adSingle},
    {{"float", "r8"},         nullptr,      L::Any,   adDouble},
    {{"number"},              "currency",   L::Any,   adCurrency},
    {{"number"},              "decimal",    L::Any,   adDecimal},
    {{"number"},              "varnumeric", L::Any,   adVarNumeric},
    {{"number"},              "numeric",    L::Any,   adNumeric},
    {{"number"},              nullptr,      L::Any,   adNumeric},
    {{"i8"},                  "currency",   L::Any,   adCurrency},
    {{"i8"},                  nullptr,      L::Any,   adBigInt},
    {{"fixed.14.4"},          nullptr,      L::Any,   adCurrency},
    {{"boolean"},             nullptr,      L::Any,   adBoolean},
    {{"string", "char", ""},  "str",        L::Long,  adLongVarChar},
    {{"string", "char", ""},  "str",        L::Fixed, adChar},
    {{"string", "char", ""},  "str",        L::Any,   adVarChar},
    {{"string", "char", ""},  "bstr",       L::Any,   adBSTR},
    {{"string", "char", ""},  nullptr,      L::Long,  adLongVarWChar},
    {{"string", "char", ""},  nullptr,      L::Fixed, adWChar},
    {{"char"},                nullptr,      L::Any,   adWChar},
    {{"string", ""},          nullptr,      L::Any,   adVarWChar},
    {{"dateTime", "dateTime.tz"}, "variantdate", L::Any, adDate},
    {{"dateTime", "dateTime.tz"}, "timestamp",   L::Any, adDBTimeStamp},
    {{"dateTime", "dateTime.tz"}, nullptr,       L::Any, adDBTimeStamp},
    {{"date"},                nullptr,      L::Any,   adDBDate},
    {{"time", "time.tz"},     nullptr,      L::Any,   adDBTime},
    {{"uuid"},                nullptr,      L::Any,   adGUID},
    {{"bin.hex", "bin.base64"}, nullptr,    L::Long,  adLongVarBinary},
    {{"bin.hex", "bin.base64"}, nullptr,    L::Fixed, adBinary},
    {{"bin.hex", "bin.base64"}, nullptr,    L::Any,   adVarBinary},
};
// clang-format on

bool Spells(const TTypeSpelling& s, std::string_view dtType) {
    // Unused places of the array are nullptr and must be skipped before the comparison, since a
    // string_view cannot be built from a null pointer. The "" entry is a real spelling and matches
    // an empty dt:type.
    for (const char* dt : s.DtTypes)
        if (dt && dtType == dt)
            return true;
    return false;
}

} // namespace

std::span<const TTypeSpelling> TypeSpellings() {
    return kSpellings;
}

// Leaves type untouched when it answers false. For example, "number" with "currency" stops at the
// adCurrency row, while "number" with an unlisted rs:dbtype passes the four specific rows and ends
// at the plain adNumeric one.
bool TypeOfSpelling(std::string_view dtType, std::string_view dbType, bool fixed, bool isLong,
                    DataTypeEnum& type) {
    for (const TTypeSpelling& s : kSpellings) {
        if (!Spells(s, dtType) || (s.DbType && dbType != s.DbType))
            continue;
        // A row that asks for a length is passed over unless its flag is set. With both flags set,
        // "string" reads as adLongVarWChar, because the long row stands before the fixed one.
        if ((s.Length == L::Long && !isLong) || (s.Length == L::Fixed && !fixed))
            continue;
        type = s.Type;
        return true;
    }
    return false;
}

// Does not hand back the row's length, which the caller has to write itself: "string" reads as
// adWChar only with the fixed flag, and otherwise as adVarWChar. The pointers are to string
// literals and stay valid.
void SpellingOfType(DataTypeEnum type, const char*& dtType, const char*& dbType) {
    for (const TTypeSpelling& s : kSpellings)
        if (s.Type == type) {
            dtType = s.DtTypes[0];
            dbType = s.DbType;
            return;
        }
    // Read back without flags, this pair gives adVarWChar.
    dtType = "string";
    dbType = nullptr;
}

} // namespace AdoXml
