// The pieces of the rowset XML reader and writer on their own: the one type
// table, read both ways, and the value texts read into typed columns.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "data/AdoXmlTypes.h"
#include "data/AdoXmlValues.h"
#include "rtl/DateUtils.h"

namespace {

using AdoXml::SpellingOfType;
using AdoXml::TypeOfSpelling;

// Every spelling the reader accepts, and what it reads as.
TEST(AdoXmlTypes, ReadsEverySpelling) {
    // An empty db stands for a column without rs:dbtype. The flags only matter where one spelling
    // covers several types: for plain text isLong wins over fixed, so string with both set is
    // adLongVarWChar, while bstr gives adBSTR whatever the flags are. A dbtype that means nothing
    // for its dt:type is passed over: number with somethingelse stays adNumeric, and fixed.14.4
    // stays adCurrency even next to decimal.
    const struct {
        const char* dt;
        const char* db;
        bool fixed, isLong;
        DataTypeEnum type;
    } cases[] = {
        {"i1", "", false, false, adTinyInt},
        {"i2", "", false, false, adSmallInt},
        {"i4", "", false, false, adInteger},
        {"int", "", false, false, adInteger},
        {"i8", "", false, false, adBigInt},
        {"i8", "currency", false, false, adCurrency},
        {"ui1", "", false, false, adUnsignedTinyInt},
        {"ui2", "", false, false, adUnsignedSmallInt},
        {"ui4", "", false, false, adUnsignedInt},
        {"ui8", "", false, false, adUnsignedBigInt},
        {"r4", "", false, false, adSingle},
        {"r8", "", false, false, adDouble},
        {"float", "", false, false, adDouble},
        {"number", "", false, false, adNumeric},
        {"number", "numeric", false, false, adNumeric},
        {"number", "somethingelse", false, false, adNumeric},
        {"number", "currency", false, false, adCurrency},
        {"number", "decimal", false, false, adDecimal},
        {"number", "varnumeric", false, false, adVarNumeric},
        {"fixed.14.4", "", false, false, adCurrency},
        {"fixed.14.4", "decimal", false, false, adCurrency},
        {"boolean", "", false, false, adBoolean},
        {"string", "", false, false, adVarWChar},
        {"string", "", true, false, adWChar},
        {"string", "", false, true, adLongVarWChar},
        {"string", "", true, true, adLongVarWChar},
        {"string", "str", false, false, adVarChar},
        {"string", "str", true, false, adChar},
        {"string", "str", false, true, adLongVarChar},
        {"string", "str", true, true, adLongVarChar},
        {"string", "bstr", true, true, adBSTR},
        {"char", "", false, false, adWChar},
        {"char", "", false, true, adLongVarWChar},
        {"char", "str", false, false, adVarChar},
        {"char", "str", true, false, adChar},
        {"char", "bstr", false, false, adBSTR},
        {"", "", false, false, adVarWChar},
        {"", "", true, false, adWChar},
        {"", "", false, true, adLongVarWChar},
        {"", "str", false, false, adVarChar},
        {"", "bstr", false, false, adBSTR},
        {"dateTime", "", false, false, adDBTimeStamp},
        {"dateTime", "timestamp", false, false, adDBTimeStamp},
        {"dateTime", "variantdate", false, false, adDate},
        {"dateTime.tz", "", false, false, adDBTimeStamp},
        {"dateTime.tz", "variantdate", false, false, adDate},
        {"date", "", false, false, adDBDate},
        {"time", "", false, false, adDBTime},
        {"time.tz", "", false, false, adDBTime},
        {"uuid", "", false, false, adGUID},
        {"bin.hex", "", false, false, adVarBinary},
        {"bin.hex", "", true, false, adBinary},
        {"bin.hex", "", false, true, adLongVarBinary},
        {"bin.base64", "", false, false, adVarBinary},
        {"bin.base64", "", true, false, adBinary},
        {"bin.base64", "", true, true, adLongVarBinary},
    };
    for (const auto& c : cases) {
        // No row expects adEmpty, so a lookup that answers true without setting the type fails the
        // comparison below.
        DataTypeEnum type = adEmpty;
        ASSERT_TRUE(TypeOfSpelling(c.dt, c.db, c.fixed, c.isLong, type))
            << c.dt << " " << c.db << " " << c.fixed << c.isLong;
        EXPECT_EQ(type, c.type) << c.dt << " " << c.db << " " << c.fixed << c.isLong;
    }
    // Spellings match whole and by case: Int and datetime differ from accepted ones by one
    // letter's case, bin is only the start of bin.hex, and the blank in front of int is not
    // trimmed, unlike blanks around a number in a cell.
    for (const char* unknown : {"i16", "Int", "integer", "datetime", "bin", " int"}) {
        DataTypeEnum type = adEmpty;
        EXPECT_FALSE(TypeOfSpelling(unknown, "", false, false, type)) << unknown;
    }
}

// What the writer declares for each type, and that it reads back as that
// type (with rs:fixedlength and rs:long as the column's attributes give).
TEST(AdoXmlTypes, WritesSpellingsThatReadBack) {
    // Where the reader takes several spellings for a type, this fixes the one written: int rather
    // than i4, float rather than r8, number with currency rather than i8 with currency.
    // SpellingOfType does not give fixed and isLong; they are what the column's own attributes
    // would say on reading back. adChar, adVarChar and adLongVarChar are all written as string
    // with str, and only these two flags tell them apart again.
    const struct {
        DataTypeEnum type;
        const char* dt;
        const char* db; // nullptr: none written
        bool fixed, isLong;
    } cases[] = {
        {adTinyInt, "i1", nullptr, false, false},
        {adSmallInt, "i2", nullptr, false, false},
        {adInteger, "int", nullptr, false, false},
        {adBigInt, "i8", nullptr, false, false},
        {adUnsignedTinyInt, "ui1", nullptr, false, false},
        {adUnsignedSmallInt, "ui2", nullptr, false, false},
        {adUnsignedInt, "ui4", nullptr, false, false},
        {adUnsignedBigInt, "ui8", nullptr, false, false},
        {adSingle, "r4", nullptr, false, false},
        {adDouble, "float", nullptr, false, false},
        {adCurrency, "number", "currency", false, false},
        {adDecimal, "number", "decimal", false, false},
        {adNumeric, "number", "numeric", false, false},
        {adVarNumeric, "number", "varnumeric", false, false},
        {adBoolean, "boolean", nullptr, false, false},
        {adDate, "dateTime", "variantdate", false, false},
        {adDBTimeStamp, "dateTime", "timestamp", false, false},
        {adDBDate, "date", nullptr, false, false},
        {adDBTime, "time", nullptr, false, false},
        {adGUID, "uuid", nullptr, false, false},
        {adChar, "string", "str", true, false},
        {adVarChar, "string", "str", false, false},
        {adLongVarChar, "string", "str", false, true},
        {adBSTR, "string", "bstr", false, false},
        {adWChar, "string", nullptr, true, false},
        {adVarWChar, "string", nullptr, false, false},
        {adLongVarWChar, "string", nullptr, false, true},
        {adBinary, "bin.hex", nullptr, true, false},
        {adVarBinary, "bin.hex", nullptr, false, false},
        {adLongVarBinary, "bin.hex", nullptr, false, true},
    };
    for (const auto& c : cases) {
        const char* dt = nullptr;
        // Neither null nor a spelling of the table, so a SpellingOfType that leaves db untouched
        // is caught for types with a dbtype and for types without one.
        const char* db = "unset";
        SpellingOfType(c.type, dt, db);
        // An assertion that ends the test, because dt is read as text from here on.
        ASSERT_NE(dt, nullptr) << c.type;
        EXPECT_STREQ(dt, c.dt) << c.type;
        // No dbtype has to come back as null: an empty string would not equal the placeholder and
        // fails here.
        EXPECT_STREQ(db ? db : "(none)", c.db ? c.db : "(none)") << c.type;
        DataTypeEnum back = adEmpty;
        // The reader takes a missing dbtype as an empty string, so the writer's null is turned
        // into one first.
        ASSERT_TRUE(TypeOfSpelling(dt, db ? db : "", c.fixed, c.isLong, back)) << c.type;
        EXPECT_EQ(back, c.type) << c.type;
    }
    // The cases above cover every type of the table.
    for (const AdoXml::TTypeSpelling& s : AdoXml::TypeSpellings()) {
        // A plain search through the cases, so a type added to the table without a row above fails
        // here, named by its number and its first dt:type.
        bool listed = false;
        for (const auto& c : cases)
            listed = listed || c.type == s.Type;
        EXPECT_TRUE(listed) << s.Type << " " << s.DtTypes[0];
    }
}

// A column's cell as text, for comparing with the table below.
std::string CellText(const TColumnData& c, DataTypeEnum type) {
    // Only row 0 is read, so the column must hold a value already. The storage picks the form of
    // the text; the ADO type matters for dates alone.
    switch (c.Storage()) {
    case TColumnStorage::Integer:
        // Currency cells come out here as well, as the amount times 10000: 1E2 gives 1000000.
        return std::to_string(c.Int(0));
    case TColumnStorage::Float: {
        char buf[32];
        // to_chars writes the shortest digits that read back as the same double, whatever the
        // locale, and no terminating zero, hence the end pointer. The longest such text has 24
        // characters, so 32 are enough.
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, c.Real(0)).ptr);
    }
    case TColumnStorage::Date: {
        qint64 day = 0, ms = 0;
        SplitDateTime(c.Real(0), day, ms);
        char buf[48];
        char* p = buf;
        // A time of day has no day to show. An adDBDate does go through here and keeps its
        // midnight, as in 0000-02-29T00:00:00.
        if (type != adDBTime) {
            p = WriteISODay(day, p);
            *p++ = 'T';
        }
        p = WriteISOTime(ms, p, true);
        return std::string(buf, p);
    }
    case TColumnStorage::Boolean:
        return c.Bool(0) ? "true" : "false";
    case TColumnStorage::Text:
        return c.Text(0).toString().toStdString();
    case TColumnStorage::Binary:
        return c.Bytes(0).toHex().toStdString();
    }
    // Reached only for a storage without a case above; the empty text then fails the comparison.
    return {};
}

// Value texts read into typed cells; nullptr: refused, nothing appended.
TEST(AdoXmlValues, ReadValueTextsIntoTypedCells) {
    // The rows sit on the edges. 12.34565 is 123456.5 scaled and rounds away from zero to 123457,
    // as -0.00005 goes from -0.5 to -1. 922337203685477.5808 is one unit past the largest 64-bit
    // integer. A timestamp may carry into the next year, but a time at 23:59:59.9995 has no next
    // day to go to and is refused. Numbers and booleans lose blanks around them, text keeps them.
    const struct {
        DataTypeEnum type;
        // For adUnsignedBigInt the limit is the signed one: 9223372036854775807 is read, while
        // 18446744073709551615 is refused although it fits 64 unsigned bits.
        const char* text;
        const char* cell;
        // Left out, binary text is hex, two digits a byte, so 0aF is refused. With it set, CgD/ is
        // four groups of six bits that make the bytes 0a 00 ff.
        bool base64 = false;
    } cases[] = {
        {adInteger, " 42 ", "42"},
        {adInteger, "+7", "7"},
        {adInteger, "-2147483648", "-2147483648"},
        {adInteger, "2147483648", nullptr},
        {adInteger, "4.2", nullptr},
        {adInteger, "", nullptr},
        {adTinyInt, "-129", nullptr},
        {adUnsignedTinyInt, "255", "255"},
        {adUnsignedSmallInt, "-1", nullptr},
        {adUnsignedBigInt, "9223372036854775807", "9223372036854775807"},
        {adUnsignedBigInt, "18446744073709551615", nullptr},
        {adBigInt, "-9223372036854775808", "-9223372036854775808"},
        {adCurrency, "12.34565", "123457"},
        {adCurrency, "-0.00005", "-1"},
        {adCurrency, "1E2", "1000000"},
        {adCurrency, "922337203685477.5808", nullptr},
        {adDouble, "1.5E+20", "1.5e+20"},
        {adDouble, "1,5", nullptr},
        {adNumeric, "-0.25", "-0.25"},
        {adBoolean, "True", "true"},
        {adBoolean, "-1", "true"},
        {adBoolean, " 0 ", "false"},
        {adBoolean, "yes", nullptr},
        {adDBTimeStamp, "2024-02-29T23:59:59", "2024-02-29T23:59:59"},
        {adDBTimeStamp, "2024-02-29 08:30", "2024-02-29T08:30:00"},
        {adDBTimeStamp, "2024-12-31T23:59:59.9999999", "2025-01-01T00:00:00"},
        {adDBTimeStamp, "2023-02-29", nullptr},
        {adDBDate, "0000-02-29", "0000-02-29T00:00:00"},
        {adDBTime, "13:45:10.5", "13:45:10.500"},
        {adDBTime, "23:59:59.9995", nullptr},
        {adDBTime, "2024-01-01T13:45", nullptr},
        {adVarWChar, " as it is ", " as it is "},
        {adVarBinary, "0aFF", "0aff"},
        {adVarBinary, "0aF", nullptr},
        {adVarBinary, "0g", nullptr},
        {adVarBinary, "CgD/", "0a00ff", true},
        {adVarBinary, "C*D/", nullptr, true},
    };
    for (const auto& c : cases) {
        // One kind serves both the column and the append, so the cell is written into the storage
        // that the column was made with.
        const AdoXml::TValueKind kind = AdoXml::TValueKind::Of(c.type, c.base64);
        TColumnData column(kind.Storage);
        const bool ok = AdoXml::AppendValue(kind, c.text, column);
        ASSERT_EQ(ok, c.cell != nullptr) << c.type << " '" << c.text << "'";
        // A refused value must leave no half-made cell behind, or the column would run one row
        // ahead of its neighbours.
        ASSERT_EQ(column.Count(), ok ? 1u : 0u) << c.type << " '" << c.text << "'";
        // A refused value left no row 0 for CellText to read.
        if (ok) {
            EXPECT_EQ(CellText(column, c.type), c.cell) << c.type << " '" << c.text << "'";
        }
    }
}

} // namespace
