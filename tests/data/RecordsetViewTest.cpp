// Filter criteria, sort texts and the cursor of the recordset.
#include <gtest/gtest.h>

#include "DataFixtures.h"

namespace {

// Runs filter, sort, cursor and clone operations on a recordset over the six fixture rows and
// compares the resulting view with expected IDs. Every recordset test builds its own store, so no
// state passes between tests. The parameterized tests take a criteria or sort text with its
// expected IDs, or with part of the expected error. Ids reads the view directly rather than
// through the cursor, so checking the rows leaves the current position alone. Where a text is
// rejected, ErrorOf catches the message and the tests then check that the earlier view still
// stands.
struct FilterCase {
    const char* Criteria;
    // Expected IDs in view order. Rows are stored by ascending ID, so with no sort in force these
    // lists ascend too.
    std::vector<int> Ids;
};

class FilterCriteria : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterCriteria, SelectsTheMatchingRowsInOrder) {
    const FilterCase& c = GetParam();
    auto rs = Recordset::Create(SampleStore());
    rs->SetFilter(QString::fromUtf8(c.Criteria));
    EXPECT_EQ(Ids(*rs), c.Ids) << c.Criteria;
    // RecordCount follows the filter: it is the size of the view, not the six rows of the store.
    EXPECT_EQ(rs->RecordCount(), static_cast<int>(c.Ids.size()));
}

// Some cases tell two readings apart. In "ID = 1 OR ID = 3 AND FLAG = FALSE" the AND goes first
// and matches nothing, as row 3 is true, which leaves row 1; grouping the OR first would leave no
// row at all. "D < #2/1/2024#" means 1 February and finds 1, 3 and 4; read as 2 January it would
// find only 4. Row 5 has no date, so neither reading selects it.
INSTANTIATE_TEST_SUITE_P(
    Criteria, FilterCriteria,
    ::testing::Values(
        FilterCase{"ID = 2", {2}}, FilterCase{"ID <> 2", {1, 3, 4, 5, 6}},
        FilterCase{"ID > 4", {5, 6}}, FilterCase{"ID >= 4", {4, 5, 6}}, FilterCase{"ID < 2", {1}},
        FilterCase{"ID <= 2", {1, 2}}, FilterCase{"id=1 or ID=6", {1, 6}},
        FilterCase{"AMT >= 10.5 AND AMT < 100", {1, 5, 6}}, FilterCase{"AMT = '10.5'", {1, 5}},
        FilterCase{"AMT < 0", {4}},
        // Texts compare without regard to case; LIKE takes * and %.
        FilterCase{"NAME = 'alpha'", {1, 5}}, FilterCase{"NAME > 'B'", {2, 3, 6}},
        FilterCase{"NAME LIKE 'al*'", {1, 5}}, FilterCase{"NAME LIKE '%A'", {1, 2, 5, 6}},
        FilterCase{"NAME LIKE '*ph*'", {1, 5}}, FilterCase{"NAME LIKE 'g%a'", {6}},
        FilterCase{"NAME LIKE 'beta'", {2}}, FilterCase{"[NAME] = 'O''Brien'", {3}},
        FilterCase{"NAME = \"O'Brien\"", {3}},
        // Nulls: only = NULL and <> NULL find them; comparisons skip them.
        FilterCase{"NAME = NULL", {4}}, FilterCase{"AMT <> NULL", {1, 2, 4, 5, 6}},
        FilterCase{"NAME <> 'x'", {1, 2, 3, 5, 6}},
        // Dates between # signs, ISO or month/day/year, or quoted.
        FilterCase{"D = #2024-01-31#", {1, 3}}, FilterCase{"D < #2/1/2024#", {1, 3, 4}},
        FilterCase{"D > '2024-02-01'", {2}}, FilterCase{"D >= #2024-02-01 00:00:00#", {2, 6}},
        FilterCase{"FLAG = TRUE", {1, 3, 6}}, FilterCase{"FLAG = false", {2, 5}},
        // AND binds closer than OR; parentheses group.
        FilterCase{"ID = 1 OR ID = 3 AND FLAG = FALSE", {1}},
        FilterCase{"(ID = 1 OR ID = 3) AND FLAG = TRUE", {1, 3}},
        FilterCase{"((ID=1)) or (NAME like 'b*' and AMT > 50)", {1, 2}},
        FilterCase{"ID = -3 OR AMT = -3", {4}}));

struct FilterErrorCase {
    const char* Criteria;
    const char* Message; // part of the message
};

class FilterCriteriaErrors : public ::testing::TestWithParam<FilterErrorCase> {};

// A rejected criteria text must leave the recordset as it was: the filter text, the rows and the
// current position are all checked after the error.
TEST_P(FilterCriteriaErrors, NameThePlaceAndKeepTheOldView) {
    const FilterErrorCase& c = GetParam();
    auto rs = Recordset::Create(SampleStore());
    rs->SetFilter(QStringLiteral("ID > 3"));
    // Steps to the second record of 4, 5, 6, so that a failed filter which reset the cursor to the
    // first record would show.
    rs->MoveNext();
    const QString message = ErrorOf([&] { rs->SetFilter(QString::fromUtf8(c.Criteria)); });
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.Message))) << message.toStdString();
    EXPECT_EQ(rs->Filter(), QStringLiteral("ID > 3"));
    EXPECT_EQ(Ids(*rs), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(rs->AbsolutePosition(), 2);
}

// Positions count characters from 1. "ID =" has four characters, so its missing value is reported
// at 5, just past the end. An unterminated text or date is reported where it opens: the quote in
// "NAME = 'x" is character 8.
INSTANTIATE_TEST_SUITE_P(
    Errors, FilterCriteriaErrors,
    ::testing::Values(
        FilterErrorCase{"ID =", "expected a value but found 'end of text' at position 5"},
        FilterErrorCase{"ID 2", "expected a comparison operator but found '2' at position 4"},
        FilterErrorCase{"(ID = 1", "expected ')' but found 'end of text' at position 8"},
        FilterErrorCase{"ID = 1)", "unexpected ')' at position 7"},
        FilterErrorCase{"ID = 1 AND",
                        "expected a field name but found 'end of text' at position 11"},
        FilterErrorCase{"ID = 1 ID = 2", "unexpected 'ID' at position 8"},
        FilterErrorCase{"NOPE = 1", "unknown field 'NOPE' at position 1"},
        FilterErrorCase{"ID = 'abc'", "value 'abc' does not fit field 'ID' at position 6"},
        FilterErrorCase{"D = #2024-13-01#", "does not fit field 'D'"},
        FilterErrorCase{"NAME = 'x", "unterminated text at position 8"},
        FilterErrorCase{"D = #2024-01-01", "unterminated date at position 5"},
        FilterErrorCase{"ID > NULL", "NULL can only be compared with = or <>"},
        FilterErrorCase{"ID LIKE '1*'", "LIKE needs a text field"},
        FilterErrorCase{"ID = 1 & ID = 2", "unexpected '&' at position 8"}));

TEST(FilterCriteria, HostileTextsGetAnErrorNotACrash) {
    auto rs = Recordset::Create(SampleStore());
    // The parentheses balance and the comparison inside is valid, so the depth of nesting is the
    // only reason to refuse this text.
    const QString deep = QString(5000, u'(') + QStringLiteral("ID = 1") + QString(5000, u')');
    EXPECT_TRUE(ErrorOf([&] { rs->SetFilter(deep); }).contains(QStringLiteral("deeper than")));
    QStringList many;
    // One comparison per number from 0 to 2999 goes over the limit of 2000 without any nesting in
    // the text.
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("ID = %1").arg(i);
    EXPECT_TRUE(ErrorOf([&] {
                    rs->SetFilter(many.join(QStringLiteral(" OR ")));
                }).contains(QStringLiteral("more than 2000 comparisons")));
    // The first 1000 comparisons, ID = 0 to ID = 999, stay within the limit and match all six
    // rows, which shows that a long text as such is accepted.
    many.resize(1000);
    rs->SetFilter(many.join(QStringLiteral(" OR ")));
    EXPECT_EQ(Ids(*rs), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(FilterCriteria, EmptyTextRemovesTheFilter) {
    auto rs = Recordset::Create(SampleStore());
    rs->SetFilter(QStringLiteral("ID > 4"));
    rs->SetFilter(QString());
    EXPECT_EQ(rs->RecordCount(), 6);
    EXPECT_EQ(rs->Filter(), QString());
}

struct SortCase {
    const char* Sort;
    std::vector<int> Ids;
};

class SortTexts : public ::testing::TestWithParam<SortCase> {};

// Sorting starts from the stored order, not from the view left by the previous sort. Rows 1 and 5
// both hold 10.5, so "AMT" must give 1 before 5; sorting the ID DESC view stably would give 5
// before 1.
TEST_P(SortTexts, OrderStablyFromTheStoredOrder) {
    const SortCase& c = GetParam();
    auto rs = Recordset::Create(SampleStore());
    rs->SetSort(QStringLiteral("ID DESC")); // the sort before does not matter
    rs->SetSort(QString::fromUtf8(c.Sort));
    EXPECT_EQ(Ids(*rs), c.Ids) << c.Sort;
}

// DESC reverses the keys but not the ties: "[NAME] DESC" still lists 1 before 5. Nulls come first
// ascending and last descending. In "D ASC, AMT DESC" row 5 leads with its null date, then 4; rows
// 1 and 3 share 31 January, and the second key puts 10.5 before the null amount; 6 and 2 follow.
// False sorts before true.
INSTANTIATE_TEST_SUITE_P(
    Sorts, SortTexts,
    ::testing::Values(SortCase{"", {1, 2, 3, 4, 5, 6}}, SortCase{"ID", {1, 2, 3, 4, 5, 6}},
                      SortCase{"id desc", {6, 5, 4, 3, 2, 1}},
                      // Equal amounts keep their stored order; null sorts first ascending.
                      SortCase{"AMT", {3, 4, 1, 5, 6, 2}}, SortCase{"AMT DESC", {2, 6, 1, 5, 4, 3}},
                      // Texts without regard to case: Alpha and alpha tie.
                      SortCase{"NAME", {4, 1, 5, 2, 6, 3}},
                      SortCase{"[NAME] DESC", {3, 6, 2, 1, 5, 4}},
                      SortCase{"D ASC, AMT DESC", {5, 4, 1, 3, 6, 2}},
                      SortCase{"FLAG, ID DESC", {4, 5, 2, 6, 3, 1}},
                      SortCase{"D DESC , NAME", {2, 6, 1, 3, 4, 5}}));

// In the first text NAME is valid and only the second field is unknown, so the whole text has to
// be checked before any of it takes effect. An empty item is an error both between commas and
// after the last one.
TEST(SortTexts, ErrorsNameTheField) {
    auto rs = Recordset::Create(SampleStore());
    rs->SetSort(QStringLiteral("AMT"));
    EXPECT_TRUE(ErrorOf([&] {
                    rs->SetSort(QStringLiteral("NAME, CALC_FIELD DESC"));
                }).contains(QStringLiteral("field 'CALC_FIELD' not found")));
    EXPECT_TRUE(ErrorOf([&] {
                    rs->SetSort(QStringLiteral("ID,,NAME"));
                }).contains(QStringLiteral("a field name is missing")));
    EXPECT_TRUE(ErrorOf([&] {
                    rs->SetSort(QStringLiteral("ID DESC,"));
                }).contains(QStringLiteral("a field name is missing")));
    // The rejected texts changed nothing.
    EXPECT_EQ(rs->Sort(), QStringLiteral("AMT"));
    EXPECT_EQ(Ids(*rs), (std::vector<int>{3, 4, 1, 5, 6, 2}));
}

TEST(SortTexts, KeepTheCurrentRecordAndCostNothingWhenRepeated) {
    auto rs = Recordset::Create(SampleStore());
    rs->SetAbsolutePosition(2); // ID 2, beta
    rs->SetSort(QStringLiteral("NAME DESC"));
    EXPECT_EQ(rs->Collect(QStringLiteral("ID")).AsInteger(), 2);
    // By NAME DESC the view is 3, 6, 2, 1, 5, 4. The cursor stays with record 2 and its position
    // changes from 2 to 3.
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    // The next text differs only in case and spacing, so it means the same order: the view version
    // must not change, though Sort returns the text as last given.
    const auto version = rs->ViewVersion();
    rs->SetSort(QStringLiteral("name  desc"));
    EXPECT_EQ(rs->ViewVersion(), version);
    EXPECT_EQ(rs->Sort(), QStringLiteral("name  desc"));
}

// Filter and sort are kept separately, so either can be set or removed while the other stays in
// force.
TEST(SortTexts, SortAndFilterCombine) {
    auto rs = Recordset::Create(SampleStore());
    rs->SetSort(QStringLiteral("AMT DESC"));
    rs->SetFilter(QStringLiteral("FLAG = TRUE"));
    EXPECT_EQ(Ids(*rs), (std::vector<int>{6, 1, 3}));
    // Without the sort the filtered rows return to their stored order.
    rs->SetSort(QString());
    EXPECT_EQ(Ids(*rs), (std::vector<int>{1, 3, 6}));
    // The filter gone, the sort alone orders the view; a bookmark finds its
    // record in it, and the filter comes back over the same order.
    rs->SetSort(QStringLiteral("AMT DESC"));
    rs->SetFilter(QString());
    EXPECT_EQ(Ids(*rs), (std::vector<int>{2, 6, 1, 5, 4, 3}));
    rs->SetAbsolutePosition(5); // ID 4
    const Variant mark = rs->Bookmark();
    // Moves off the marked record, so that the checks below can only pass if the bookmark brings
    // the cursor back.
    rs->MoveFirst();
    rs->SetBookmark(mark);
    EXPECT_EQ(rs->Collect(QStringLiteral("ID")).AsInteger(), 4);
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    rs->SetFilter(QStringLiteral("FLAG = TRUE"));
    EXPECT_EQ(Ids(*rs), (std::vector<int>{6, 1, 3}));
}

TEST(RecordsetCursor, PositionCodesAtTheEnds) {
    auto rs = Recordset::Create(SampleStore());
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_FALSE(rs->BOF());
    // Stepping back from the first record is allowed and lands on BOF. Only another step back from
    // there is an error, and reading a field there fails too because no record is current. The far
    // end works the same way with EOF.
    rs->MovePrevious();
    EXPECT_TRUE(rs->BOF());
    EXPECT_EQ(rs->AbsolutePosition(), adPosBOF);
    EXPECT_FALSE(ErrorOf([&] { rs->MovePrevious(); }).isEmpty());
    EXPECT_FALSE(ErrorOf([&] { rs->Fields().Item(0).Value(); }).isEmpty());
    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), 6);
    rs->MoveNext();
    EXPECT_TRUE(rs->adoEOF());
    EXPECT_EQ(rs->AbsolutePosition(), adPosEOF);
    EXPECT_TRUE(ErrorOf([&] { rs->MoveNext(); }).contains(QStringLiteral("BOF or EOF")));
    EXPECT_TRUE(ErrorOf([&] { rs->Bookmark(); }).contains(QStringLiteral("current record")));
    // Past the last record is EOF, not an error; 0 is.
    rs->SetAbsolutePosition(99);
    EXPECT_EQ(rs->AbsolutePosition(), adPosEOF);
    EXPECT_FALSE(ErrorOf([&] { rs->SetAbsolutePosition(0); }).isEmpty());
    rs->SetAbsolutePosition(3);
    // A move that overshoots the start stops at BOF instead of failing: 3 - 5 would be position
    // -2.
    rs->Move(-5);
    EXPECT_EQ(rs->AbsolutePosition(), adPosBOF);
    // An empty view knows no position.
    rs->SetFilter(QStringLiteral("ID > 100"));
    EXPECT_EQ(rs->AbsolutePosition(), adPosUnknown);
    EXPECT_TRUE(rs->BOF());
    EXPECT_TRUE(rs->adoEOF());
    EXPECT_EQ(rs->RecordCount(), 0);
}

TEST(RecordsetCursor, WalksAndReadsFieldsByNameWithoutCase) {
    auto rs = Recordset::Create(SampleStore());
    QStringList names;
    for (rs->MoveFirst(); !rs->adoEOF(); rs->MoveNext())
        names << VarToStr(rs->Fields().Item(QStringLiteral("name")).Value());
    // The fourth name is null and VarToStr turns it into an empty text, so the null itself is
    // checked through IsNull below.
    EXPECT_EQ(names, (QStringList{"Alpha", "beta", "O'Brien", "", "alpha", "Gamma"}));
    rs->SetAbsolutePosition(4);
    EXPECT_TRUE(rs->Fields()[QStringLiteral("Name")].IsNull());
    EXPECT_TRUE(rs->Collect(QStringLiteral("FLAG")).IsNull());
    EXPECT_EQ(VarType(rs->Collect(QStringLiteral("d"))), varDate);
    // Find reports an unknown field with a null pointer, while Item raises an error that names it.
    EXPECT_EQ(rs->Fields().Find(QStringLiteral("missing")), nullptr);
    EXPECT_TRUE(ErrorOf([&] {
                    rs->Fields().Item(QStringLiteral("missing"));
                }).contains(QStringLiteral("'missing'")));
}

TEST(RecordsetClone, KeepsItsOwnCursorFilterAndSortOverSharedRows) {
    auto rs = Recordset::Create(SampleStore());
    rs->SetSort(QStringLiteral("AMT DESC"));
    rs->SetFilter(QStringLiteral("ID <> 6"));
    // The view is 2, 1, 5, 4, 3 here: AMT DESC with row 6 filtered out.
    rs->SetAbsolutePosition(2); // ID 1
    const Variant mark = rs->Bookmark();

    RecordsetPtr clone = rs->Clone(adLockReadOnly);
    EXPECT_EQ(clone->LockType(), adLockReadOnly);
    EXPECT_EQ(&clone->Rows(), &rs->Rows()); // the rows are shared, not copied
    // A clone starts on its first record with neither filter nor sort.
    EXPECT_EQ(clone->Filter(), QString());
    EXPECT_EQ(clone->Sort(), QString());
    EXPECT_EQ(clone->AbsolutePosition(), 1);
    EXPECT_EQ(Ids(*clone), (std::vector<int>{1, 2, 3, 4, 5, 6}));

    clone->SetFilter(rs->Filter());
    clone->SetSort(QStringLiteral("NAME"));
    // The mark was taken from the original and works in the clone, since both stand on the same
    // rows and row 1 passes the clone's filter.
    clone->SetBookmark(mark);
    EXPECT_EQ(clone->Collect(QStringLiteral("ID")).AsInteger(), 1);
    // Leaves the clone on its last record, ID 3, so a cursor shared with the original would show
    // in the checks that follow.
    clone->MoveLast();
    // The original kept its own view and position.
    EXPECT_EQ(Ids(*rs), (std::vector<int>{2, 1, 5, 4, 3}));
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    EXPECT_EQ(rs->Sort(), QStringLiteral("AMT DESC"));
    EXPECT_EQ(Ids(*clone), (std::vector<int>{4, 1, 5, 2, 3}));
    // A bookmark of a row outside the clone's view is rejected.
    rs->SetFilter(QString());
    // The original is still sorted by AMT DESC, so its first record is ID 2, which the clone's
    // filter "ID = 1" leaves out.
    rs->SetAbsolutePosition(1); // ID 2, beta
    clone->SetFilter(QStringLiteral("ID = 1"));
    EXPECT_TRUE(
        ErrorOf([&] { clone->SetBookmark(rs->Bookmark()); }).contains(QStringLiteral("bookmark")));
}

// A column name may occur only once, a value must convert to its column's type, and a row must
// bring exactly one value per column. Here the text 'x' does not fit the integer column, and two
// values are too many for one column.
TEST(RowStore, RejectsRowsThatDoNotFit) {
    RowStore store;
    TColumnInfo c;
    c.Name = QStringLiteral("N");
    c.Type = adInteger;
    store.AddColumn(c);
    EXPECT_TRUE(ErrorOf([&] { store.AddColumn(c); }).contains(QStringLiteral("Duplicate")));
    EXPECT_TRUE(ErrorOf([&] { store.AppendRow({"x"}); }).contains(QStringLiteral("'x'")));
    EXPECT_TRUE(ErrorOf([&] { store.AppendRow({1, 2}); }).contains(QStringLiteral("needs 1")));
}

} // namespace
