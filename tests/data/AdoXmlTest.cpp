// Reading and writing ADO persisted XML.
#include <gtest/gtest.h>

#include <QFile>
#include <cstdint>

#include "DataFixtures.h"
#include "data/ADODB.h"
#include "data/AdoXml.h"

namespace {

// EXPECT instead of ASSERT, since an ASSERT cannot leave a function that returns a value. A
// fixture that does not open is reported and then read as an empty string.
QString ReadText(const char* fixture) {
    QFile f(FixturePath(fixture));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fixture;
    return QString::fromUtf8(f.readAll());
}

TEST(AdoXmlRead, ReadsAnAdoDocumentWithTypesNullsAndHiddenColumns) {
    RecordsetPtr rs = AdoXml::ReadFile(FixturePath("ledger.xml"));
    ASSERT_EQ(rs->RecordCount(), 3);
    // The fields follow the recordset's cursor: the same reference answers for the next row after
    // each MoveNext below.
    Fields& f = rs->Fields();
    // An ASSERT, as the checks below index up to f[11]. The count includes the hidden column.
    ASSERT_EQ(f.Count(), 12);

    struct Expect {
        const char* Name;
        DataTypeEnum Type;
        int Precision, Scale;
    };
    // Listed in document order, so the index is also the column's position. Text and boolean
    // columns report 0 for precision and scale. EN_JE reports scale 0 too, although its currency
    // values carry four decimals.
    const Expect expected[] = {
        {"L_ZTBH", adInteger, 10, 0},        {"D_RQ", adDBTimeStamp, 23, 3},
        {"L_TZLB", adUnsignedTinyInt, 3, 0}, {"EN_JTQDWJZ", adNumeric, 18, 10},
        {"EN_JTJZ", adNumeric, 18, 4},       {"EN_ZCFE", adNumeric, 24, 8},
        {"EN_JTBL", adDouble, 15, 0},        {"EN_JE", adCurrency, 19, 0},
        {"VC_BZ", adVarWChar, 0, 0},         {"计提 说明", adVarChar, 0, 0},
        {"B_QY", adBoolean, 0, 0},           {"L_ID", adInteger, 10, 0}};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(f[i].Name(), QString::fromUtf8(expected[i].Name));
        EXPECT_EQ(f[i].Type(), expected[i].Type);
        EXPECT_EQ(f[i].Precision(), expected[i].Precision);
        EXPECT_EQ(f[i].NumericScale(), expected[i].Scale);
    }
    // Schema attributes.
    EXPECT_EQ(f[QStringLiteral("vc_bz")].DefinedSize(), 100);
    // The two null attributes are checked as a pair: both are off for the key column and both on
    // for EN_JTQDWJZ.
    EXPECT_FALSE(f[0].Attributes() & adFldMayBeNull);
    EXPECT_FALSE(f[0].Attributes() & adFldIsNullable);
    EXPECT_TRUE(f[0].Attributes() & adFldKeyColumn);
    EXPECT_TRUE(f[0].Attributes() & adFldFixed);
    EXPECT_TRUE(f[3].Attributes() & adFldIsNullable);
    EXPECT_TRUE(f[3].Attributes() & adFldMayBeNull);
    EXPECT_EQ(f[0].Info().BaseTable, QStringLiteral("T_FXJJTHB"));
    EXPECT_EQ(f[0].Info().BaseColumn, QStringLiteral("L_ZTBH"));
    EXPECT_EQ(f[0].Info().BaseCatalog, QStringLiteral("lwfa"));
    // A hidden column is only marked so: it keeps its place among the fields, and its value is
    // read like the others, 101 in row 1.
    EXPECT_TRUE(f[11].Hidden());
    EXPECT_TRUE(f[11].Attributes() & adFldHidden);
    EXPECT_TRUE(f[11].Info().AutoIncrement);
    EXPECT_FALSE(f[10].Hidden());
    // The column's name has a blank in it and cannot be an XML attribute name, so the rows carry
    // its values under c9 while Name() gives the real name.
    EXPECT_EQ(f[9].Info().XmlName, QStringLiteral("c9"));

    // Row 1: every value present.
    EXPECT_EQ(VarType(f[0].Value()), varInteger);
    EXPECT_EQ(f[0].Value().AsInteger(), 3);
    EXPECT_EQ(VarType(f[1].Value()), varDate);
    EXPECT_EQ(f[1].Value().AsDate(), EncodeDate(2024, 1, 31));
    EXPECT_EQ(f[2].Value().AsInteger(), 1);
    EXPECT_DOUBLE_EQ(f[3].Value().AsDouble(), 1.0234567891);
    EXPECT_DOUBLE_EQ(f[4].Value().AsDouble(), 1234567.1235);
    EXPECT_DOUBLE_EQ(f[6].Value().AsDouble(), 1.5);
    EXPECT_EQ(VarType(f[7].Value()), varCurrency);
    // Value is the amount times 10000, so this is 18518.5069, compared as an integer and free of
    // floating point error.
    EXPECT_EQ(f[7].Value().AsCurrency().Value, 185185069);
    EXPECT_EQ(f[8].Value().AsString(), QStringLiteral("一月计提"));
    EXPECT_EQ(f[9].Value().AsString(), QStringLiteral("说明 & 备注"));
    EXPECT_EQ(f[10].Value().AsBoolean(), true);
    EXPECT_EQ(f[11].Value().AsInteger(), 101);

    // Row 2: missing attributes are nulls.
    rs->MoveNext();
    EXPECT_TRUE(f[6].IsNull());
    EXPECT_TRUE(f[8].IsNull());
    EXPECT_TRUE(f[9].IsNull());
    EXPECT_EQ(f[10].Value().AsBoolean(), false);
    EXPECT_EQ(f[1].Value().AsDate(), EncodeDate(2024, 2, 29));
    // The amount -200, scaled by 10000.
    EXPECT_EQ(f[7].Value().AsCurrency().Value, -2000000);

    // Row 3: a time of day.
    rs->MoveNext();
    // The day and the time share one date value, so the comparison also covers the 15:30 that the
    // first two rows lack.
    EXPECT_EQ(f[1].Value().AsDate(), EncodeDateTime(2023, 12, 31, 15, 30, 0));
    EXPECT_TRUE(f[3].IsNull());
    EXPECT_EQ(f[7].Value().AsCurrency().Value, 0);
}

// Compares the wide text with its UTF-8 bytes on the first row, where a new recordset stands.
// VC_BZ holds Chinese text there, so a wrong decoding on either way in would show.
TEST(AdoXmlRead, ReadsTextAndBytesAlike) {
    const QString text = ReadText("ledger.xml");
    auto fromText = AdoXml::Read(text);
    auto fromBytes = AdoXml::Read(text.toUtf8());
    EXPECT_EQ(fromText->RecordCount(), 3);
    EXPECT_EQ(fromBytes->Collect(QStringLiteral("VC_BZ")).AsString(),
              fromText->Collect(QStringLiteral("VC_BZ")).AsString());
}

struct MalformedCase {
    const char* Fixture;
    // Each part has to occur in the one message, in whatever order, so the wording between them
    // may change freely.
    std::vector<const char*> Parts; // the message names these
};

class AdoXmlMalformed : public ::testing::TestWithParam<MalformedCase> {};

// An error of another type is not caught here and fails the test by itself. When nothing is thrown
// the message stays empty, so each missing part is reported after the first failure.
TEST_P(AdoXmlMalformed, RaisesOneClearError) {
    const MalformedCase& c = GetParam();
    QString message;
    try {
        AdoXml::ReadFile(FixturePath(c.Fixture));
        ADD_FAILURE() << "no error for " << c.Fixture;
    } catch (const EAdoXmlError& e) {
        message = e.Message();
    }
    for (const char* part : c.Parts)
        EXPECT_TRUE(message.contains(QString::fromUtf8(part)))
            << message.toStdString() << " lacks " << part;
}

// The documents fail at different stages: the file itself, the XML, the schema, an attribute
// without a column, and a value. The last two must name the row, column and value, 30 February in
// the case of bad-value.xml. All of them raise the same exception type.
INSTANTIATE_TEST_SUITE_P(
    Documents, AdoXmlMalformed,
    ::testing::Values(
        MalformedCase{"bad-not-xml.xml", {"not a well-formed XML document", "offset"}},
        MalformedCase{"bad-no-schema.xml", {"no rowset schema"}},
        MalformedCase{"bad-undeclared.xml", {"row 2", "'AMOUNT'", "'12.5'", "no column"}},
        MalformedCase{"bad-value.xml", {"row 3", "'D_RQ'", "'2024-02-30T00:00:00'", "date"}},
        MalformedCase{"missing-file.xml", {"cannot read the file"}}));

// A one-column document of the given type holding `value` in its second row.
QString OneColumn(const char* dtType, const char* value, const char* dbType = nullptr) {
    // The first row has no V and reads as null, so errors name row 2 and tests call MoveNext
    // before looking at the value. The three placeholders are filled in one call, so a percent
    // sign within a value is not taken for a placeholder. The value goes between single quotes as
    // it is: a quote, an ampersand or a less-than sign in it would break the document.
    return QStringLiteral(
               "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
               "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
               "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
               "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
               "<s:AttributeType name='V' rs:number='1' rs:nullable='true'>"
               "<s:datatype dt:type='%1'%3/></s:AttributeType></s:ElementType></s:Schema>"
               "<rs:data><z:row/><z:row V='%2'/></rs:data></xml>")
        .arg(QLatin1String(dtType), QString::fromUtf8(value),
             dbType ? QStringLiteral(" rs:dbtype='%1'").arg(QLatin1String(dbType)) : QString());
}

struct ValueCase {
    const char* DtType;
    const char* Value;
    // False means that the read has to fail and name the value, not that the cell becomes null.
    bool Valid;
};

class AdoXmlValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(AdoXmlValues, ReadOrNameTheRowColumnAndValue) {
    const ValueCase& c = GetParam();
    // ErrorOf gives the message of the error raised, or an empty string when the read went
    // through; both branches below rest on that.
    const QString message = ErrorOf([&] { AdoXml::Read(OneColumn(c.DtType, c.Value)); });
    if (c.Valid) {
        EXPECT_EQ(message, QString()) << c.DtType << " " << c.Value;
    } else {
        EXPECT_TRUE(message.contains(
            QStringLiteral("row 2, column 'V': the value '%1'").arg(QString::fromUtf8(c.Value))))
            << message.toStdString();
    }
}

// Pairs show that the limit belongs to the type: 3000000000 is too large for int but fits i8, and
// -129 is one below the smallest i1. Times are checked as well as days, so 24:00:00 and minute 61
// are refused, and 29 February passes in 2024 only.
INSTANTIATE_TEST_SUITE_P(
    Values, AdoXmlValues,
    ::testing::Values(ValueCase{"int", "42", true}, ValueCase{"int", "4.2", false},
                      ValueCase{"int", "3000000000", false}, ValueCase{"i8", "3000000000", true},
                      ValueCase{"i1", "-129", false}, ValueCase{"ui1", "255", true},
                      ValueCase{"ui2", "-1", false},
                      ValueCase{"ui8", "18446744073709551615", false},
                      ValueCase{"r8", "1.5E+20", true}, ValueCase{"float", "-0.25", true},
                      ValueCase{"float", "1,5", false}, ValueCase{"number", "12.3456", true},
                      ValueCase{"number", "abc", false}, ValueCase{"boolean", "True", true},
                      ValueCase{"boolean", "yes", false},
                      ValueCase{"dateTime", "2024-02-29T23:59:59", true},
                      ValueCase{"dateTime", "2023-02-29T00:00:00", false},
                      ValueCase{"dateTime", "2024-01-31T24:00:00", false},
                      ValueCase{"date", "2024-01-31", true}, ValueCase{"date", "31/01/2024", false},
                      ValueCase{"time", "13:45:10", true}, ValueCase{"time", "13:61:00", false},
                      ValueCase{"bin.hex", "0aFF", true}, ValueCase{"bin.hex", "0g", false},
                      ValueCase{"uuid", "{5C0A7A4E-0000-4000-8000-000000000001}", true},
                      ValueCase{"string", "anything", true}));

TEST(AdoXmlRead, UnknownTypesAndRsAttributes) {
    EXPECT_TRUE(ErrorOf([] {
                    AdoXml::Read(OneColumn("i16", "1"));
                }).contains(QStringLiteral("column 'V' has the unknown data type 'i16'")));
    // Unknown rs: attributes are ignored.
    QString doc = OneColumn("int", "7");
    // The attribute is slipped in by replacing text that OneColumn writes. If that text changes
    // there, the replacement finds nothing and this check passes without testing an unknown
    // attribute, so keep the two in step.
    doc.replace(QStringLiteral("rs:nullable='true'"),
                QStringLiteral("rs:nullable='true' rs:futureflag='whatever'"));
    auto rs = AdoXml::Read(doc);
    EXPECT_TRUE(rs->Fields()[0].IsNull());
    rs->MoveNext();
    EXPECT_EQ(rs->Fields()[0].Value().AsInteger(), 7);
    // rs:dbtype chooses the ADO type.
    EXPECT_EQ(AdoXml::Read(OneColumn("number", "1", "currency"))->Fields()[0].Type(), adCurrency);
    // Without the third argument these columns would have been adDBTimeStamp here, adNumeric above
    // and adVarWChar below, so each result comes from rs:dbtype.
    EXPECT_EQ(AdoXml::Read(OneColumn("dateTime", "2024-01-01", "variantdate"))->Fields()[0].Type(),
              adDate);
    EXPECT_EQ(AdoXml::Read(OneColumn("string", "x", "str"))->Fields()[0].Type(), adVarChar);
}

TEST(AdoXmlWrite, WritesWhatItReadsBack) {
    RecordsetPtr original = AdoXml::ReadFile(FixturePath("ledger.xml"));
    // By date the document's third row, 31 December 2023, comes first, followed by 31 January and
    // 29 February 2024. Written order and document order therefore differ, and a writer that
    // ignored the sort would be caught.
    original->SetSort(QStringLiteral("D_RQ"));
    const QByteArray xml = AdoXml::Write(*original);
    EXPECT_TRUE(xml.startsWith("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'"));
    EXPECT_TRUE(xml.contains("rs:name='计提 说明'"));
    EXPECT_TRUE(xml.contains("rs:hidden='true'"));

    // The copy gets no sort of its own, so its order is that of the written rows.
    RecordsetPtr copy = AdoXml::Read(xml);
    ASSERT_EQ(copy->Fields().Count(), original->Fields().Count());
    ASSERT_EQ(copy->RecordCount(), 3);
    for (int i = 0; i < copy->Fields().Count(); ++i) {
        const Field& a = original->Fields()[i];
        const Field& b = copy->Fields()[i];
        SCOPED_TRACE(a.Name().toStdString());
        EXPECT_EQ(b.Name(), a.Name());
        EXPECT_EQ(b.Type(), a.Type());
        EXPECT_EQ(b.Precision(), a.Precision());
        EXPECT_EQ(b.NumericScale(), a.NumericScale());
        EXPECT_EQ(b.DefinedSize(), a.DefinedSize());
        // Compares the whole set of bits, so the hidden, key, fixed and nullable marks must all
        // survive the trip.
        EXPECT_EQ(b.Attributes(), a.Attributes());
        EXPECT_EQ(b.Info().BaseTable, a.Info().BaseTable);
    }
    // Rows come out in the sorted order, values and nulls intact.
    for (original->MoveFirst(), copy->MoveFirst(); !copy->adoEOF();
         original->MoveNext(), copy->MoveNext())
        for (int i = 0; i < copy->Fields().Count(); ++i)
            EXPECT_TRUE(copy->Fields()[i].Value() == original->Fields()[i].Value())
                << i << " " << VarToStr(original->Fields()[i].Value()).toStdString();
}

TEST(AdoXmlWrite, WritesCodeBuiltRows) {
    auto rs = Recordset::Create(SampleStore());
    const QString text = AdoXml::WriteText(*rs);
    // Either quoting is correct XML: the apostrophe escaped within single quotes, or left as it is
    // within double quotes.
    EXPECT_TRUE(text.contains(QStringLiteral("NAME='O&apos;Brien'")) ||
                text.contains(QStringLiteral("NAME=\"O'Brien\"")));
    auto back = AdoXml::Read(text);
    EXPECT_EQ(Ids(*back), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Positions count from 1, so this is the fourth row. Its null name must come back as null and
    // not as an empty text.
    back->SetAbsolutePosition(4);
    EXPECT_TRUE(back->Collect(QStringLiteral("NAME")).IsNull());
    EXPECT_EQ(back->Collect(QStringLiteral("D")).AsDate(), EncodeDate(2023, 12, 31));
}

// Timestamps with more fraction digits than the millisecond the data set
// holds (ADO writes seven with rs:scale='7'): rounded half away from zero,
// the carry running into the next second, minute, day and year; past the
// last day of the calendar the answer is refused, naming the value.
TEST(AdoXmlRead, TimestampFractionsRoundToTheMillisecond) {
    // Half a millisecond decides: .0005 becomes .001, while .9994999 stays .999. The 1899 row
    // carries from day -1 to day 0 of the date numbering, where the sign of the stored number
    // changes. A date column rounds before it drops the time, so 23:59:59.9995 gives the next day.
    const struct {
        const char* dtType;
        const char* value;
        const char* written; // what the writer gives back; nullptr: refused
    } cases[] = {
        {"dateTime", "2024-01-31T13:45:30.1234567", "2024-01-31T13:45:30.123"},
        {"dateTime", "2024-01-31T13:45:30.123456789", "2024-01-31T13:45:30.123"},
        {"dateTime", "2024-01-31T13:45:30.0005", "2024-01-31T13:45:30.001"},
        {"dateTime", "2024-01-31T13:45:30.9995", "2024-01-31T13:45:31"},
        {"dateTime", "2024-01-31T13:45:59.9999999", "2024-01-31T13:46:00"},
        {"dateTime", "2024-01-31T13:59:59.9995", "2024-01-31T14:00:00"},
        {"dateTime", "2024-01-31T23:59:59.9995", "2024-02-01T00:00:00"},
        {"dateTime", "2024-02-28T23:59:59.9999999", "2024-02-29T00:00:00"},
        {"dateTime", "2023-12-31T23:59:59.9995", "2024-01-01T00:00:00"},
        {"dateTime", "1899-12-29T23:59:59.9995", "1899-12-30T00:00:00"},
        {"dateTime", "9999-12-31T23:59:59.9994999", "9999-12-31T23:59:59.999"},
        {"dateTime", "9999-12-31T23:59:59.9995", nullptr},
        {"date", "2024-01-31T23:59:59.9995", "2024-02-01"},
        {"time", "13:45:30.1234567", "13:45:30.123"},
        {"time", "23:59:59.9994", "23:59:59.999"},
        {"time", "23:59:59.9995", nullptr}, // a time of day is never 24:00
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dtType) + " " + c.value);
        const QString doc = OneColumn(c.dtType, c.value);
        // The expected message stops at the word valid, so that one check serves both the dateTime
        // row and the time row.
        if (!c.written) {
            EXPECT_TRUE(ErrorOf([&] { AdoXml::Read(doc); })
                            .contains(QStringLiteral("row 2, column 'V': the value '%1' is not a "
                                                     "valid")
                                          .arg(QLatin1String(c.value))));
            continue;
        }
        // Declared outside the lambda so that the recordset outlives the call that catches the
        // error.
        RecordsetPtr rs;
        ASSERT_EQ(ErrorOf([&] { rs = AdoXml::Read(doc); }), QString());
        // The closing quote is part of the search: without it 13:45:31 would also match a value
        // that kept a fraction. The first row cannot match, since its null is written without a V.
        EXPECT_TRUE(AdoXml::Write(*rs).contains(QByteArray("V='") + c.written + "'"))
            << AdoXml::Write(*rs).toStdString();
    }
}

} // namespace

// Currency columns as ADO writes them (dt:type='i8' rs:dbtype='currency', or
// dt:type='number'): amounts read exactly, four decimals, the fifth rounding
// half away from zero, over the whole Currency range.
struct CurrencyCase {
    const char* DtType;
    const char* Value;
    // Held as an integer because a double cannot hold the ends of the range exactly.
    qint64 Scaled; // the amount times 10000; 0 with Valid false
    bool Valid;
};

class AdoXmlCurrency : public ::testing::TestWithParam<CurrencyCase> {};

TEST_P(AdoXmlCurrency, ReadsTheAmountExactly) {
    const CurrencyCase& c = GetParam();
    RecordsetPtr rs;
    // The dbtype is the same for all the cases; only dt:type varies, and both spellings must lead
    // to adCurrency.
    const QString message =
        ErrorOf([&] { rs = AdoXml::Read(OneColumn(c.DtType, c.Value, "currency")); });
    if (!c.Valid) {
        EXPECT_TRUE(message.contains(
            QStringLiteral("row 2, column 'V': the value '%1' is not a valid number")
                .arg(QLatin1String(c.Value))))
            << message.toStdString();
        // Nothing was read, so rs is still empty and must not be used below.
        return;
    }
    ASSERT_EQ(message, QString());
    EXPECT_EQ(rs->Fields()[0].Type(), adCurrency);
    // Steps over the null row that OneColumn puts first.
    rs->MoveNext();
    const Variant v = rs->Fields()[0].Value();
    EXPECT_EQ(v.Type(), varCurrency);
    EXPECT_EQ(v.AsCurrency().Value, c.Scaled) << c.Value;

    // Written and read again: the same amount.
    RecordsetPtr back = AdoXml::Read(AdoXml::Write(*rs));
    // The writer spells currency as number, so the cases that came in as i8 return through the
    // other spelling.
    back->MoveNext();
    EXPECT_EQ(back->Fields()[0].Value().AsCurrency().Value, c.Scaled);

    // The ledger's data set (BCD off) makes it a TCurrencyField, BCD on a
    // TBCDField; both answer the exact amount.
    for (const bool bcd : {false, true}) {
        // Each setting gets its own data set and its own read, so neither pass starts from the
        // cursor or the fields of the other.
        TADODataSet ds(nullptr);
        ds.SetEnableBCD(bcd);
        ds.SetRecordset(AdoXml::Read(OneColumn(c.DtType, c.Value, "currency")));
        ds.Next();
        TField* field = ds.FieldByName(QStringLiteral("V"));
        // Only the field class depends on the switch. The amount below must be the same for both,
        // up to the ends of the range.
        EXPECT_EQ(field->DataType(), bcd ? ftBCD : ftCurrency);
        EXPECT_EQ(field->AsCurrency().Value, c.Scaled) << c.Value << " bcd " << bcd;
    }
}

// Scaling comes first, then rounding, then the range check. -922337203685477.5808 is exactly the
// smallest 64-bit integer, but one more digit, 58085, leaves half a unit that rounds away from
// zero and out of range. 0.00004 is 0.4 of a unit and reads as 0, not as an error. Digits may be
// missing after the point, as in 12., but a point alone is no number.
INSTANTIATE_TEST_SUITE_P(
    Amounts, AdoXmlCurrency,
    ::testing::Values(
        CurrencyCase{"i8", "12.5", 125000, true}, CurrencyCase{"number", "12.5", 125000, true},
        CurrencyCase{"i8", "12.34567", 123457, true},
        CurrencyCase{"i8", "-12.34565", -123457, true}, CurrencyCase{"i8", "0.00004", 0, true},
        CurrencyCase{"i8", " 7 ", 70000, true}, CurrencyCase{"i8", "1.5E+2", 1500000, true},
        CurrencyCase{"i8", "922337203685477.5807", INT64_MAX, true},
        CurrencyCase{"number", "-922337203685477.5808", INT64_MIN, true},
        CurrencyCase{"i8", "922337203685477.5808", 0, false},
        CurrencyCase{"i8", "-922337203685477.58085", 0, false},
        CurrencyCase{"i8", "1e20", 0, false}, CurrencyCase{"i8", "12.", 120000, true},
        CurrencyCase{"i8", ".", 0, false}, CurrencyCase{"i8", "1,5", 0, false}));

TEST(AdoXmlCurrencyColumns, FilterAndLocateByAmount) {
    auto rs = AdoXml::Read(OneColumn("i8", "12.3456", "currency"));
    // 12.3455 and 12.3456 are one unit apart, 123455 and 123456 scaled, so the filter has to
    // compare to the fourth decimal. The null row matches neither filter, which leaves a count of
    // 1.
    rs->SetFilter(QStringLiteral("V > 12.3455"));
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->SetFilter(QStringLiteral("V = 12.3456"));
    EXPECT_EQ(rs->RecordCount(), 1);
    // Lifted before the data set takes over the same recordset, so that Locate searches both rows,
    // the null one included.
    rs->SetFilter(QString());
    TADODataSet ds(nullptr);
    ds.SetRecordset(rs);
    EXPECT_TRUE(ds.Locate(QStringLiteral("V"), Variant(Currency::FromScaled(123456)), {}));
    // One unit more must not be found: Locate compares amounts exactly, without a tolerance.
    EXPECT_FALSE(ds.Locate(QStringLiteral("V"), Variant(Currency::FromScaled(123457)), {}));
}
