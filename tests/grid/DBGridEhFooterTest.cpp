// The grid's footer rows: static texts, counts and exact (signed) sums,
// worked out when the rows change and never while painting, narrowed by a
// row filter, painted under the rows with the frozen columns' footers
// staying in place, and scaled with the row height.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "GridFixture.h"
#include "data/DisplayFormat.h"
#include "grid/DBGridEhFooter.h"

namespace {

// A data set of one KIND and one AMT column with the given rows.
std::shared_ptr<RowStore> Amounts(const std::vector<std::pair<int, double>>& rows) {
    auto store = std::make_shared<RowStore>();
    TColumnInfo kind;
    kind.Name = QStringLiteral("KIND");
    kind.Type = adInteger;
    store->AddColumn(kind);
    TColumnInfo amount;
    amount.Name = QStringLiteral("AMT");
    amount.Type = adDouble;
    store->AddColumn(amount);
    for (const auto& [k, a] : rows)
        store->AppendRow({k, a});
    return store;
}

class FooterTest : public ::testing::Test {
protected:
    void SetUp() override {
        TNumberFormat separators;
        separators.DecimalSeparator = QStringLiteral(".");
        separators.ThousandSeparator = QStringLiteral(",");
        SetNumberFormat(separators);
    }
    void TearDown() override { ResetNumberFormat(); }

    // Count under ID, the sum of AMT under AMT, and kind 1, kind 2 and
    // kind 1 minus kind 2 in three rows.
    static void DeclareTotals(TDBGridEh* grid) {
        grid->SetFooterRowCount(3);
        TColumnEh* id = grid->Columns()->Items(0);
        TColumnEh* amount = grid->Columns()->Items(4);
        id->Footer()->SetValueType(fvtCount);
        const std::vector<std::pair<std::int64_t, int>> signs[] = {
            {{1, 1}}, {{2, 1}}, {{1, 1}, {2, -1}}};
        for (int r = 0; r < 3; ++r) {
            TColumnFooterEh* footer = amount->Footers()->Items(r);
            footer->SetValueType(fvtSum);
            footer->SetDisplayFormat(QStringLiteral(",0.00"));
            footer->SetSumSigns(QStringLiteral("kind"), signs[r]);
        }
        TColumnFooterEh* label = grid->Columns()->Items(1)->Footer();
        label->SetValueType(fvtStaticText);
        label->SetValue(QStringLiteral("合计"));
    }
    static QString Text(TDBGridEh* grid, int column, int row) {
        const TColumnFooterEh* footer = grid->Columns()->Items(column)->Footers()->Find(row);
        return footer ? footer->Text() : QString();
    }
};

TEST_F(FooterTest, CountsStaticTextsAndSignedSumsFollowTheRows) {
    GridFixture f(10); // AMT i * 1.5; KIND 1 for even i, 2 for odd i
    DeclareTotals(f.Grid);
    EXPECT_EQ(Text(f.Grid, 0, 0), QStringLiteral("10"));
    EXPECT_EQ(Text(f.Grid, 1, 0), QStringLiteral("合计"));
    EXPECT_EQ(Text(f.Grid, 4, 0), QStringLiteral("45.00"));
    EXPECT_EQ(Text(f.Grid, 4, 1), QStringLiteral("37.50"));
    EXPECT_EQ(Text(f.Grid, 4, 2), QStringLiteral("7.50"));
    EXPECT_EQ(Text(f.Grid, 0, 1), QString());

    // A filter shows fewer rows: the totals follow (the kind filter of a list).
    f.DataSet->SetFilter(QStringLiteral("KIND = 2"));
    f.DataSet->SetFiltered(true);
    EXPECT_EQ(Text(f.Grid, 0, 0), QStringLiteral("5"));
    EXPECT_EQ(Text(f.Grid, 4, 0), QStringLiteral("0.00"));
    EXPECT_EQ(Text(f.Grid, 4, 2), QStringLiteral("-37.50"));
    // Sorting changes no total; new rows do.
    f.DataSet->SetFiltered(false);
    f.DataSet->SetSort(QStringLiteral("AMT DESC"));
    EXPECT_EQ(Text(f.Grid, 4, 2), QStringLiteral("7.50"));
    f.DataSet->SetRecordset(Recordset::Create(GridStore(4)));
    EXPECT_EQ(Text(f.Grid, 0, 0), QStringLiteral("4"));
    EXPECT_EQ(Text(f.Grid, 4, 2), QStringLiteral("3.00")); // 1.5 * (2 + 4 - 1 - 3)

    // While the controls are disabled nothing is read; enabling them again
    // works the totals out once.
    f.DataSet->DisableControls();
    f.DataSet->SetRecordset(Recordset::Create(GridStore(6)));
    EXPECT_EQ(Text(f.Grid, 0, 0), QStringLiteral("4"));
    f.DataSet->EnableControls();
    EXPECT_EQ(Text(f.Grid, 0, 0), QStringLiteral("6"));

    // Closed: only the static texts.
    f.DataSet->Close();
    EXPECT_EQ(Text(f.Grid, 0, 0), QString());
    EXPECT_EQ(Text(f.Grid, 1, 0), QStringLiteral("合计"));
}

TEST_F(FooterTest, SumsAreExactWhereAPlainSumLosesTheSmallAmounts) {
    // 1e15 written back, 1e15 and a hundred cents accrued: a plain running
    // sum loses every cent against 1e15 and nets 0; the exact net is 1.00.
    std::vector<std::pair<int, double>> rows{{1, 1e15}};
    for (int i = 0; i < 100; ++i)
        rows.emplace_back(1, 0.01);
    rows.emplace_back(2, 1e15);
    double plain = 0;
    for (const auto& [kind, amount] : rows)
        plain += kind == 1 ? amount : -amount;
    ASSERT_EQ(plain, 0.0);

    auto* data = new TADODataSet(nullptr);
    data->SetRecordset(Recordset::Create(Amounts(rows)));
    auto* source = new TDataSource(nullptr);
    source->SetDataSet(data);
    auto* grid = new TDBGridEh(nullptr);
    grid->Columns()->Add()->SetFieldName(QStringLiteral("KIND"));
    TColumnEh* amount = grid->Columns()->Add();
    amount->SetFieldName(QStringLiteral("AMT"));
    grid->SetDataSource(source);
    grid->SetFooterRowCount(2);
    amount->Footers()->Items(0)->SetValueType(fvtSum);
    amount->Footers()->Items(0)->SetSumSigns(QStringLiteral("KIND"), {{1, 1}, {2, -1}});
    amount->Footers()->Items(1)->SetValueType(fvtSum);
    // The field's own display format when the footer has none.
    dynamic_cast<TNumericField*>(data->FieldByName(QStringLiteral("AMT")))
        ->SetDisplayFormat(QStringLiteral(",##0.00######"));
    EXPECT_EQ(amount->Footers()->Find(0)->Text(), QStringLiteral("1.00"));
    EXPECT_NEAR(amount->Footers()->Find(0)->Number(), 1.0, 1e-12);
    EXPECT_EQ(amount->Footers()->Find(1)->ShownFormat(), QStringLiteral(",##0.00######"));
    EXPECT_EQ(amount->Footers()->Find(1)->Number(), 2e15 + 1);
    Free(grid);
    Free(source);
    Free(data);
}

TEST_F(FooterTest, SignedSumsOverThreeOrMoreKindsCombineEachKindOnce) {
    // Kinds 1 to 6, amounts whose sums per kind differ in every digit, and
    // 1e16 written off against kind 6 so that a plain sum loses kind 5.
    const std::vector<std::pair<int, double>> rows{
        {1, 1},    {2, 10},    {3, 100}, {4, 1000}, {5, 0.5},  {6, 1e16}, {3, 200},
        {5, 0.25}, {6, -1e16}, {1, 2},   {7, 5e6},  {4, 3000}, {2, 20}};
    struct {
        const char* Name;
        std::vector<std::pair<std::int64_t, int>> Signs;
        double Total;
    } cases[] = {
        {"three kinds", {{1, 1}, {2, 1}, {3, -1}}, 3 + 30 - 300},
        {"four kinds in another order", {{4, 1}, {3, 1}, {2, -1}, {1, 1}}, 4000 + 300 - 30 + 3},
        {"five kinds, more than one pass", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, 4333.75},
        {"six kinds with the write-off",
         {{6, 1}, {5, -1}, {4, 1}, {3, 1}, {2, 1}, {1, -1}},
         -0.75 + 4000 + 300 + 30 - 3},
    };
    auto* data = new TADODataSet(nullptr);
    data->SetRecordset(Recordset::Create(Amounts(rows)));
    auto* source = new TDataSource(nullptr);
    source->SetDataSet(data);
    auto* grid = new TDBGridEh(nullptr);
    TColumnEh* amount = grid->Columns()->Add();
    amount->SetFieldName(QStringLiteral("AMT"));
    grid->SetDataSource(source);
    grid->SetFooterRowCount(static_cast<int>(std::size(cases)));
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        TColumnFooterEh* footer = amount->Footers()->Items(static_cast<int>(r));
        footer->SetValueType(fvtSum);
        footer->SetSumSigns(QStringLiteral("KIND"), cases[r].Signs);
    }
    for (std::size_t r = 0; r < std::size(cases); ++r)
        EXPECT_EQ(amount->Footers()->Find(static_cast<int>(r))->Number(), cases[r].Total)
            << cases[r].Name;
    Free(grid);
    Free(source);
    Free(data);
}

TEST_F(FooterTest, ARowFilterNarrowsTheTotalsAndPaintingComputesNothing) {
    GridFixture f(10);
    DeclareTotals(f.Grid);
    int asked = 0;
    // Record numbers 1..3: AMT 1.5, 3, 4.5 with kinds 2, 1, 2.
    f.Grid->FooterPanel()->RowFilter = TFooterRowFilterEh(f.Grid, [&](int recNo) {
        ++asked;
        EXPECT_EQ(f.DataSet->RecNo(), recNo) << "the row asked about is the active record";
        return recNo <= 3;
    });
    f.Grid->RecalcFooters();
    EXPECT_EQ(asked, 10);
    EXPECT_EQ(Text(f.Grid, 0, 0), QStringLiteral("3"));
    EXPECT_EQ(Text(f.Grid, 4, 0), QStringLiteral("3.00"));
    EXPECT_EQ(Text(f.Grid, 4, 1), QStringLiteral("6.00"));
    EXPECT_EQ(Text(f.Grid, 4, 2), QStringLiteral("-3.00"));
    EXPECT_EQ(f.DataSet->RecNo(), 1) << "the cursor stays";

    // Repainting reads no totals.
    (void)Render(f.Grid);
    f.Grid->repaint();
    EXPECT_EQ(asked, 10);
    // Over all rows, filter or not (what a report of every row ends with).
    const auto all = f.Grid->FooterPanel()->ValuesOverAllRows();
    EXPECT_EQ(asked, 10);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2][4].Text, QStringLiteral("7.50"));
    EXPECT_EQ(all[0][0].Number, 10);
    EXPECT_EQ(Text(f.Grid, 4, 2), QStringLiteral("-3.00"));
}

TEST_F(FooterTest, TotalsTheOwnerKeepsAreShownWithoutAWalk) {
    GridFixture f(10);
    DeclareTotals(f.Grid);
    TDBGridEhFooter* footer = f.Grid->FooterPanel();
    // The sums the footers show, each once: kind 1, kind 2, their net.
    const std::vector<TFooterSumEh> sums = footer->Sums();
    ASSERT_EQ(sums.size(), 3u);
    EXPECT_EQ(sums[0].FieldName, QStringLiteral("AMT"));
    EXPECT_EQ(sums[0].SignField, QStringLiteral("kind"));
    EXPECT_EQ(sums[2].Signs, (std::vector<std::pair<std::int64_t, int>>{{1, 1}, {2, -1}}));
    EXPECT_EQ(sums[1].Format, QStringLiteral(",0.00"));

    int asked = 0;
    footer->RowFilter = TFooterRowFilterEh(f.Grid, [&](int recNo) {
        ++asked;
        return recNo <= 3;
    });
    bool keeps = true;
    std::vector<TFooterSumEh> seen;
    footer->OnGetTotals = TFooterTotalsEventEh(
        f.Grid, [&](const std::vector<TFooterSumEh>& s, TFooterTotalsEh& totals) {
            seen = s;
            if (!keeps)
                return false;
            totals.RowCount = 1234567;
            totals.Sums = {1234.5, -0.005, 1e6};
            return true;
        });
    f.Grid->RecalcFooters();
    EXPECT_EQ(asked, 0) << "the owner's totals stand for the walk";
    EXPECT_EQ(seen, sums);
    EXPECT_EQ(Text(f.Grid, 0, 0), QStringLiteral("1234567"));
    EXPECT_EQ(Text(f.Grid, 4, 0), QStringLiteral("1,234.50"));
    EXPECT_EQ(Text(f.Grid, 4, 1), QStringLiteral("-0.01"));
    EXPECT_EQ(Text(f.Grid, 4, 2), QStringLiteral("1,000,000.00"));
    EXPECT_EQ(Text(f.Grid, 1, 0), QStringLiteral("合计"));
    // Over all rows the footer walks them, whatever the owner keeps.
    EXPECT_EQ(footer->ValuesOverAllRows()[2][4].Text, QStringLiteral("7.50"));

    // The owner keeps none now: the walk, as before.
    keeps = false;
    f.Grid->RecalcFooters();
    EXPECT_EQ(asked, 10);
    EXPECT_EQ(Text(f.Grid, 0, 0), QStringLiteral("3"));
    EXPECT_EQ(Text(f.Grid, 4, 2), QStringLiteral("-3.00"));
    // Without a row filter every row counts and the owner is not asked.
    seen.clear();
    footer->RowFilter = nullptr;
    f.Grid->RecalcFooters();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Text(f.Grid, 0, 0), QStringLiteral("10"));
}

TEST_F(FooterTest, TheStripLiesUnderTheRowsScaledAndFrozenColumnsStay) {
    GridFixture f(40);
    DeclareTotals(f.Grid);
    f.Grid->SetFrozenCols(2);
    for (int height : {18, 27}) {
        SCOPED_TRACE(height);
        f.Grid->SetRowHeight(height);
        TDBGridEhFooter* strip = f.Grid->FooterPanel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isVisible(); }, 2000));
        EXPECT_EQ(strip->height(), 3 * height);
        // Right under the rows, above the horizontal scroll bar.
        const QRect rows = f.Grid->viewport()->geometry();
        EXPECT_EQ(strip->y(), rows.bottom() + 1);
        EXPECT_EQ(strip->x(), f.Grid->frameWidth());
        EXPECT_EQ(strip->geometry().right(), rows.right());
        EXPECT_LE(strip->geometry().bottom(),
                  f.Grid->horizontalScrollBar()->mapTo(f.Grid, QPoint(0, 0)).y());
        EXPECT_EQ(f.Grid->MouseCoord(rows.center().x(), strip->y() + 2), (TGridCoord{-1, -1}));
        // The last row can still be scrolled into full view above it.
        f.Grid->verticalScrollBar()->setValue(f.Grid->verticalScrollBar()->maximum());
        f.DataSet->Last();
        const TRect last = f.Grid->CellRect(1, f.Grid->Row());
        EXPECT_GT(last.Bottom - last.Top, 0);
        EXPECT_LE(last.Bottom, strip->y());
        f.DataSet->First();
    }

    // Scrolled sideways, the frozen columns' footers stay where they were and
    // the others move.
    TDBGridEhFooter* strip = f.Grid->FooterPanel();
    const int frozenRight = f.Grid->viewport()->x() + 2 * 80 - strip->x();
    const auto part = [&](bool frozen) {
        const QImage image = strip->grab().toImage();
        return frozen ? image.copy(0, 0, frozenRight, image.height())
                      : image.copy(frozenRight, 0, image.width() - frozenRight, image.height());
    };
    const QImage frozenBefore = part(true);
    const QImage restBefore = part(false);
    QScrollBar* bar = f.Grid->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(part(true), frozenBefore);
    EXPECT_NE(part(false), restBefore);
}

// A grid scrolled to its last row keeps it in full view above the strip when
// it is laid out again (a taller, a narrower, a wider grid), and the frozen
// columns show the same rows as the others.
TEST_F(FooterTest, AtTheEndARelayoutKeepsTheLastRowAndTheFrozenRowsInStep) {
    GridFixture f(40);
    DeclareTotals(f.Grid);
    f.Grid->SetFrozenCols(2);
    QTableView* frozen = nullptr;
    for (QTableView* view : f.Grid->findChildren<QTableView*>())
        if (view != f.Grid)
            frozen = view;
    ASSERT_NE(frozen, nullptr);
    f.Grid->setFocus();
    QTest::keyClick(f.Grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.DataSet->RecNo() == 40; }, 2000));
    QScrollBar* rows = f.Grid->verticalScrollBar();
    for (const QSize size : {QSize(420, 261), QSize(420, 300), QSize(300, 300), QSize(500, 280)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        f.Grid->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(rows->value(), rows->maximum());
        EXPECT_EQ(frozen->verticalScrollBar()->value(), rows->value());
        EXPECT_EQ(frozen->rowViewportPosition(39), f.Grid->rowViewportPosition(39));
        const TRect last = f.Grid->CellRect(1, f.Grid->Row());
        EXPECT_GT(last.Bottom - last.Top, 0);
        EXPECT_LE(last.Bottom, f.Grid->FooterPanel()->y());
    }
    // New rows with the first one current: that row is shown, not the end.
    f.DataSet->SetRecordset(Recordset::Create(GridStore(60)));
    f.DataSet->First();
    QApplication::processEvents();
    EXPECT_EQ(f.DataSet->RecNo(), 1);
    EXPECT_EQ(rows->value(), 0);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 0);
    // At the end again, then more rows with the same row current: it stays
    // in view.
    QTest::keyClick(f.Grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(rows->value(), rows->maximum());
    f.DataSet->SetRecordset(Recordset::Create(GridStore(90)));
    f.DataSet->SetRecNo(60);
    QApplication::processEvents();
    const TRect current = f.Grid->CellRect(1, f.Grid->Row());
    EXPECT_GT(current.Bottom - current.Top, 0);
    EXPECT_GE(current.Top, f.Grid->viewport()->y());
    EXPECT_LE(current.Bottom, f.Grid->FooterPanel()->y());
    EXPECT_EQ(frozen->verticalScrollBar()->value(), rows->value());
}

// The dark pixels' columns of footer row 0 within [from, to), in strip
// coordinates: the first and one past the last (from, from when none).
std::pair<int, int> FooterInk(TDBGridEh* grid, int from, int to) {
    const QImage image = grid->FooterPanel()->grab().toImage();
    int first = to;
    int last = from - 1;
    for (int x = std::max(0, from); x < std::min(to, image.width()); ++x)
        for (int y = 2; y < grid->RowHeight() - 2; ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return last < first ? std::pair(from, from) : std::pair(first, last + 1);
}

// A total wider than its column is drawn whole over the empty footer beside
// it, with no column line through it; with no room beside it, it is elided
// inside its own cell, never cut to digits that read as another number.
TEST_F(FooterTest, NarrowTheLabelsOfFrozenColumnsStayAndTheScrollBarRunsBesideTheRowsOnly) {
    // Two frozen columns that leave no room for a third scroll with the
    // others; their footer labels (red) must stay at the left.
    GridFixture f(30);
    f.Grid->SetFrozenCols(2);
    f.Grid->SetFooterRowCount(2);
    f.Grid->SetFooterFont(TFont(f.Grid->font(), clRed));
    f.Grid->Columns()->Items(0)->Footers()->Items(0)->SetValueType(fvtStaticText);
    f.Grid->Columns()->Items(0)->Footers()->Items(0)->SetValue(QStringLiteral("WWWW"));
    f.Grid->Columns()->Items(1)->Footers()->Items(1)->SetValueType(fvtStaticText);
    f.Grid->Columns()->Items(1)->Footers()->Items(1)->SetValue(QStringLiteral("MMMM"));
    f.Grid->resize(230, 260);
    TDBGridEhFooter* strip = f.Grid->FooterPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isVisible(); }, 2000));
    const int height = f.Grid->RowHeight();
    const int left = f.Grid->viewport()->x() - strip->x();
    // Red text pixels in footer row `row` between x and x + 80 of the strip.
    const auto red = [&](int row, int x) {
        const QImage image = strip->grab().toImage();
        int count = 0;
        for (int y = row * height + 1; y < (row + 1) * height - 1; ++y)
            for (int i = x; i < std::min(x + 80, image.width()); ++i) {
                const QColor c = image.pixelColor(i, y);
                count += c.red() > 150 && c.green() < 110 && c.blue() < 110;
            }
        return count;
    };
    // At the start each label lies in its own column, and only there.
    EXPECT_GT(red(0, left), 0);
    EXPECT_EQ(red(1, left), 0);
    EXPECT_GT(red(1, left + 80), 0);
    // At the last column both stay in the first column's place.
    f.Grid->setFocus();
    QTest::keyClick(f.Grid, Qt::Key_End);
    ASSERT_GT(f.Grid->horizontalScrollBar()->value(), 0);
    EXPECT_GT(red(0, left), 0);
    EXPECT_GT(red(1, left), 0);

    // The vertical scroll bar ends where the rows end: a click just above
    // its bottom is on its down arrow and scrolls one row.
    QScrollBar* bar = f.Grid->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect rows = f.Grid->viewport()->geometry();
    const QRect place(bar->mapTo(f.Grid, QPoint(0, 0)), bar->size());
    EXPECT_EQ(place.top(), rows.top());
    EXPECT_EQ(place.bottom(), rows.bottom());
    EXPECT_GE(place.left(), strip->geometry().right());
    bar->setValue(0);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(bar->width() / 2, bar->height() - 3));
    EXPECT_EQ(bar->value(), 1);
}

TEST_F(FooterTest, AWideTotalSpreadsOverTheEmptyFooterBesideIt) {
    GridFixture f(40);
    DeclareTotals(f.Grid);
    TColumnEh* amount = f.Grid->Columns()->Items(4);
    amount->Footers()->Items(0)->SetDisplayFormat(QStringLiteral(",0.000000"));
    ASSERT_EQ(Text(f.Grid, 4, 0), QStringLiteral("630.000000"));
    f.Grid->resize(700, 260);
    TDBGridEhFooter* strip = f.Grid->FooterPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isVisible(); }, 2000));
    const auto cell = [&](int dataCol) {
        const TRect r = f.Grid->CellRect(dataCol + 1, 1);
        return std::pair(r.Left - strip->x(), r.Right + 1 - strip->x()); // [left, right)
    };

    amount->SetWidth(200); // room enough: the reference
    QApplication::processEvents();
    const auto [wideLeft, wideRight] = cell(4);
    const auto wide = FooterInk(f.Grid, wideLeft, wideRight);
    const int textWidth = wide.second - wide.first;
    ASSERT_GT(textWidth, 30);

    amount->SetWidth(30);
    QApplication::processEvents();
    const auto [flagLeft, flagRight] = cell(3);
    const auto [left, right] = cell(4);
    ASSERT_EQ(flagRight, left);
    const auto spread = FooterInk(f.Grid, flagLeft, right);
    EXPECT_EQ(spread.second - spread.first, textWidth);
    EXPECT_EQ(right - spread.second, wideRight - wide.second); // same right margin
    EXPECT_LT(spread.first, left);
    const QImage image = strip->grab().toImage();
    EXPECT_EQ(image.pixelColor(left - 1, 2), image.pixelColor(left - 3, 2))
        << "no column line inside the total";

    // The footer beside it shows a text: the total stays in its cell, elided.
    TColumnFooterEh* flag = f.Grid->Columns()->Items(3)->Footers()->Items(0);
    flag->SetValueType(fvtStaticText);
    flag->SetValue(QStringLiteral("x"));
    f.Grid->RecalcFooters();
    QApplication::processEvents();
    const auto own = FooterInk(f.Grid, left, right);
    EXPECT_GT(own.second, own.first);
    EXPECT_LT(own.second - own.first, textWidth);
    EXPECT_GE(own.first, left + 1);
    EXPECT_GT(FooterInk(f.Grid, flagLeft, left).second, flagLeft) << "the neighbour's text";
}

// The wheel over the strip scrolls the rows, and sideways the columns, as
// over the rows themselves.
TEST_F(FooterTest, TheWheelOverTheStripScrollsTheGrid) {
    GridFixture f(40);
    DeclareTotals(f.Grid);
    TDBGridEhFooter* strip = f.Grid->FooterPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isVisible(); }, 2000));
    const auto wheel = [&](QPoint angle) {
        const QPointF pos(strip->width() / 2.0, strip->height() / 2.0);
        QWheelEvent event(pos, strip->mapToGlobal(pos), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip, &event);
    };
    QScrollBar* rows = f.Grid->verticalScrollBar();
    QScrollBar* columns = f.Grid->horizontalScrollBar();
    ASSERT_EQ(rows->value(), 0);
    ASSERT_GT(columns->maximum(), 0);
    wheel(QPoint(0, -120));
    EXPECT_GT(rows->value(), 0);
    const int down = rows->value();
    wheel(QPoint(0, 120));
    EXPECT_LT(rows->value(), down);
    wheel(QPoint(-120, 0));
    EXPECT_EQ(columns->value(), 1);
}

} // namespace
