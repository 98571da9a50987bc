// Export of the ledger grid to .xlsx at 10^6 rows, the path the export
// command takes (the grid's report table, GridReportTable, written by the
// report library's workbook writer, as ReportToExcel does), within 1.3 times
// libxlsxwriter alone (constant memory, its scratch files in the target's
// folder) writing the same cells: the title, the column titles, widths,
// frozen panes, autofilter and print settings, then per row the
// account set's name (a plain array by key, over the ledger's realistic
// dictionary of account sets), the date as a serial with "yyyy-mm-dd", the
// kind's name and the amount with the grid's display format, then the
// ledger's three footer rows (the row count, the kind totals' names and the
// totals, summed by a plain loop). With LW_BENCH_EXPORT_DIR set, both
// workbooks are kept there: their sheets and styles are byte for byte the
// same but for the columns' widths, which the export measures from the texts
// (the reference keeps the grid's).
// Both are measured in the same run; the program prints the ratio and exits
// non-zero when it is over the limit.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <xlsxwriter.h>

#include "BenchList.h"
#include "BenchSupport.h"
#include "data/ExcelNumberFormat.h"
#include "grid/DBGridEhFooter.h"
#include "ledger/lwFxjjthbtzFrm.h"
#include "runtime/lwReport/GridReportTable.h"
#include "runtime/lwReport/WorkbookWriter.h"

namespace {

using namespace lwbench;

constexpr double kLimit = 1.3;
constexpr int kRows = 1000000;
const char* const kTitle = "风险金计提回补台账";

double Amount(int i) {
    return static_cast<double>((i * 7919LL) % kRows) * 0.37 + 0.005 * (i % 3);
}

TBenchList* gList = nullptr;
int gBooks = 0;

TBenchList& List() {
    if (!gList) {
        gBooks = RealisticAccountSets(kRows);
        gList = new TBenchList(LedgerListStore(kRows, Amount, false, gBooks), gBooks);
        gList->resize(900, 600);
        // The ledger's footer rows, as the ledger frame declares them.
        TlwFxjjthbtzFrm::DeclareTotals(*gList);
        gList->RefreshList();
    }
    return *gList;
}

// The workbooks go to a temporary folder, or to LW_BENCH_EXPORT_DIR when set
// (kept there, so that the two can be compared cell by cell).
QString Target(const char* name) {
    static QTemporaryDir dir;
    const QByteArray kept = qgetenv("LW_BENCH_EXPORT_DIR");
    return kept.isEmpty() ? dir.filePath(QLatin1String(name))
                          : QString::fromLocal8Bit(kept) + u'/' + QLatin1String(name);
}

// The same workbook with libxlsxwriter alone, from the rows themselves.
bool WriteDirect(const QString& file) {
    TBenchList& list = List();
    const RowStore& rows = list.ADODataSet1->Recordset()->Rows();
    const TColumnData& ztbh = rows.Column(rows.IndexOf(QStringLiteral("L_ZTBH")));
    const TColumnData& rq = rows.Column(rows.IndexOf(QStringLiteral("D_RQ")));
    const TColumnData& tzlb = rows.Column(rows.IndexOf(QStringLiteral("L_TZLB")));
    const TColumnData& je = rows.Column(rows.IndexOf(QStringLiteral("EN_JE")));
    // The names by key, made once, as plain UTF-8 texts.
    std::vector<std::string> books(static_cast<std::size_t>(gBooks) + 1);
    for (int n = 1; n <= gBooks; ++n)
        books[static_cast<std::size_t>(n)] = AccountSetName(n).toStdString();
    const std::string kinds[] = {"", "计提", "回补"};

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    options.tmpdir = folder.data();
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    if (!wb)
        return false;
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    // The grid aligns the integer key columns (shown by name) right and the
    // date left.
    lxw_format* text = workbook_add_format(wb);
    format_set_align(text, LXW_ALIGN_RIGHT);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    format_set_align(date, LXW_ALIGN_LEFT);
    lxw_format* money = workbook_add_format(wb);
    const QByteArray moneyFormat = ExcelNumberFormat(QStringLiteral("#,##0.00")).toUtf8();
    format_set_num_format(money, moneyFormat.constData());
    format_set_align(money, LXW_ALIGN_RIGHT);

    lxw_worksheet* ws = workbook_add_worksheet(wb, kTitle);
    const int widths[] = {120, 80, 60, 90};
    const char* titles[] = {"账套", "日期", "类型", "金额"};
    for (int c = 0; c < 4; ++c)
        worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    const std::size_t n = rows.RowCount();
    worksheet_set_landscape(ws);
    worksheet_set_paper(ws, 9);
    worksheet_fit_to_pages(ws, 1, 0);
    worksheet_repeat_rows(ws, 0, 1);
    worksheet_freeze_panes(ws, 2, 0);
    worksheet_autofilter(ws, 1, 0, lxw_row_t(1 + n), 3);
    worksheet_merge_range(ws, 0, 0, 0, 3, kTitle, title);
    for (int c = 0; c < 4; ++c)
        worksheet_write_string(ws, 1, lxw_col_t(c), titles[c], header);
    // The totals exact, in ten-thousandths (the amounts have at most four
    // decimals), as the footer sums them.
    long long sums[3] = {0, 0, 0};
    for (std::size_t r = 0; r < n; ++r) {
        const auto row = static_cast<lxw_row_t>(2 + r);
        const auto i = static_cast<std::uint32_t>(r);
        worksheet_write_string(ws, row, 0, books[static_cast<std::size_t>(ztbh.Int(i))].c_str(),
                               text);
        worksheet_write_number(ws, row, 1, rq.Real(i), date);
        const auto k = static_cast<std::size_t>(tzlb.Int(i));
        worksheet_write_string(ws, row, 2, kinds[k].c_str(), text);
        const double amount = je.Real(i);
        worksheet_write_number(ws, row, 3, amount, money);
        sums[k] += std::llround(amount * 10000);
    }
    // "'共 ',0' 行'": a "," anywhere in a display format groups thousands.
    std::string digits = std::to_string(n), grouped;
    for (std::size_t d = 0; d < digits.size(); ++d) {
        if (d > 0 && (digits.size() - d) % 3 == 0)
            grouped += ',';
        grouped += digits[d];
    }
    const std::string count = "共 " + grouped + " 行";
    const char* labels[] = {"计提合计", "回补合计", "净额"};
    const double totals[] = {static_cast<double>(sums[1]) / 10000,
                             static_cast<double>(sums[2]) / 10000,
                             static_cast<double>(sums[1] - sums[2]) / 10000};
    for (int f = 0; f < 3; ++f) {
        const auto row = static_cast<lxw_row_t>(2 + n + static_cast<std::size_t>(f));
        if (f == 0)
            worksheet_write_string(ws, row, 0, count.c_str(), text);
        worksheet_write_string(ws, row, 2, labels[f], text);
        worksheet_write_number(ws, row, 3, totals[f], money);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

void BM_XlsxDirect(benchmark::State& state) {
    List();
    const QString file = Target("direct.xlsx");
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = WriteDirect(file);
        SetIterationTime(state, start);
        if (!ok)
            state.SkipWithError("libxlsxwriter failed");
    }
}

// What ReportToExcel does with the grid: its report table, titled, written.
void BM_XlsxExport(benchmark::State& state) {
    TBenchList& list = List();
    const QString file = Target("export.xlsx");
    for (auto _ : state) {
        const auto start = Clock::now();
        QString error;
        lwreport::GridReportTable table(*list.DBGridEh1);
        table.SetTitle(QString::fromUtf8(kTitle));
        const bool ok = lwreport::WriteWorkbook(table, file, error);
        SetIterationTime(state, start);
        if (!ok)
            state.SkipWithError(error.toStdString().c_str());
        else if (table.RowCount() != kRows + 3)
            state.SkipWithError("the table does not hold the rows and footers");
    }
}

BENCHMARK(BM_XlsxDirect)->Apply(ManualFastest<3, 1>);
BENCHMARK(BM_XlsxExport)->Apply(ManualFastest<3, 1>);

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    FreeAndNil(gList);
    std::vector<TRatioCheck> checks;
    AddRatio(checks, reporter, "export of the ledger grid to .xlsx / libxlsxwriter, 10^6 rows",
             "BM_XlsxExport", "BM_XlsxDirect", kLimit);
    const int over = PrintChecks(checks);
    if (reporter.Errors)
        std::printf("a run failed\n");
    return over == 0 && !reporter.Errors ? 0 : 1;
}
