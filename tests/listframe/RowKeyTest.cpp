// Row keys: from the fields, and from the recordset for BCD keys of more than
// four decimals and hidden key columns.

#include <gtest/gtest.h>

#include "ListFrameFixture.h"

namespace {

Variant Date(int y, int m, int d) {
    return Variant::FromDate(EncodeDate(y, m, d));
}

TEST(RowKey, SeveralKeyFieldsGiveAnArrayInKeyListOrder) {
    FrameHost host;
    auto* f = host.Add(alClient);
    f->RefreshList();
    TDataSet* ds = f->dsData->DataSet();
    ASSERT_EQ(ds, f->ADODataSet1);
    ASSERT_TRUE(GoTo(ds, QStringLiteral("VC_BZ"), QStringLiteral("Row6")));

    const Variant key = f->CurrentKey();
    ASSERT_TRUE(key.IsArray());
    EXPECT_EQ(key.LowBound(), 0);
    EXPECT_EQ(key.HighBound(), 2);
    EXPECT_EQ(key, VarArrayOf({2, Date(2024, 2, 29), 2}));

    // The order is the key list's.
    f->SetLookField(QStringLiteral("L_TZLB|L_ZTBH"));
    EXPECT_EQ(f->CurrentKey(), VarArrayOf({2, 2}));

    // One key field: the value itself (Null for a null cell).
    f->SetLookField(QStringLiteral("VC_BZ"));
    EXPECT_EQ(f->CurrentKey(), Variant(QStringLiteral("Row6")));
    f->SetLookField(QStringLiteral("EN_JE"));
    ASSERT_TRUE(GoTo(ds, QStringLiteral("VC_BZ"), QStringLiteral("Row7")));
    EXPECT_TRUE(f->CurrentKey().IsNull());
}

TEST(RowKey, NullWithoutDataOrKeyFields) {
    FrameHost host;
    auto* f = host.Add(alClient);
    EXPECT_TRUE(f->CurrentKey().IsNull()) << "no data set";
    f->RefreshList();
    EXPECT_FALSE(f->CurrentKey().IsNull());

    f->ADODataSet1->Close();
    EXPECT_TRUE(f->CurrentKey().IsNull()) << "closed";

    QString empty = f->Xml;
    for (int i = 1; i <= 8; ++i)
        empty = WithoutRow(empty, QStringLiteral("Row%1").arg(i));
    f->Xml = empty;
    f->RefreshList();
    EXPECT_TRUE(f->ADODataSet1->Active());
    EXPECT_TRUE(f->CurrentKey().IsNull()) << "empty";

    f->Xml = FixtureText("ledger.xml");
    f->RefreshList();
    f->SetLookField(QString());
    EXPECT_TRUE(f->CurrentKey().IsNull()) << "no LookField";
}

TEST(RowKey, MissingKeyFieldRaisesTheDataSetsError) {
    FrameHost host;
    auto* f = host.Add(alClient);
    f->RefreshList();
    f->SetLookField(QStringLiteral("L_ZTBH,NO_SUCH"));
    const QString message = ErrorOf([&] { (void)f->CurrentKey(); });
    EXPECT_TRUE(message.contains(QStringLiteral("NO_SUCH"))) << message.toStdString();
}

struct NeedsCase {
    const char* fixture;
    const char* scale; // replaces the BCD key's scale of 6
    const char* lookField;
    bool enableBCD;
    bool expected;
};

TEST(RowKey, NeedsRecordsetKeyTable) {
    const NeedsCase cases[] = {
        {"bcdkeys.xml", "6", "", true, true},
        {"bcdkeys.xml", "4", "", true, false},
        {"bcdkeys.xml", "5", "", true, true},
        {"bcdkeys.xml", "6", "KEY_BCD", true, true},
        {"bcdkeys.xml", "4", "key_bcd", true, false},
        {"bcdkeys.xml", "6", "NAME", true, false},
        {"bcdkeys.xml", "6", "NAME,AMT", true, false},
        {"bcdkeys.xml", "4", "NAME;ROW_ID", true, true},
        {"bcdkeys.xml", "4", "row_id", true, true},
        {"bcdkeys.xml", "6", "KEY_BCD", false, false},
        {"bcdkeys.xml", "6", "", false, false},
        {"ledger.xml", "6", "L_ZTBH,D_RQ,L_TZLB", true, false},
        {"ledger.xml", "6", "", true, false},
    };
    for (const NeedsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixture << " scale " << c.scale << " LookField '"
                                        << c.lookField << "' BCD " << c.enableBCD);
        FrameHost host;
        auto* f = host.Add(alClient, QLatin1String(c.lookField));
        QString xml = FixtureText(c.fixture);
        xml.replace(QStringLiteral("rs:scale='6'"),
                    QStringLiteral("rs:scale='%1'").arg(QLatin1String(c.scale)));
        f->ADODataSet1->SetEnableBCD(c.enableBCD);
        f->ADODataSet1->SetRecordset(AdoXml::Read(xml));
        EXPECT_EQ(f->NeedsRecordsetKey(f->ADODataSet1), c.expected);
    }
    FrameHost host;
    auto* f = host.Add(alClient);
    EXPECT_FALSE(f->NeedsRecordsetKey(nullptr));
    // A key field the data set does not define fails with its error.
    f->ADODataSet1->SetRecordset(AdoXml::Read(FixtureText("ledger.xml")));
    f->SetLookField(QStringLiteral("NO_SUCH"));
    EXPECT_TRUE(ErrorOf([&] {
                    (void)f->NeedsRecordsetKey(f->ADODataSet1);
                }).contains(QStringLiteral("NO_SUCH")));
}

// A list over bcdkeys.xml; names are in NAME.
TTestListFrame* BcdFrame(FrameHost& host, const QString& lookField) {
    auto* f = host.Add(alClient, lookField);
    f->Xml = FixtureText("bcdkeys.xml");
    return f;
}

QString Name(TDataSet* ds) {
    return ds->FieldByName(QStringLiteral("NAME"))->AsString();
}

TEST(RowKey, BcdKeyOfScaleSixIsReadExactlyFromTheRecordset) {
    FrameHost host;
    auto* f = BcdFrame(host, QString());
    f->RefreshList();
    EXPECT_EQ(f->LookField(), QStringLiteral("KEY_BCD")) << "the first field became the key";
    TDataSet* ds = f->ADODataSet1;
    ASSERT_EQ(ds->FieldByName(QStringLiteral("KEY_BCD"))->DataType(), ftBCD);

    // "first" and "second" are equal to four decimals.
    ASSERT_TRUE(GoTo(ds, QStringLiteral("NAME"), QStringLiteral("second")));
    const Variant key = f->CurrentKey();
    EXPECT_EQ(key.Type(), varDouble);
    EXPECT_EQ(key.AsDouble(), 1.123458);

    // A refresh stays on that row, also when the rows come back reordered.
    f->Xml = Reversed(f->Xml);
    f->RefreshList();
    EXPECT_EQ(Name(ds), QStringLiteral("second"));
    EXPECT_EQ(ds->RecNo(), 3);

    // With scale 4 the key is the field's own (four-decimal) value.
    f->Xml.replace(QStringLiteral("rs:scale='6'"), QStringLiteral("rs:scale='4'"));
    f->RefreshList();
    EXPECT_EQ(f->CurrentKey().Type(), varCurrency);
}

TEST(RowKey, RecordsetKeyFollowsSortFilterAndThePaintedRow) {
    FrameHost host;
    auto* f = BcdFrame(host, QStringLiteral("KEY_BCD"));
    f->RefreshList();
    auto* ds = f->ADODataSet1;

    // Descending: third 2.5, second, fourth, first.
    ds->SetSort(QStringLiteral("KEY_BCD DESC"));
    ds->SetRecNo(3);
    ASSERT_EQ(Name(ds), QStringLiteral("fourth"));
    EXPECT_EQ(f->CurrentKey().AsDouble(), 1.123457);

    // While the grid paints row 4, the key is row 4's.
    {
        TDataSet::ActiveRecordScope painting(*ds, 4);
        EXPECT_EQ(f->CurrentKey().AsDouble(), 1.123456);
    }
    EXPECT_EQ(f->CurrentKey().AsDouble(), 1.123457);

    ds->SetSort(QString());
    ds->SetFilter(QStringLiteral("AMT > 2"));
    ds->SetFiltered(true);
    ASSERT_EQ(Name(ds), QStringLiteral("third"));
    EXPECT_EQ(f->CurrentKey().AsDouble(), 2.5);
}

TEST(RowKey, HiddenKeyColumnIsReadFromTheRecordset) {
    FrameHost host;
    auto* f = BcdFrame(host, QStringLiteral("ROW_ID"));
    f->RefreshList();
    auto* ds = f->ADODataSet1;
    EXPECT_EQ(ds->FindField(QStringLiteral("ROW_ID")), nullptr) << "hidden: no field";
    ASSERT_TRUE(GoTo(ds, QStringLiteral("NAME"), QStringLiteral("fourth")));
    EXPECT_EQ(f->CurrentKey(), Variant(40));

    // Through the data set alone the key cannot be read.
    Variant k;
    EXPECT_THROW(f->ReadRowKey(ds, nullptr, k), EDatabaseError);
    // Through a recordset it can.
    RecordsetPtr rs = ds->Recordset()->Clone();
    rs->MoveLast();
    f->ReadRowKey(ds, rs.get(), k);
    EXPECT_EQ(k, Variant(40));

    f->Xml = Reversed(f->Xml);
    f->RefreshList();
    EXPECT_EQ(Name(ds), QStringLiteral("fourth"));
    EXPECT_EQ(ds->RecNo(), 1);

    // A mixed key: the field's value and the hidden column's.
    f->SetLookField(QStringLiteral("NAME,ROW_ID"));
    f->RefreshList();
    EXPECT_EQ(f->CurrentKey(), VarArrayOf({QStringLiteral("fourth"), 40}));
}

} // namespace
