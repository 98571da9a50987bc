// The chart of the cumulative net reserve: month arithmetic up to 9999-12,
// the lines of the series (ten account sets of their own, "其他", "合计")
// against sums the test works out, and the chart page of the summary window
// reached by a click on its tab: its lines' values at the month ends, the
// legend's hide and show, "无数据" without rows, and the picture file.
#include <gtest/gtest.h>

#include <QChart>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QImageReader>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMap>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "LedgerTestService.h"
#include "grid/DBGridEh.h"
#include "ledger/ReserveSeries.h"
#include "ledger/ReserveSummaryFrm.h"
#include "lwfalib/lwComboBook.h"
#include "module/ReserveChartView.h"
#include "module/lwFxjjthbtzForm.h"
#include "module/lwReserveSummaryForm.h"
#include "rtl/DateUtils.h"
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
struct TSeriesRow {
    Variant Book;
    int Year, Month, Day;
    Variant Kind;
    Variant Amount;
};

std::shared_ptr<RowStore> SeriesRows(const std::vector<TSeriesRow>& rows) {
    auto store = std::make_shared<RowStore>();
    const std::pair<const char*, DataTypeEnum> columns[] = {
        {"l_ztbh", adInteger}, {"d_rq", adDate}, {"l_tzlb", adInteger}, {"en_je", adDouble}};
    for (const auto& [name, type] : columns) {
        TColumnInfo info;
        info.Name = info.XmlName = QString::fromLatin1(name);
        info.Type = type;
        store->AddColumn(info);
    }
    for (const TSeriesRow& r : rows)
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
std::string ExpectedDump(const std::vector<TSeriesRow>& rows) {
    std::map<std::pair<bool, std::int64_t>, std::map<int, double>> nets;
    std::set<int> months;
    for (const TSeriesRow& r : rows) {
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
    std::vector<TSeriesRow> twelve;
    for (int i = 0; i < 480; ++i)
        twelve.push_back({1 + i % 12, 2024, 1 + i % 7, 1 + i % 28, 1 + i / 12 % 2,
                          0.25 * (i % 12 + 1) * (i % 5 + 1)});
    std::vector<TSeriesRow> withNulls = twelve;
    for (std::size_t i = 0; i < withNulls.size(); i += 7)
        withNulls[i].Amount = Null();
    withNulls[3].Book = Null();
    withNulls[5].Kind = Null();
    withNulls[8].Kind = 3;
    withNulls[9].Year = 0;
    // 901 sets over 1,200 months: past the grid's bound, the hash map.
    std::vector<TSeriesRow> manySets;
    for (int b = 0; b < 900; ++b)
        manySets.push_back({b, 1900 + b % 100, 1 + b % 12, 1, 1 + b % 2, 0.5 * (b % 40)});
    manySets.push_back({7, 1999, 12, 31, 1, 3.0});
    const struct {
        const char* Name;
        std::vector<TSeriesRow> Rows;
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
        const auto store = SeriesRows(c.Rows);
        const TRowView all{nullptr, store->RowCount()};
        TReserveSeries plain;
        plain.Build(store, all);
        TReserveSeries general;
        general.Build(store, all, [](std::uint32_t) { return true; });
        EXPECT_EQ(Dump(plain), Dump(general));
        EXPECT_EQ(Dump(plain), ExpectedDump(c.Rows));

        // A selection of every third row, as multiple selection keeps rows.
        std::vector<TSeriesRow> kept;
        for (std::size_t i = 0; i < c.Rows.size(); i += 3)
            kept.push_back(c.Rows[i]);
        TReserveSeries selected;
        selected.Build(store, all, [](std::uint32_t row) { return row % 3 == 0; });
        TReserveSeries alone;
        alone.Build(SeriesRows(kept), TRowView{nullptr, kept.size()});
        EXPECT_EQ(Dump(selected), Dump(alone));
        EXPECT_EQ(Dump(selected), ExpectedDump(kept));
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

class ReserveChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        THostServices services;
        services.BusinessService = FService.AsService();
        for (int b = 1; b <= 12; ++b)
            services.AccountBooks.append({b, QStringLiteral("信托%1号").arg(b), 3});
        services.LibraryDir = QStringLiteral(LW_RUNTIME_DIR);
        RegisterHostServices(services);
        FService.Rows = SampleRows();
        FWindow = Create<TlwFxjjthbtzForm>(nullptr);
        FWindow->resize(870, 500);
    }
    void TearDown() override {
        FWindow->Free();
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
        frame->acSummary->Execute();
        TlwReserveSummaryForm* summary = FWindow->SummaryForm();
        if (!summary || !QTest::qWaitForWindowExposed(summary))
            return nullptr;
        QTabBar* tabs = summary->Pages->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        return summary;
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
    // The points lie at the month ends, the last in 9999-12.
    QLineSeries* total = chart->Line(QStringLiteral("合计"));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(total->at(1).x())).date(),
              QDate(2024, 2, 29));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(total->at(4).x())).date(),
              QDate(9999, 12, 31));

    // A click on a legend entry hides its line; a second shows it again.
    QLegendMarker* marker = chart->Chart()->legend()->markers(total).value(0);
    ASSERT_NE(marker, nullptr);
    emit marker->clicked();
    EXPECT_FALSE(total->isVisible());
    EXPECT_TRUE(marker->isVisible());
    emit marker->clicked();
    EXPECT_TRUE(total->isVisible());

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

// Qt Charts cuts a date label wider than its tick's share of the plot
// ("202…"): at every width the ticks leave each "yyyy-mm" whole.
TEST_F(ReserveChartTest, DateLabelsStayWholeAtEveryWidth) {
    TlwReserveSummaryForm* summary = OpenChart();
    ASSERT_NE(summary, nullptr);
    TReserveChartView* chart = summary->Chart;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->ShowsNoData(); }, 5000));
    QDateTimeAxis* dates = nullptr;
    for (QAbstractAxis* axis : chart->Chart()->axes(Qt::Horizontal))
        dates = dates ? dates : qobject_cast<QDateTimeAxis*>(axis);
    ASSERT_NE(dates, nullptr);
    const int label =
        QFontMetrics(dates->labelsFont()).horizontalAdvance(QStringLiteral("0000-00"));
    for (const int width : {360, 600, 900, 1400}) {
        SCOPED_TRACE(width);
        summary->resize(width, 440);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                const double plot = chart->Chart()->plotArea().width();
                return plot > 0 && (dates->tickCount() - 1) * label <= plot;
            },
            5000))
            << dates->tickCount() << " ticks of " << label << " px on "
            << chart->Chart()->plotArea().width() << " px";
        EXPECT_GE(dates->tickCount(), 2);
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
