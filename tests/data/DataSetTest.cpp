// TADODataSet over a recordset: fields, navigation, locate, bookmarks,
// controls and data links, the temporary active record.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "data/ADODB.h"
#include "data/AdoXml.h"

namespace {

// The ledger fixture opened in a data set. Rs is kept beside it so that tests can compare what the
// data set shows with what the recordset holds.
struct Ledger {
    TADODataSet* DataSet = new TADODataSet(nullptr);
    RecordsetPtr Rs = AdoXml::ReadFile(FixturePath("ledger.xml"));
    Ledger(bool enableBCD = true) {
        DataSet->SetName(QStringLiteral("ADODataSet1"));
        // The order matters: SetRecordset opens the data set and picks the field kinds, so BCD
        // must be decided first. The name set above appears as the prefix of its field errors.
        DataSet->SetEnableBCD(enableBCD);
        DataSet->SetRecordset(Rs);
    }
    ~Ledger() { DataSet->Free(); }
};

// The six sample rows in a data set. In the unsorted, unfiltered order the record number equals
// the ID, which the tests rely on when they say SetRecNo(2) for ID 2.
struct Sample {
    TADODataSet* DataSet = new TADODataSet(nullptr);
    RecordsetPtr Rs = Recordset::Create(SampleStore());
    Sample() { DataSet->SetRecordset(Rs); }
    ~Sample() { DataSet->Free(); }
    // Reads through the data set's field, not the recordset, so it follows a temporary active
    // record as well as the cursor.
    int Id() const { return DataSet->FieldByName(QStringLiteral("ID"))->AsInteger(); }
};

// Counts what a data-aware control hears.
class CountingLink : public TDataLink {
public:
    // Counts start at zero, but connecting a link to an open data set already raises Activations.
    // Tests either reset that counter or compare with a remembered value.
    int Activations = 0, Changed = 0, Scrolled = 0, Layout = 0;
    int Total() const { return Activations + Changed + Scrolled + Layout; }

protected:
    void ActiveChanged() override { ++Activations; }
    void DataSetChanged() override { ++Changed; }
    void DataSetScrolled(int) override { ++Scrolled; }
    void LayoutChanged() override { ++Layout; }
};

TEST(ADODataSet, OpensOnTheRecordsetWithDefinitionsAndFields) {
    Ledger l;
    TADODataSet& ds = *l.DataSet;
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.Recordset(), l.Rs);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 1);
    // The hidden column has a definition but no field.
    EXPECT_EQ(ds.FieldDefs().Count(), 12);
    EXPECT_EQ(ds.FieldCount(), 11);
    // Lookup by name ignores case. FieldDefs still lists the hidden column, while FindField
    // returns null for it and FieldByName raises an error with the data set's name in front.
    const TFieldDef& hidden = ds.FieldDefs().Find(QStringLiteral("l_id"));
    EXPECT_TRUE(hidden.Attributes & faHiddenCol);
    EXPECT_FALSE(ds.FieldDefs().Find(QStringLiteral("L_ZTBH")).Attributes & faHiddenCol);
    EXPECT_EQ(ds.FindField(QStringLiteral("L_ID")), nullptr);
    EXPECT_EQ(ErrorOf([&] { ds.FieldByName(QStringLiteral("L_ID")); }),
              QStringLiteral("ADODataSet1: Field 'L_ID' not found"));
    EXPECT_EQ(ErrorOf([&] { ds.FieldDefs().Find(QStringLiteral("NOPE")); }),
              QStringLiteral("Field 'NOPE' not found"));

    // Kinds, with BCD on: numeric columns are BCD fields whose Size is the scale.
    const auto kind = [&](const char* name) {
        // Raises when the name is unknown, so a null from the casts below can only mean a field of
        // another class.
        return ds.FieldByName(QString::fromUtf8(name));
    };
    EXPECT_NE(dynamic_cast<TIntegerField*>(kind("l_ztbh")), nullptr);
    EXPECT_EQ(kind("L_ZTBH")->DataType(), ftInteger);
    EXPECT_EQ(kind("L_TZLB")->DataType(), ftWord);
    EXPECT_NE(dynamic_cast<TDateTimeField*>(kind("D_RQ")), nullptr);
    // The column's precision and scale decide the kind: numeric(18,10) becomes ftBCD,
    // numeric(24,8) becomes ftFMTBcd.
    EXPECT_EQ(ds.FieldDefs().Find(QStringLiteral("EN_JTQDWJZ")).DataType, ftBCD);
    EXPECT_EQ(ds.FieldDefs().Find(QStringLiteral("EN_JTQDWJZ")).Size, 10);
    EXPECT_EQ(ds.FieldDefs().Find(QStringLiteral("EN_ZCFE")).DataType, ftFMTBcd);
    EXPECT_EQ(kind("EN_JE")->DataType(), ftBCD);
    EXPECT_NE(dynamic_cast<TFloatField*>(kind("EN_JTBL")), nullptr);
    EXPECT_NE(dynamic_cast<TWideStringField*>(kind("VC_BZ")), nullptr);
    EXPECT_NE(dynamic_cast<TStringField*>(kind("计提 说明")), nullptr);
    EXPECT_NE(dynamic_cast<TBooleanField*>(kind("B_QY")), nullptr);
    // A BCD field keeps four decimals; the recordset keeps them all.
    EXPECT_EQ(kind("EN_JTQDWJZ")->AsFloat(), 1.0235);
    EXPECT_DOUBLE_EQ(l.Rs->Collect(QStringLiteral("EN_JTQDWJZ")).AsDouble(), 1.0234567891);
    EXPECT_EQ(kind("EN_JTQDWJZ")->Alignment(), taRightJustify);
    EXPECT_EQ(kind("VC_BZ")->Alignment(), taLeftJustify);
    // Same as the position in the recordset, because the one hidden column is the last and shifts
    // nothing before it.
    EXPECT_EQ(kind("VC_BZ")->Index(), 8);
}

TEST(ADODataSet, WithoutBCDNumbersAreFloatFieldsWithDisplayFormats) {
    Ledger l(false);
    TADODataSet& ds = *l.DataSet;
    TNumberFormat sep;
    // The separators are shared state outside the data set. The default format is installed so the
    // expected texts hold, and ResetNumberFormat at the end keeps it from reaching other tests.
    SetNumberFormat(sep);
    // In a mask 0 is a digit that is always shown and # one shown only when needed: 1.5 with two
    // zeros gives 1.50, and 1.0234567891 keeps all ten decimals.
    struct {
        const char* Field;
        const char* Mask;
        const char* Text;
    } const cases[] = {{"en_jtqdwjz", ",##0.00########", "1.0234567891"},
                       {"en_jtjz", ",##0.00##", "1,234,567.1235"},
                       {"en_zcfe", ",##0.00######", "1,000,000.12345678"},
                       {"en_jtbl", ",##0.00########", "1.50"},
                       {"en_je", ",##0.00######", "18,518.5069"}};
    for (const auto& c : cases) {
        // Currency columns pass this cast too: their field class derives from TFloatField and
        // differs by its data type.
        auto* f = dynamic_cast<TFloatField*>(ds.FieldByName(QLatin1String(c.Field)));
        ASSERT_NE(f, nullptr) << c.Field;
        EXPECT_EQ(f->DataType(),
                  QLatin1String(c.Field) == QLatin1String("en_je") ? ftCurrency : ftFloat);
        f->SetDisplayFormat(QLatin1String(c.Mask));
        EXPECT_EQ(f->DisplayText(), QLatin1String(c.Text)) << c.Field;
    }
    // The plain text has no format; nulls show nothing.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("en_jtjz"))->AsString(),
              QStringLiteral("1234567.1235"));
    // The last row has a null en_jtbl and a zero en_je, which must look different: nothing for the
    // null, 0.00 for the zero.
    ds.Last();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("en_jtbl"))->IsNull());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("en_jtbl"))->DisplayText(), QString());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("en_je"))->DisplayText(), QStringLiteral("0.00"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("d_rq"))->DisplayText(),
              QStringLiteral("2023-12-31 15:30:00"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("l_tzlb"))->AsString(), QStringLiteral("1"));
    ResetNumberFormat();
}

TEST(ADODataSet, NavigatesWithBofAndEof) {
    Sample s;
    TADODataSet& ds = *s.DataSet;
    std::vector<int> seen;
    // Eof turns true only when Next tries to go past the last record, not on reaching it;
    // otherwise ID 6 would be missing from the list.
    for (ds.First(); !ds.Eof(); ds.Next())
        seen.push_back(s.Id());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ds.RecNo(), 6); // Eof keeps the last record
    // Record 6 is still current at Eof, so stepping back lands on 5, not on 6 again.
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 5);
    ds.First();
    EXPECT_TRUE(ds.Bof());
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.SetRecNo(4);
    EXPECT_EQ(s.Id(), 4);
    ds.SetRecNo(99); // ignored
    EXPECT_EQ(ds.RecNo(), 4);
    // MoveBy returns the distance really moved: from record 4 only two steps remain before the
    // end.
    EXPECT_EQ(ds.MoveBy(10), 2);
    EXPECT_TRUE(ds.Eof());

    ds.Close();
    EXPECT_EQ(ds.RecNo(), -1);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ErrorOf([&] { ds.Next(); }).contains(QStringLiteral("closed dataset")));
    // Close keeps the recordset, so Open works without setting it again. A data set that never had
    // one raises an error and stays closed.
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 6);

    TADODataSet none(nullptr);
    EXPECT_TRUE(ErrorOf([&] { none.Open(); }).contains(QStringLiteral("No recordset")));
    EXPECT_FALSE(none.Active());
}

TEST(ADODataSet, SortKeepsTheRecordAndRejectsUnknownFields) {
    Sample s;
    TADODataSet& ds = *s.DataSet;
    ds.SetRecNo(2); // ID 2
    // The largest amount, 100, belongs to ID 2, so the current record stays the same while its
    // number becomes 1. The next one is ID 6 with 99.99.
    ds.SetSort(QStringLiteral("AMT DESC"));
    EXPECT_EQ(ds.Sort(), QStringLiteral("AMT DESC"));
    EXPECT_EQ(s.Rs->Sort(), QStringLiteral("AMT DESC"));
    EXPECT_EQ(s.Id(), 2);
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_EQ(s.Id(), 6); // the data set's order is the recordset's
    // A rejected sort changes nothing: the old order and the current record both stay. SetFilter
    // below keeps the same promise for an expression that can't be parsed.
    EXPECT_FALSE(ErrorOf([&] { ds.SetSort(QStringLiteral("LOOKUP_NAME")); }).isEmpty());
    EXPECT_EQ(ds.Sort(), QStringLiteral("AMT DESC"));
    EXPECT_EQ(s.Id(), 6);
    ds.SetFilter(QStringLiteral("FLAG = TRUE"));
    ds.SetFiltered(true);
    // Flags are true for IDs 1, 3 and 6, and a null flag doesn't pass. The current ID 6 is among
    // them and so remains current.
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(s.Id(), 6);
    EXPECT_FALSE(ErrorOf([&] { ds.SetFilter(QStringLiteral("FLAG = ")); }).isEmpty());
    EXPECT_EQ(ds.Filter(), QStringLiteral("FLAG = TRUE"));
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 6);
}

struct LocateCase {
    const char* Fields;
    // One value for a single field, or an array with one element per field named in Fields.
    Variant Values;
    TLocateOptions Options;
    int FoundId; // 0: not found
};

class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, ComparesWholeValues) {
    const LocateCase& c = GetParam();
    Sample s;
    // Starting in the middle shows that the search covers the whole view: ID 1 is found although
    // it lies before record 3. A failed search must leave record 3 current.
    s.DataSet->SetRecNo(3);
    const bool found = s.DataSet->Locate(QLatin1String(c.Fields), c.Values, c.Options);
    EXPECT_EQ(found, c.FoundId != 0) << c.Fields;
    EXPECT_EQ(s.Id(), c.FoundId != 0 ? c.FoundId : 3) << c.Fields;
}

const Variant kJan31 = Variant::FromDate(EncodeDate(2024, 1, 31));

// Both IDs 1 and 5 match ALPHA without case, and the first in view order wins. Whole values are
// compared, so a trailing space or a mere prefix fails unless loPartialKey is given. Null matches
// null, text 6 matches the number 6, and text that is no number just isn't found. Field names may
// be separated by semicolons or commas, and a one-element array serves a single field.
INSTANTIATE_TEST_SUITE_P(
    Keys, Locate,
    ::testing::Values(
        LocateCase{"NAME", Variant("ALPHA"), loCaseInsensitive, 1},
        LocateCase{"NAME", Variant("ALPHA"), 0, 0}, LocateCase{"NAME", Variant("alpha"), 0, 5},
        LocateCase{"NAME", Variant("alp"), loCaseInsensitive, 0},
        LocateCase{"NAME", Variant("alp"), loCaseInsensitive | loPartialKey, 1},
        LocateCase{"NAME", Variant("Alpha "), loCaseInsensitive, 0},
        LocateCase{"name", Null(), 0, 4}, LocateCase{"ID", Variant(6), 0, 6},
        LocateCase{"ID", Variant("6"), 0, 6}, LocateCase{"ID", Variant(6.5), 0, 0},
        LocateCase{"ID", Variant("six"), 0, 0}, LocateCase{"AMT", Variant(99.99), 0, 6},
        LocateCase{"AMT", Variant(Currency::FromDouble(10.5)), 0, 1},
        LocateCase{"D;FLAG", VarArrayOf({kJan31, true}), 0, 1},
        LocateCase{"D;FLAG;NAME", VarArrayOf({kJan31, true, "o'brien"}), loCaseInsensitive, 3},
        LocateCase{"D,AMT", VarArrayOf({kJan31, Null()}), 0, 3},
        LocateCase{"D;FLAG", VarArrayOf({kJan31, false}), 0, 0},
        LocateCase{"ID", VarArrayOf({2}), 0, 2}));

TEST(ADODataSetLocate, ThreeFieldLedgerKeyAndErrors) {
    Ledger l;
    TADODataSet& ds = *l.DataSet;
    ds.SetSort(QStringLiteral("D_RQ DESC"));
    const Variant key = VarArrayOf({3, Variant::FromDate(EncodeDate(2024, 1, 31)), 1});
    ASSERT_TRUE(ds.Locate(QStringLiteral("L_ZTBH;D_RQ;L_TZLB"), key, loCaseInsensitive));
    // Newest first, the dates run 2024-02-29, 2024-01-31, 2023-12-31, so the January row is
    // second.
    EXPECT_EQ(ds.RecNo(), 2);
    // A hidden column can be a key field.
    ASSERT_TRUE(ds.Locate(QStringLiteral("L_ID"), Variant(103), 0));
    EXPECT_EQ(ds.RecNo(), 3);
    // The key has three values for two names here, and the unknown field is what gets reported.
    EXPECT_EQ(ErrorOf([&] { ds.Locate(QStringLiteral("L_ZTBH;NOPE"), key, 0); }),
              QStringLiteral("ADODataSet1: Field 'NOPE' not found"));
    EXPECT_TRUE(ErrorOf([&] {
                    ds.Locate(QStringLiteral("L_ZTBH;D_RQ"), Variant(3), 0);
                }).contains(QStringLiteral("array of 2 values")));
}

TEST(ADODataSet, BookmarksSurviveSortAndFilter) {
    Sample s;
    TADODataSet& ds = *s.DataSet;
    ds.SetRecNo(5);
    const TBookmark mark = ds.Bookmark();
    // The sort changes record numbers, so a bookmark that stored a position would lead to another
    // row.
    ds.SetSort(QStringLiteral("NAME DESC"));
    ds.First();
    EXPECT_TRUE(ds.BookmarkValid(mark));
    ds.GotoBookmark(mark);
    EXPECT_EQ(s.Id(), 5);
    ds.SetFilter(QStringLiteral("ID < 3"));
    ds.SetFiltered(true);
    // The row with ID 5 still exists but is filtered out: a bookmark is valid only while its row
    // is in the view.
    EXPECT_FALSE(ds.BookmarkValid(mark));
    EXPECT_TRUE(ErrorOf([&] { ds.GotoBookmark(mark); }).contains(QStringLiteral("not found")));
    EXPECT_FALSE(ds.BookmarkValid(TBookmark{}));
}

TEST(DataLinks, HearScrollsChangesAndStateThroughTheSource) {
    Sample s;
    TDataSource source(nullptr);
    CountingLink link;
    link.SetDataSource(&source);
    int dataChanges = 0;
    source.OnDataChange = TDataChangeEvent(&source, [&](TObject*, TField*) { ++dataChanges; });
    source.SetDataSet(s.DataSet);
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.DataSet(), s.DataSet);
    // Connecting has already produced activations, so the later check counts from here.
    const int active = link.Activations;
    s.DataSet->Next();
    EXPECT_EQ(link.Scrolled, 1);
    s.DataSet->SetSort(QStringLiteral("ID DESC"));
    EXPECT_EQ(link.Changed, 1);
    s.DataSet->SetSort(QStringLiteral("ID DESC")); // same order: no event
    EXPECT_EQ(link.Changed, 1);
    s.DataSet->FieldByName(QStringLiteral("NAME"))->SetVisible(false);
    EXPECT_EQ(link.Layout, 1);
    // One each from SetDataSet, Next, the first SetSort and SetVisible. The repeated sort adds
    // none.
    EXPECT_EQ(dataChanges, 4); // state, scroll, change, layout
    source.SetEnabled(false);
    s.DataSet->Next();
    EXPECT_EQ(link.Scrolled, 1);
    EXPECT_FALSE(link.Active());
    source.SetEnabled(true);
    s.DataSet->Close();
    // Three state changes since the mark: disabling the source, enabling it and closing the data
    // set. The Next made while it was disabled isn't reported later.
    EXPECT_EQ(link.Activations, active + 3);
    EXPECT_FALSE(link.Active());
}

TEST(DataLinks, DisableControlsNestsAndGivesOneEventAtTheEnd) {
    Sample s;
    TDataSource source(nullptr);
    source.SetDataSet(s.DataSet);
    CountingLink link;
    link.SetDataSource(&source);
    link.Activations = 0;

    s.DataSet->DisableControls();
    s.DataSet->DisableControls();
    EXPECT_TRUE(s.DataSet->ControlsDisabled());
    s.DataSet->Next();
    s.DataSet->SetSort(QStringLiteral("AMT"));
    s.DataSet->Locate(QStringLiteral("ID"), Variant(4), 0);
    // Undoes only the inner of the two calls, so the controls stay disabled and nothing is heard
    // yet.
    s.DataSet->EnableControls();
    EXPECT_TRUE(s.DataSet->ControlsDisabled());
    EXPECT_EQ(link.Total(), 0);
    s.DataSet->EnableControls();
    EXPECT_FALSE(s.DataSet->ControlsDisabled());
    // A move, a sort and a locate are merged into one data set change, with no separate scroll
    // event.
    EXPECT_EQ(link.Changed, 1);
    EXPECT_EQ(link.Total(), 1);
    s.DataSet->EnableControls(); // unbalanced: ignored
    EXPECT_EQ(link.Total(), 1);

    // Replacing the rows while disabled is one "active changed".
    s.DataSet->DisableControls();
    s.DataSet->SetRecordset(Recordset::Create(SampleStore()));
    s.DataSet->Last();
    s.DataSet->EnableControls();
    EXPECT_EQ(link.Activations, 1);
    // The change from before plus this activation. The jump to the last record is covered by the
    // activation and adds no event of its own.
    EXPECT_EQ(link.Total(), 2);

    // Nothing happened: nothing is heard.
    s.DataSet->DisableControls();
    s.DataSet->EnableControls();
    EXPECT_EQ(link.Total(), 2);
}

TEST(DataLinks, FreeingTheDataSetDetachesTheSource) {
    auto* ds = new TADODataSet(nullptr);
    ds->SetRecordset(Recordset::Create(SampleStore()));
    TDataSource source(nullptr);
    source.SetDataSet(ds);
    CountingLink link;
    link.SetDataSource(&source);
    link.Activations = 0;
    // Source and link outlive the data set here, so Free has to clear the source's pointer and
    // tell the link; otherwise both would refer to a deleted object.
    ds->Free();
    EXPECT_EQ(source.DataSet(), nullptr);
    // At least one: the test leaves open whether closing and detaching are reported separately.
    EXPECT_GE(link.Activations, 1);
    EXPECT_FALSE(link.Active());
}

TEST(ActiveRecord, AScopeSwitchesTheRecordFieldsReadAndRestoresIt) {
    Sample s;
    TADODataSet& ds = *s.DataSet;
    // With six rows in descending order, position p shows ID 7 - p: position 2 is ID 5, position 5
    // is ID 2 and position 3 is ID 4.
    ds.SetSort(QStringLiteral("ID DESC"));
    ds.SetRecNo(2); // ID 5
    CountingLink link;
    TDataSource source(nullptr);
    source.SetDataSet(&ds);
    link.SetDataSource(&source);
    link.Activations = 0;
    // The same field object is read in every scope below; it looks up the active record at each
    // call instead of holding a value.
    TField* name = ds.FieldByName(QStringLiteral("NAME"));
    {
        TDataSet::ActiveRecordScope row5(ds, 5); // ID 2
        EXPECT_EQ(ds.RecNo(), 5);
        EXPECT_EQ(s.Id(), 2);
        EXPECT_EQ(name->DisplayText(), QStringLiteral("beta"));
        {
            TDataSet::ActiveRecordScope row3(ds, 3); // ID 4, null name
            EXPECT_EQ(s.Id(), 4);
            EXPECT_TRUE(name->IsNull());
        }
        // Leaving the inner scope returns to record 5 of the outer one, not to the cursor's record
        // 2, so scopes can nest.
        EXPECT_EQ(s.Id(), 2);
        {
            // There are only six records. A position outside the view makes fields read as null
            // and raises no error.
            TDataSet::ActiveRecordScope outside(ds, 7);
            EXPECT_TRUE(name->IsNull());
            EXPECT_EQ(name->AsString(), QString());
        }
    }
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(s.Id(), 5);
    EXPECT_EQ(s.Rs->AbsolutePosition(), 2); // the cursor never moved
    // Links heard nothing, so code may read other records this way without causing events or
    // repaints.
    EXPECT_EQ(link.Total(), 0);
}

TEST(Fields, ConversionsFollowTheKinds) {
    Sample s;
    TADODataSet& ds = *s.DataSet;
    TField* id = ds.FieldByName(QStringLiteral("ID"));
    TField* name = ds.FieldByName(QStringLiteral("NAME"));
    TField* amt = ds.FieldByName(QStringLiteral("AMT"));
    TField* flag = ds.FieldByName(QStringLiteral("FLAG"));
    TField* date = ds.FieldByName(QStringLiteral("D"));
    EXPECT_EQ(id->AsString(), QStringLiteral("1"));
    EXPECT_EQ(id->AsFloat(), 1.0);
    EXPECT_EQ(VarType(id->Value()), varInteger);
    EXPECT_EQ(amt->AsInteger(), 10); // 10.5 rounds half to even
    EXPECT_EQ(flag->AsString(), QStringLiteral("True"));
    EXPECT_EQ(date->AsString(), QStringLiteral("2024-01-31"));
    EXPECT_EQ(dynamic_cast<TDateTimeField*>(date)->AsDateTime(), EncodeDate(2024, 1, 31));
    dynamic_cast<TDateTimeField*>(date)->SetDisplayFormat(QStringLiteral("yyyy/mm/dd hh:nn"));
    EXPECT_EQ(date->DisplayText(), QStringLiteral("2024/01/31 00:00"));
    EXPECT_TRUE(ErrorOf([&] { name->AsInteger(); }).contains(QStringLiteral("'Alpha'")));
    // Two different failures: a text field tries to convert and complains about the value, while a
    // Boolean field refuses integer access whatever it holds.
    EXPECT_TRUE(ErrorOf([&] {
                    flag->AsInteger();
                }).contains(QStringLiteral("Cannot access field 'FLAG' as type Integer")));
    // The text for true comes first, then the one for false, separated by a semicolon.
    dynamic_cast<TBooleanField*>(flag)->SetDisplayValues(QStringLiteral("是;否"));
    EXPECT_EQ(flag->DisplayText(), QStringLiteral("是"));
    // DisplayText calls the handler with display true, Text with false. AsString doesn't go
    // through the handler, so using it inside causes no recursion.
    name->OnGetText = TFieldGetTextEvent(name, [](TField* f, QString& text, bool display) {
        text = (display ? QStringLiteral("[%1]") : QStringLiteral("%1")).arg(f->AsString());
    });
    EXPECT_EQ(name->DisplayText(), QStringLiteral("[Alpha]"));
    EXPECT_EQ(name->Text(), QStringLiteral("Alpha"));
    ds.SetRecNo(4);
    EXPECT_TRUE(amt->AsString() == QStringLiteral("-3"));
    // A null flag stays null in Value and isn't turned into false.
    EXPECT_TRUE(flag->Value().IsNull());
    EXPECT_EQ(id->DisplayLabel(), QStringLiteral("ID"));
}

} // namespace
