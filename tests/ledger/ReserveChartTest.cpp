// The chart of the cumulative net reserve: month arithmetic up to 9999-12,
// the series over hand-made rows (Null amounts, kinds and dates, one row,
// dates from 0100 to 9999-12, no rows), the lines of the series (ten account
// sets of their own, "其他", "合计") against sums the test works out, and the
// chart page of the summary window reached by a click on its tab, driven with
// the mouse and keyboard: its lines' values at the month ends, the legend's
// hide and show on a click, the tool tip under the mouse, the month ticks at
// every width, following a change of the kind, "无数据" without rows, and the
// picture file from 保存图片….
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCompleter>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QImageReader>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMap>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "LayoutActivity.h"
#include "LedgerTestService.h"
#include "ModalDialogWatcher.h"
#include "RowStores.h"
#include "data/ADODB.h"
#include "data/DisplayFormat.h"
#include "grid/DBGridEh.h"
#include "ledger/ReserveSeries.h"
#include "ledger/ReserveSummaryFrm.h"
#include "lwfalib/lwComboBook.h"
#include "lwlib/lwComboBoxValue.h"
#include "module/ReserveChartView.h"
#include "module/lwFxjjthbtzForm.h"
#include "module/lwReserveSummaryForm.h"
#include "rtl/DateUtils.h"
#include "vcl/Screen.h"
#include "vcl/ToolBar.h"
#include "vcl/TreeView.h"

namespace {

TEST(ReserveSeriesTest, MonthsAndTheirEnds) {
    const struct {
        int Year, Month, Day;
        int LastDay;
    } cases[] = {{2024, 2, 10, 29},  {2023, 2, 28, 28}, {1900, 2, 1, 28},
                 {2000, 12, 31, 31}, {100, 1, 1, 31},   {9999, 12, 31, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Year * 100 + c.Month);
        const int month = TReserveSeries::MonthOf(EncodeDate(c.Year, c.Month, c.Day));
        EXPECT_EQ(month, c.Year * 12 + c.Month - 1);
        EXPECT_EQ(TReserveSeries::MonthEnd(month), EncodeDate(c.Year, c.Month, c.LastDay));
    }
}

// Rows of the four columns the series reads; a date is (year, month, day),
// year 0 for Null.
struct TDatedRow {
    Variant Book;
    int Year, Month, Day;
    Variant Kind;
    Variant Amount;
};

// An empty store of the four columns the series reads.
std::shared_ptr<RowStore> SeriesStore() {
    return EmptyStore(
        {{"l_ztbh", adInteger}, {"d_rq", adDate}, {"l_tzlb", adInteger}, {"en_je", adDouble}});
}

std::shared_ptr<RowStore> DatedRows(const std::vector<TDatedRow>& rows) {
    auto store = SeriesStore();
    for (const TDatedRow& r : rows)
        store->AppendRow({r.Book,
                          r.Year ? Variant::FromDate(EncodeDate(r.Year, r.Month, r.Day)) : Null(),
                          r.Kind, r.Amount});
    return store;
}

// The series as the reader sees it: months, then each line's kind, set and
// values, bit for bit.
std::string Dump(const TReserveSeries& s) {
    std::string out;
    for (int m : s.Months())
        out += std::to_string(m) + " ";
    for (const TReserveSeries::TLine& l : s.Lines()) {
        out += "\n" + std::to_string(static_cast<int>(l.Kind)) + (l.HasBook ? " " : " null ") +
               std::to_string(l.Book) + ":";
        for (double v : l.Values) {
            char text[32];
            std::snprintf(text, sizeof text, " %a", v);
            out += text;
        }
    }
    return out;
}

// The series worked out here from its definition, for amounts whose sums
// are exact in any order.
std::string ExpectedDump(const std::vector<TDatedRow>& rows) {
    std::map<std::pair<bool, std::int64_t>, std::map<int, double>> nets;
    std::set<int> months;
    for (const TDatedRow& r : rows) {
        auto& set = nets[{!VarIsNull(r.Book), VarIsNull(r.Book) ? 0 : r.Book.AsInt64()}];
        if (!r.Year || VarIsNull(r.Kind) || VarIsNull(r.Amount))
            continue;
        const std::int64_t kind = r.Kind.AsInt64();
        if (kind != 1 && kind != 2)
            continue;
        const int month = r.Year * 12 + r.Month - 1;
        set[month] += kind == 1 ? r.Amount.AsDouble() : -r.Amount.AsDouble();
        months.insert(month);
    }
    if (months.empty())
        return {};
    struct TSet {
        bool HasBook;
        std::int64_t Book;
        double Net;
    };
    std::vector<TSet> sets;
    for (const auto& [key, byMonth] : nets) {
        double net = 0;
        for (const auto& [month, v] : byMonth)
            net += v;
        sets.push_back({key.first, key.second, net});
    }
    std::stable_sort(sets.begin(), sets.end(), [](const TSet& a, const TSet& b) {
        return std::fabs(a.Net) > std::fabs(b.Net);
    }); // the map's order already puts Null first, then the lower number
    const std::vector<int> axis(months.begin(), months.end());
    auto line = [&](int kind, bool hasBook, std::int64_t book, auto&& counts) {
        std::string out = "\n" + std::to_string(kind) + (hasBook ? " " : " null ") +
                          std::to_string(hasBook ? book : 0) + ":";
        double sum = 0;
        for (int m : axis) {
            for (std::size_t i = 0; i < sets.size(); ++i)
                if (counts(i)) {
                    const auto& byMonth = nets[{sets[i].HasBook, sets[i].Book}];
                    const auto it = byMonth.find(m);
                    sum += it == byMonth.end() ? 0 : it->second;
                }
            char text[32];
            std::snprintf(text, sizeof text, " %a", sum);
            out += text;
        }
        return out;
    };
    std::string out;
    for (int m : axis)
        out += std::to_string(m) + " ";
    const std::size_t own = std::min<std::size_t>(TReserveSeries::OwnLines, sets.size());
    for (std::size_t i = 0; i < own; ++i)
        out += line(0, sets[i].HasBook, sets[i].Book, [i](std::size_t j) { return j == i; });
    if (sets.size() > own)
        out += line(1, false, 0, [own](std::size_t j) { return j >= own; });
    out += line(2, false, 0, [](std::size_t) { return true; });
    return out;
}

// The plain loop (every row counts, every value there) against the general
// one (a test on each row), a selection against the same rows alone, and
// both against the definition: a table of row sets that takes the grid of
// months, its fallback past its bound and the hash map of a wide span.
TEST(ReserveSeriesTest, EveryLoopGivesTheSameSeries) {
    std::vector<TDatedRow> twelve;
    for (int i = 0; i < 480; ++i)
        twelve.push_back({1 + i % 12, 2024, 1 + i % 7, 1 + i % 28, 1 + i / 12 % 2,
                          0.25 * (i % 12 + 1) * (i % 5 + 1)});
    std::vector<TDatedRow> withNulls = twelve;
    for (std::size_t i = 0; i < withNulls.size(); i += 7)
        withNulls[i].Amount = Null();
    withNulls[3].Book = Null();
    withNulls[5].Kind = Null();
    withNulls[8].Kind = 3;
    withNulls[9].Year = 0;
    // 901 sets over 1,200 months: past the grid's bound, the hash map.
    std::vector<TDatedRow> manySets;
    for (int b = 0; b < 900; ++b)
        manySets.push_back({b, 1900 + b % 100, 1 + b % 12, 1, 1 + b % 2, 0.5 * (b % 40)});
    manySets.push_back({7, 1999, 12, 31, 1, 3.0});
    const struct {
        const char* Name;
        std::vector<TDatedRow> Rows;
    } cases[] = {
        {"twelve sets, ties", twelve},
        {"null amounts, kinds, dates, sets", withNulls},
        {"one row", {{5, 2024, 6, 30, 2, 3.5}}},
        {"all in one set",
         {{9, 2024, 1, 1, 1, 1.0}, {9, 2024, 3, 1, 2, 0.5}, {9, 2024, 3, 9, 1, 2.0}}},
        {"near 9999-12",
         {{2, 9999, 12, 31, 1, 1.5}, {3, 9999, 11, 30, 2, 0.25}, {2, 9998, 12, 1, 1, 4.0}}},
        {"a span of centuries", {{2, 2024, 1, 31, 1, 1.5}, {3, 9999, 12, 31, 2, 0.25}}},
        {"many sets", manySets},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto store = DatedRows(c.Rows);
        const TRowView all{nullptr, store->RowCount()};
        TReserveSeries plain;
        plain.Build(store, all);
        TReserveSeries general;
        general.Build(store, all, [](std::uint32_t) { return true; });
        EXPECT_EQ(Dump(plain), Dump(general));
        EXPECT_EQ(Dump(plain), ExpectedDump(c.Rows));

        // A selection of every third row, as multiple selection keeps rows.
        std::vector<TDatedRow> kept;
        for (std::size_t i = 0; i < c.Rows.size(); i += 3)
            kept.push_back(c.Rows[i]);
        TReserveSeries selected;
        selected.Build(store, all, [](std::uint32_t row) { return row % 3 == 0; });
        TReserveSeries alone;
        alone.Build(DatedRows(kept), TRowView{nullptr, kept.size()});
        EXPECT_EQ(Dump(selected), Dump(alone));
        EXPECT_EQ(Dump(selected), ExpectedDump(kept));
    }
}

// Rows straight into a store: Null stands for a missing value.
struct TSeriesRow {
    Variant Book;
    const char* Date; // "yyyy-mm-dd"; nullptr: Null
    Variant Kind;
    Variant Amount;
};

std::shared_ptr<RowStore> SeriesRows(const std::vector<TSeriesRow>& rows) {
    auto store = SeriesStore();
    for (const TSeriesRow& r : rows) {
        Variant date = Null();
        if (r.Date) {
            const QDate d = QDate::fromString(QString::fromLatin1(r.Date), Qt::ISODate);
            date = Variant::FromDate(EncodeDate(d.year(), d.month(), d.day()));
        }
        store->AppendRow({r.Book, date, r.Kind, r.Amount});
    }
    return store;
}

// The series' lines as the test names them: "1" for account set 1, "Null"
// for the rows without one, "其他" and "合计".
QString LineName(const TReserveSeries::TLine& line) {
    switch (line.Kind) {
    case TReserveSeries::TLineKind::Others:
        return QStringLiteral("其他");
    case TReserveSeries::TLineKind::Total:
        return QStringLiteral("合计");
    default:
        return line.HasBook ? QString::number(line.Book) : QStringLiteral("Null");
    }
}

TEST(ReserveSeriesTest, EdgeCasesOfTheRows) {
    const struct {
        const char* Name;
        std::vector<TSeriesRow> Rows;
        std::vector<const char*> Months; // yyyy-mm
        std::vector<std::pair<QString, std::vector<double>>> Lines;
    } cases[] = {
        {"no rows", {}, {}, {}},
        {"only rows that add nothing (Null amount, date, kind; kind 3)",
         {{1, "2024-01-31", 1, Null()},
          {2, nullptr, 1, 5.0},
          {3, "2024-02-10", Null(), 5.0},
          {3, "2024-03-10", 3, 5.0}},
         {},
         {}},
        {"Null rows add nothing, yet their account sets have lines",
         {{1, "2024-01-31", 1, 10.0},
          {1, "2024-02-29", 2, 4.0},
          {2, "2024-02-01", 1, Null()},
          {Null(), "2024-01-05", 2, 1.0},
          {3, "2024-03-01", 3, 100.0}},
         {"2024-01", "2024-02"},
         {{QStringLiteral("1"), {10, 6}},
          {QStringLiteral("Null"), {-1, -1}},
          {QStringLiteral("2"), {0, 0}},
          {QStringLiteral("3"), {0, 0}},
          {QStringLiteral("合计"), {9, 5}}}},
        {"one row",
         {{5, "2024-06-30", 2, 3.5}},
         {"2024-06"},
         {{QStringLiteral("5"), {-3.5}}, {QStringLiteral("合计"), {-3.5}}}},
        {"dates from 0100-01 to 9999-12",
         {{1, "0100-01-01", 1, 1.0}, {2, "5000-06-15", 2, 0.5}, {1, "9999-12-31", 1, 2.0}},
         {"0100-01", "5000-06", "9999-12"},
         {{QStringLiteral("1"), {1, 1, 3}},
          {QStringLiteral("2"), {0, -0.5, -0.5}},
          {QStringLiteral("合计"), {1, 0.5, 2.5}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto store = SeriesRows(c.Rows);
        TReserveSeries series;
        series.Build(store, TRowView{nullptr, store->RowCount()});
        QStringList months;
        for (const int month : series.Months())
            months << TReserveChartView::MonthText(month);
        QStringList expectedMonths;
        for (const char* month : c.Months)
            expectedMonths << QString::fromLatin1(month);
        EXPECT_EQ(months, expectedMonths);
        ASSERT_EQ(series.Lines().size(), c.Lines.size());
        for (std::size_t i = 0; i < c.Lines.size(); ++i) {
            EXPECT_EQ(LineName(series.Lines()[i]), c.Lines[i].first) << i;
            EXPECT_EQ(series.Lines()[i].Values, c.Lines[i].second) << i;
        }

        // The chart page of that series: "无数据", or a line per series line
        // and a labelled tick on a month of the rows.
        TReserveChartView view(nullptr);
        view.resize(600, 400);
        view.SetSeries(series, {});
        EXPECT_EQ(view.ShowsNoData(), c.Months.empty());
        EXPECT_EQ(view.Chart()->series().size(), static_cast<qsizetype>(c.Lines.size()));
        if (!c.Months.empty()) {
            ASSERT_NE(view.MonthAxis(), nullptr);
            const QStringList labels = view.MonthAxis()->categoriesLabels();
            EXPECT_FALSE(labels.isEmpty());
            for (const QString& label : labels)
                EXPECT_TRUE(expectedMonths.contains(label)) << label.toStdString();
        }
    }
}

// Twelve account sets over four months: set b accrues b * 100 + m in
// month m and writes back b in months 2 and 4; set 12 also one row in
// 9999-12. The sums the chart must show, worked out here.
QList<TLedgerTestRow> SampleRows() {
    QList<TLedgerTestRow> rows;
    for (int b = 1; b <= 12; ++b)
        for (int m = 1; m <= 4; ++m) {
            TLedgerTestRow row;
            row.Book = b;
            row.Date = QDate(2024, m, 10).toString(Qt::ISODate);
            row.Kind = 1;
            row.Amount = b * 100 + m;
            rows << row;
            if (m % 2 == 0) {
                row.Kind = 2;
                row.Amount = b;
                rows << row;
            }
        }
    TLedgerTestRow late;
    late.Book = 12;
    late.Date = QStringLiteral("9999-12-31");
    late.Amount = 5;
    rows << late;
    return rows;
}

// Cumulative net by account set at each month (as TReserveSeries months).
QMap<int, QMap<int, double>> Expected(const QList<TLedgerTestRow>& rows) {
    QMap<int, QMap<int, double>> delta;
    QList<int> months;
    for (const TLedgerTestRow& r : rows) {
        const QDate d = QDate::fromString(r.Date, Qt::ISODate);
        const int month = d.year() * 12 + d.month() - 1;
        delta[r.Book][month] += r.Kind == 1 ? r.Amount : -r.Amount;
        if (!months.contains(month))
            months << month;
    }
    std::sort(months.begin(), months.end());
    QMap<int, QMap<int, double>> cumulative;
    for (auto it = delta.begin(); it != delta.end(); ++it) {
        double sum = 0;
        for (int month : months)
            cumulative[it.key()][month] = sum += it.value().value(month);
    }
    return cumulative;
}

// Three account sets over thirty months from 2023-01, each month on the
// 15th: set b accrues b * 1000 + 10 * i in the i-th month and writes back
// b * 100 in every second one.
QList<TLedgerTestRow> MonthlyRows() {
    QList<TLedgerTestRow> rows;
    for (int b = 1; b <= 3; ++b)
        for (int i = 1; i <= 30; ++i) {
            TLedgerTestRow row;
            row.Book = b;
            row.Date = QDate(2023, 1, 15).addMonths(i - 1).toString(Qt::ISODate);
            row.Kind = 1;
            row.Amount = b * 1000 + 10 * i;
            rows << row;
            if (i % 2 == 0) {
                row.Kind = 2;
                row.Amount = b * 100;
                rows << row;
            }
        }
    return rows;
}

// The months of the rows, as yyyy-mm, and as TReserveSeries counts them.
QMap<QString, int> MonthsOf(const QList<TLedgerTestRow>& rows) {
    QMap<QString, int> months;
    for (const TLedgerTestRow& r : rows) {
        const QDate d = QDate::fromString(r.Date, Qt::ISODate);
        months.insert(d.toString(QStringLiteral("yyyy-MM")), d.year() * 12 + d.month() - 1);
    }
    return months;
}

// An amount as the ledger shows it: thousands separators, two decimals.
QString LedgerAmount(double v) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', 2);
}

// Where a point of a line lies in the chart view's viewport.
QPoint ViewportPoint(TReserveChartView* chart, QLineSeries* line, const QPointF& value) {
    const QPointF at = chart->Chart()->mapToPosition(value, line);
    return chart->View()->mapFromScene(chart->Chart()->mapToScene(at));
}

// The shown, non-empty texts of the chart whose centres lie in `area`
// (scene coordinates).
QList<QGraphicsTextItem*> TextsIn(TReserveChartView* chart, const QRectF& area) {
    QList<QGraphicsTextItem*> texts;
    for (QGraphicsItem* item : chart->Chart()->scene()->items(area)) {
        auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        if (text && text->isVisible() && !text->toPlainText().isEmpty() &&
            area.contains(text->sceneBoundingRect().center()))
            texts << text;
    }
    return texts;
}

// The month axis's shown labels: the texts below the plot, left to right,
// but the legend's.
QList<QGraphicsTextItem*> MonthLabels(TReserveChartView* chart) {
    const QRectF plot = chart->Chart()->mapRectToScene(chart->Chart()->plotArea());
    const QRectF below(plot.left() - 1, plot.bottom(), plot.width() + 2,
                       chart->Chart()->scene()->sceneRect().bottom() - plot.bottom());
    QList<QGraphicsTextItem*> labels = TextsIn(chart, below);
    labels.removeIf(
        [chart](QGraphicsTextItem* text) { return chart->Chart()->legend()->isAncestorOf(text); });
    std::sort(labels.begin(), labels.end(), [](QGraphicsTextItem* a, QGraphicsTextItem* b) {
        return a->sceneBoundingRect().center().x() < b->sceneBoundingRect().center().x();
    });
    return labels;
}

// Moves the mouse over `widget` to `at` without a button, as the window
// system reports it: to the widget's window, which passes it on.
void MoveMouse(QWidget* widget, const QPoint& at) {
    QWindow* window = widget->window()->windowHandle();
    QTest::mouseMove(window, window->mapFromGlobal(widget->mapToGlobal(at)));
}

// The legend's entry of a line: its text.
QGraphicsTextItem* LegendLabel(TReserveChartView* chart, const QString& name) {
    for (QGraphicsTextItem* text : TextsIn(chart, chart->Chart()->legend()->sceneBoundingRect()))
        if (text->toPlainText() == name)
            return text;
    return nullptr;
}

class ReserveChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        THostServices services;
        services.BusinessService = FService.AsService();
        for (int b = 1; b <= 12; ++b)
            services.AccountBooks.append({b, QStringLiteral("信托%1号").arg(b), 3});
        services.LibraryDir = QStringLiteral(LW_RUNTIME_DIR);
        RegisterHostServices(services);
        TNumberFormat separators;
        SetNumberFormat(separators);
        FService.Rows = SampleRows();
        FWindow = Create<TlwFxjjthbtzForm>(nullptr);
        FWindow->resize(870, 500);
    }
    void TearDown() override {
        if (FWindow)
            FWindow->Free();
        ResetNumberFormat();
        ClearHostServices();
    }

    // The summary window over the shown ledger, its chart page clicked.
    TlwReserveSummaryForm* OpenChart() {
        FWindow->cb_ztbh->SelectBooks(QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"));
        FWindow->Show();
        auto* node = dynamic_cast<TYwlbNode*>(FWindow->tvYwlb->Selected());
        auto* frame = node ? dynamic_cast<TlwFxjjthbtzFrm*>(node->FFrame.data()) : nullptr;
        if (!frame)
            return nullptr;
        // The rows the test set last.
        frame->RefreshList();
        frame->acSummary->Execute();
        TlwReserveSummaryForm* summary = FWindow->SummaryForm();
        if (!summary || !QTest::qWaitForWindowExposed(summary))
            return nullptr;
        QTabBar* tabs = summary->Pages->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        return summary;
    }
    // The chart page once it shows lines laid out on a plot.
    static bool ChartReady(TReserveChartView* chart) {
        return !chart->ShowsNoData() && chart->isVisible() &&
               chart->Chart()->plotArea().width() > 0 && chart->MonthAxis() &&
               !MonthLabels(chart).isEmpty();
    }

    TLedgerTestService FService;
    TlwFxjjthbtzForm* FWindow = nullptr;
};

TEST_F(ReserveChartTest, LinesShowTheCumulativeNetAtEachMonthEnd) {
    TlwReserveSummaryForm* summary = OpenChart();
    ASSERT_NE(summary, nullptr);
    TReserveChartView* chart = summary->Chart;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->ShowsNoData(); }, 5000));

    const QMap<int, QMap<int, double>> expected = Expected(FService.Rows);
    // Lines are named as the account-set column shows the set.
    TColumnEh* books = summary->SummaryFrm->ColumnByField(QStringLiteral("l_ztbh"), false);
    auto name = [books](int book) {
        const int at = books->KeyList()->IndexOf(QString::number(book));
        return at >= 0 ? books->PickList()->Strings(at) : QString::number(book);
    };
    ASSERT_EQ(name(3), QStringLiteral("3_A")) << "the dictionary names set 3";
    // Ten sets of their own (the largest |net|: 12 down to 3), then 其他
    // (sets 1 and 2) and 合计.
    const QList<QAbstractSeries*> lines = chart->Chart()->series();
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0]->name(), name(12));
    EXPECT_EQ(lines[9]->name(), name(3));
    EXPECT_EQ(lines[10]->name(), QStringLiteral("其他"));
    EXPECT_EQ(lines[11]->name(), QStringLiteral("合计"));

    const QList<int> months = expected[1].keys();
    ASSERT_EQ(months.size(), 5);
    auto valueAt = [&](const QString& name, int i) {
        QLineSeries* line = chart->Line(name);
        return line && i < line->count() ? line->at(i).y() : NAN;
    };
    for (int i : {0, 1, 3, 4}) {
        SCOPED_TRACE(months[i]);
        EXPECT_DOUBLE_EQ(valueAt(name(12), i), expected[12][months[i]]);
        EXPECT_DOUBLE_EQ(valueAt(name(5), i), expected[5][months[i]]);
        EXPECT_DOUBLE_EQ(valueAt(QStringLiteral("其他"), i),
                         expected[1][months[i]] + expected[2][months[i]]);
        double all = 0;
        for (int b = 1; b <= 12; ++b)
            all += expected[b][months[i]];
        EXPECT_DOUBLE_EQ(valueAt(QStringLiteral("合计"), i), all);
    }
    // The points lie at the month ends (x counts months), the last in 9999-12.
    QLineSeries* total = chart->Line(QStringLiteral("合计"));
    EXPECT_EQ(total->at(1).x(), 2024 * 12 + 1);
    EXPECT_EQ(total->at(4).x(), 9999 * 12 + 11);

    // A click on a legend entry hides its line and dims the entry; a second
    // shows it again.
    // (Laid out at the window's size: a chart not yet grown cuts every name.)
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ChartReady(chart) && LegendLabel(chart, QStringLiteral("合计")); }, 5000))
        << "the legend shows 合计 whole";
    QLegendMarker* marker = chart->Chart()->legend()->markers(total).value(0);
    ASSERT_NE(marker, nullptr);
    QGraphicsTextItem* entry = LegendLabel(chart, QStringLiteral("合计"));
    ASSERT_NE(entry, nullptr);
    QWidget* viewport = chart->View()->viewport();
    const QPoint at = chart->View()->mapFromScene(entry->sceneBoundingRect().center());
    ASSERT_TRUE(viewport->rect().contains(at));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !total->isVisible(); }, 2000));
    EXPECT_TRUE(marker->isVisible());
    EXPECT_LT(entry->defaultTextColor().alphaF(), 0.5) << "the entry's text is dimmed";
    EXPECT_LT(marker->brush().color().alphaF(), 0.5) << "the entry's swatch is dimmed";
    EXPECT_TRUE(chart->Line(name(12))->isVisible()) << "the other lines stay";
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return total->isVisible(); }, 2000));
    EXPECT_EQ(entry->defaultTextColor().alphaF(), 1.0);
    EXPECT_EQ(marker->brush().color().alphaF(), 1.0);

    // The picture: a PNG of the page.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("chart.png"));
    QString error;
    ASSERT_TRUE(chart->SaveImage(file, error)) << error.toStdString();
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.size(), chart->size());
    // A file that cannot be written leaves a message and nothing else.
    EXPECT_FALSE(chart->SaveImage(dir.filePath(QStringLiteral("missing/chart.png")), error));
    EXPECT_FALSE(error.isEmpty());
}

// The month axis: its ticks sit on month ends of the rows, each labelled
// with its month, whole (Qt Charts cuts a label wider than its share of the
// axis: "202..."), not overlapping, and as many as fit: over rows in every
// month, a gap between two labels leaves no room for another.
TEST_F(ReserveChartTest, MonthTicksSitOnMonthEndsOfTheRowsAtEveryWidth) {
    TLedgerTestRow one;
    one.Book = 4;
    one.Date = QStringLiteral("2024-06-30");
    one.Amount = 7;
    const struct {
        const char* Name;
        QList<TLedgerTestRow> Rows;
        bool EveryMonth;
    } cases[] = {{"thirty months", MonthlyRows(), true},
                 {"four months and 9999-12", SampleRows(), false},
                 {"one row", {one}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FService.Rows = c.Rows;
        if (TlwReserveSummaryForm* old = FWindow->SummaryForm())
            old->Free();
        TlwReserveSummaryForm* summary = OpenChart();
        ASSERT_NE(summary, nullptr);
        TReserveChartView* chart = summary->Chart;
        const QMap<QString, int> months = MonthsOf(c.Rows);
        for (const int width : {360, 600, 900, 1400}) {
            SCOPED_TRACE(width);
            summary->resize(width, 440);
            // Laid out at the new width, the labels drawn for the ticks chosen.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return ChartReady(chart) &&
                           chart->Chart()->size().width() == chart->View()->viewport()->width() &&
                           MonthLabels(chart).size() == chart->MonthAxis()->count();
                },
                5000));
            QCoreApplication::sendPostedEvents();
            QCategoryAxis* axis = chart->MonthAxis();
            ASSERT_NE(axis, nullptr);

            // Each tick: a month end of the rows, labelled with that month.
            const QStringList categories = axis->categoriesLabels();
            ASSERT_FALSE(categories.isEmpty());
            EXPECT_EQ(axis->startValue(), axis->endValue(categories.first()))
                << "no tick before the first labelled one";
            for (const QString& label : categories) {
                ASSERT_TRUE(months.contains(label)) << label.toStdString();
                EXPECT_EQ(axis->endValue(label), months.value(label)) << label.toStdString();
            }

            // What is drawn: those labels, whole, each centred on its tick.
            const QList<QGraphicsTextItem*> shown = MonthLabels(chart);
            ASSERT_EQ(shown.size(), categories.size());
            QLineSeries* total = chart->Line(TReserveChartView::TotalName());
            ASSERT_NE(total, nullptr);
            const double monthWidth = chart->Chart()->mapToPosition(QPointF(1, 0), total).x() -
                                      chart->Chart()->mapToPosition(QPointF(0, 0), total).x();
            double widest = 0;
            for (qsizetype i = 0; i < shown.size(); ++i) {
                const QString text = shown[i]->toPlainText();
                SCOPED_TRACE(text.toStdString());
                ASSERT_TRUE(months.contains(text)) << "a whole month of the rows";
                const QRectF r = shown[i]->sceneBoundingRect();
                const double tick = chart->Chart()
                                        ->mapToScene(chart->Chart()->mapToPosition(
                                            QPointF(months.value(text), 0), total))
                                        .x();
                EXPECT_NEAR(r.center().x(), tick, 2.0);
                const double textWidth = QFontMetricsF(axis->labelsFont()).horizontalAdvance(text);
                widest = std::max(widest, textWidth);
                EXPECT_GE(r.width(), textWidth) << "not cut";
                if (i > 0) {
                    const QRectF before = shown[i - 1]->sceneBoundingRect();
                    EXPECT_LE(before.right(), r.left()) << "labels do not overlap";
                    if (c.EveryMonth) {
                        EXPECT_LT(r.center().x() - before.center().x(), 3 * widest + monthWidth)
                            << "room for another label was left";
                    }
                }
            }
            if (c.EveryMonth && months.size() > 1 &&
                chart->Chart()->plotArea().width() > 6 * widest) {
                EXPECT_GE(shown.size(), 3);
            }
        }
    }
}

// The tool tip under the mouse names the line, the month and the line's
// value there as the ledger shows amounts; it goes when the mouse leaves.
TEST_F(ReserveChartTest, ToolTipNamesTheLineTheMonthAndTheValue) {
    FService.Rows = MonthlyRows();
    TlwReserveSummaryForm* summary = OpenChart();
    ASSERT_NE(summary, nullptr);
    summary->resize(1000, 600);
    TReserveChartView* chart = summary->Chart;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChartReady(chart) && chart->width() > 900; }, 5000));
    const QMap<int, QMap<int, double>> expected = Expected(FService.Rows);
    const QList<int> months = expected[1].keys();
    ASSERT_EQ(months.size(), 30);

    // Account set 1's net as the summary's table shows it.
    TDataSet* table = summary->SummaryFrm->DBGridEh1->DataSet();
    ASSERT_TRUE(table->Locate(QStringLiteral("l_ztbh"), Variant(1), 0));
    const QString net =
        summary->SummaryFrm->ColumnByField(QStringLiteral("en_je"), false)->DisplayText();
    TColumnEh* books = summary->SummaryFrm->ColumnByField(QStringLiteral("l_ztbh"), false);
    const QString one = books->DisplayText();

    double total5 = 0;
    for (int b = 1; b <= 3; ++b)
        total5 += expected[b][months[5]];
    const struct {
        QString Line;
        int At;
        QString Text;
    } cases[] = {
        {QStringLiteral("合计"), 5, QStringLiteral("合计\n2023-06: ") + LedgerAmount(total5)},
        {one, 29, one + QStringLiteral("\n2025-06: ") + net},
    };
    ASSERT_EQ(LedgerAmount(total5), QStringLiteral("34,830.00"));
    QWidget* viewport = chart->View()->viewport();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        QLineSeries* line = chart->Line(c.Line);
        ASSERT_NE(line, nullptr);
        // Away from every line first, then onto the point.
        MoveMouse(viewport, QPoint(2, 2));
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint at = ViewportPoint(chart, line, line->at(c.At));
        ASSERT_TRUE(viewport->rect().contains(at));
        MoveMouse(viewport, at);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QToolTip::isVisible() && QToolTip::text() == c.Text; }, 3000))
            << QToolTip::text().toStdString();
        // The mouse rests: Qt sends the view's help event, which must not
        // take the tip away (its scene hides a tip over items without one,
        // after a fade of 300 ms).
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        EXPECT_FALSE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 1000))
            << "the help event hid the tip";
        EXPECT_EQ(QToolTip::text(), c.Text);
    }
    MoveMouse(viewport, QPoint(2, 2));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

// The chart follows the ledger: a change of the kind made with the keyboard
// in the ledger window runs a new query, and the page shown draws its rows.
TEST_F(ReserveChartTest, FollowsAChangeOfTheKind) {
    FService.ByKind = true;
    FService.Rows = MonthlyRows();
    TlwReserveSummaryForm* summary = OpenChart();
    ASSERT_NE(summary, nullptr);
    TReserveChartView* chart = summary->Chart;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChartReady(chart); }, 5000));
    // The sums of either kind over all rows.
    double accrued = 0;
    double writtenBack = 0;
    for (const TLedgerTestRow& r : FService.Rows)
        (r.Kind == 1 ? accrued : writtenBack) += r.Amount;
    auto last = [chart] {
        QLineSeries* total = chart->Line(TReserveChartView::TotalName());
        return total && total->count() > 0 ? total->at(total->count() - 1).y() : NAN;
    };
    EXPECT_DOUBLE_EQ(last(), accrued - writtenBack);

    FWindow->activateWindow();
    FWindow->cbbLX->setFocus();
    const struct {
        const char* Kind;
        double Total;
    } steps[] = {{"计提", accrued}, {"回补", -writtenBack}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Kind);
        const int queries = FService.QueryCount;
        QTest::keyClick(FWindow->cbbLX, Qt::Key_Down);
        ASSERT_EQ(FWindow->cbbLX->currentText(), QString::fromUtf8(step.Kind));
        ASSERT_TRUE(QTest::qWaitFor([&] { return FService.QueryCount == queries + 1; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return last() == step.Total; }, 5000)) << last();
        EXPECT_EQ(summary->Pages->currentWidget(), chart->parentWidget());
    }
}

// 保存图片… asks for the file in the save dialog and writes the page there
// as a PNG of its size.
TEST_F(ReserveChartTest, SavePictureWritesThePngTheDialogNames) {
    TlwReserveSummaryForm* summary = OpenChart();
    ASSERT_NE(summary, nullptr);
    TReserveChartView* chart = summary->Chart;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChartReady(chart); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary->btnSaveChart->isEnabled(); }, 5000));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString proposed;
    ModalDialogWatcher watcher([&](QWidget* dialog) {
        auto* fd = qobject_cast<QFileDialog*>(dialog);
        if (!fd)
            return;
        auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return;
        proposed = edit->text();
        fd->setDirectory(dir.path());
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("picture"));
        if (edit->completer() && edit->completer()->popup()->isVisible())
            edit->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(summary->btnSaveChart, Qt::LeftButton);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].title, QStringLiteral("保存图片"));
    EXPECT_EQ(proposed, QStringLiteral("风险金按账套汇总.png"));
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(file); }, 5000));
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.size(), chart->size());
}

// What a chart's layout is at one size: where the legend stands, the plot,
// the legend's rectangle and the month labels shown.
struct TChartLayout {
    Qt::Alignment Place;
    QRectF Plot, Legend;
    QStringList Months;
    bool operator==(const TChartLayout&) const = default;
};

TChartLayout LayoutOf(TReserveChartView* chart) {
    QStringList months;
    for (QGraphicsTextItem* text : MonthLabels(chart))
        months << text->toPlainText();
    return {chart->LegendPlace(), chart->Chart()->plotArea(),
            chart->Chart()->legend()->sceneBoundingRect(), months};
}

// The legend stands right of the plot while the plot keeps its share of the
// width, and goes below it in a narrower window, its names whole where the
// width holds them; each size settles at once (the event loop goes idle),
// and a size gives the same layout however the window got there. At 96 and
// 144 dots per inch, the widths scaled alike; each entry is clicked once.
TEST_F(ReserveChartTest, LegendGoesBelowThePlotInANarrowWindowAndBackBesideIt) {
    FService.Books.clear();
    for (int b = 1; b <= 12; ++b)
        FService.Books.append(
            {QString::number(b), QStringLiteral("汇鑫永泰%1号财产权信托").arg(b)});
    FService.Rows = MonthlyRows();
    for (int b = 4; b <= 12; ++b)
        for (TLedgerTestRow row : MonthlyRows().mid(0, 45)) {
            row.Book = b;
            FService.Rows << row;
        }
    const struct {
        int Width;
        Qt::Alignment Place;
        bool Whole; // every name shows whole
    } cases[] = {{420, Qt::AlignBottom, false},
                 {640, Qt::AlignBottom, true},
                 {900, Qt::AlignRight, true},
                 {1400, Qt::AlignRight, true}};
    for (const int ppi : {96, 144}) {
        SCOPED_TRACE(ppi);
        Screen->SetPixelsPerInch(ppi);
        struct TRestore {
            ~TRestore() { Screen->SetPixelsPerInch(96); }
        } restore;
        if (TlwReserveSummaryForm* old = FWindow->SummaryForm())
            old->Free();
        TlwReserveSummaryForm* summary = OpenChart();
        ASSERT_NE(summary, nullptr);
        TReserveChartView* chart = summary->Chart;
        ASSERT_TRUE(QTest::qWaitFor([&] { return ChartReady(chart); }, 5000));
        ASSERT_EQ(chart->Chart()->series().size(), 12);
        LayoutActivity activity(summary);
        const int height = 500 * ppi / 96;
        // Resizes the shown window as a person does, and waits for it to settle.
        auto resize = [&](int width) {
            summary->resize(width * ppi / 96, height);
            return activity.Settle() && summary->width() == width * ppi / 96 &&
                   chart->Chart()->size() == QSizeF(chart->View()->viewport()->size());
        };

        std::map<int, TChartLayout> seen;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Width);
            ASSERT_TRUE(resize(c.Width)) << "the layout does not settle";
            EXPECT_EQ(chart->LegendPlace(), c.Place);
            const QRectF plot = chart->Chart()->mapRectToScene(chart->Chart()->plotArea());
            const QRectF legend = chart->Chart()->legend()->sceneBoundingRect();
            const QRectF whole = chart->Chart()->sceneBoundingRect();
            EXPECT_GE(plot.width(), 0.55 * whole.width()) << "the plot keeps its share";
            EXPECT_GE(plot.height(), 0.3 * whole.height());
            EXPECT_TRUE(whole.contains(legend));
            const QList<QGraphicsTextItem*> months = MonthLabels(chart);
            ASSERT_FALSE(months.isEmpty());
            if (c.Place == Qt::AlignRight) {
                EXPECT_GE(legend.left(), plot.right());
            } else {
                EXPECT_GE(legend.top(), months.first()->sceneBoundingRect().bottom())
                    << "below the month labels";
            }
            // Every line's entry, within the legend, apart from the others;
            // its name whole when the width holds it.
            const QFontMetricsF metrics(chart->Chart()->legend()->font());
            QList<QRectF> entries;
            for (QAbstractSeries* line : chart->Chart()->series()) {
                SCOPED_TRACE(line->name().toStdString());
                QLegendMarker* marker = chart->Chart()->legend()->markers(line).value(0);
                ASSERT_NE(marker, nullptr);
                QGraphicsTextItem* entry = nullptr;
                for (QGraphicsTextItem* text : TextsIn(chart, legend))
                    if (text->toPlainText() == marker->label())
                        entry = text;
                ASSERT_NE(entry, nullptr) << marker->label().toStdString();
                const QRectF r = entry->sceneBoundingRect();
                EXPECT_TRUE(legend.contains(r));
                for (const QRectF& other : entries)
                    EXPECT_FALSE(other.intersects(r.adjusted(1, 1, -1, -1)));
                entries << r;
                if (c.Whole) {
                    EXPECT_EQ(entry->toPlainText(), line->name()) << "not cut";
                    EXPECT_GE(r.width(), metrics.horizontalAdvance(line->name()));
                }
            }
            seen[c.Width] = LayoutOf(chart);

            // The entry of 合计 hides and shows its line.
            QLineSeries* total = chart->Line(TReserveChartView::TotalName());
            ASSERT_NE(total, nullptr);
            QGraphicsTextItem* label = LegendLabel(chart, TReserveChartView::TotalName());
            ASSERT_NE(label, nullptr);
            QWidget* viewport = chart->View()->viewport();
            const QPoint at = chart->View()->mapFromScene(label->sceneBoundingRect().center());
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !total->isVisible(); }, 2000));
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            ASSERT_TRUE(QTest::qWaitFor([&] { return total->isVisible(); }, 2000));
        }

        // Back and forth: a size gets the layout it had.
        for (const int width : {1400, 420, 900, 640, 1400, 640, 420}) {
            SCOPED_TRACE(width);
            ASSERT_TRUE(resize(width)) << "the layout does not settle";
            EXPECT_TRUE(LayoutOf(chart) == seen[width]);
        }

        // Width by width across the switch, up and then down: the legend
        // moves once each way, at the same width, and every size settles.
        std::map<int, Qt::Alignment> up;
        int moves = 0;
        for (int width = 600; width <= 1000; width += 2) {
            ASSERT_TRUE(resize(width)) << width << ": the layout does not settle";
            up[width] = chart->LegendPlace();
            if (width > 600 && up[width] != up[width - 2])
                ++moves;
        }
        EXPECT_EQ(moves, 1);
        EXPECT_EQ(up[600], Qt::AlignBottom);
        for (int width = 1000; width >= 600; width -= 2) {
            ASSERT_TRUE(resize(width)) << width << ": the layout does not settle";
            EXPECT_EQ(chart->LegendPlace(), up[width]) << width;
        }
    }
}

TEST_F(ReserveChartTest, NoRowsShowNoData) {
    FService.Rows.clear();
    TlwReserveSummaryForm* summary = OpenChart();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->Chart->ShowsNoData());
    EXPECT_TRUE(summary->Chart->Chart()->series().isEmpty());
}

} // namespace
