// The workbook writers on ledger-like rows (eight columns: an int, a date, an
// int and five floats, with the grid's number formats):
//   - .xlsx through the report writer within 1.3 times libxlsxwriter writing
//     the same cells directly, at 10^5 and 10^6 rows;
//   - the .xlsx writer's peak memory independent of the row count: the growth
//     of the peak resident size while writing 10^6 rows at most 1.5 times
//     that of 10^5 rows plus 4 MiB of slack;
//   - .xls at 10^5 rows within 2 times the .xlsx writer at 10^5 rows.
// Everything is measured in the same run; the program prints each ratio
// against its limit and exits non-zero when one is exceeded.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <xlsxwriter.h>

#include "BenchSupport.h"
#include "data/ExcelNumberFormat.h"
#include "runtime/lwReport/XlsWriter.h"
#include "runtime/lwReport/XlsxWriter.h"

namespace {

using namespace lwreport;

constexpr int kSmall = 100000;
constexpr int kLarge = 1000000;
constexpr int kColumns = 8;

const char* const kTitles[kColumns] = {"账套编号", "日期",       "台账类别", "计提前单位净值",
                                       "计提净值", "总持仓份额", "计提比例", "金额"};

QString FloatFormat() {
    return ExcelNumberFormat(QStringLiteral(",##0.00##"));
}

// The value of a cell, made up from the row number (dates as serials).
double Value(qint64 row, int column) {
    switch (column) {
    case 0:
        return double(1 + row % 7);
    case 1:
        return 45000.0 + double(row / 20);
    case 2:
        return double(1 + row % 2);
    default:
        return 1234567.123456 + double(row) * 0.37 + column;
    }
}

class LedgerTable : public ReportTable {
public:
    explicit LedgerTable(qint64 rows) : FRows(rows) {
        SetTitle(QStringLiteral("风险金计提回补台账"));
        for (int c = 0; c < kColumns; ++c) {
            ReportColumn column;
            column.Title = QString::fromUtf8(kTitles[c]);
            column.Kind = c == 1 ? ColumnKind::Date : ColumnKind::Number;
            column.NumberFormat = c == 1             ? QString()
                                  : c == 0 || c == 2 ? QStringLiteral("0")
                                                     : FloatFormat();
            column.Width = c < 3 ? 80 : 110;
            column.Unit = WidthUnit::Pixels;
            AddColumn(column);
        }
    }
    qint64 RowCount() const override { return FRows; }
    void Cell(qint64 row, int column, CellValue& value) override {
        if (column == 1)
            value.SetDate(Value(row, column));
        else
            value.SetNumber(Value(row, column));
    }

private:
    qint64 FRows;
};

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

QString Target(const char* name) {
    return Folder().filePath(QString::fromLatin1(name));
}

// The same workbook with libxlsxwriter alone: formats, title, column titles,
// widths, frozen panes, autofilter and the cells.
bool WriteDirect(qint64 rows, const QString& file) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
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
    lxw_format* formats[kColumns];
    const QByteArray floats = FloatFormat().toUtf8();
    for (int c = 0; c < kColumns; ++c) {
        formats[c] = workbook_add_format(wb);
        format_set_num_format(formats[c], c == 1             ? "yyyy-mm-dd"
                                          : c == 0 || c == 2 ? "0"
                                                             : floats.constData());
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, "风险金计提回补台账");
    for (int c = 0; c < kColumns; ++c)
        worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), c < 3 ? 80 : 110, nullptr);
    worksheet_freeze_panes(ws, 2, 0);
    worksheet_autofilter(ws, 1, 0, lxw_row_t(1 + rows), kColumns - 1);
    worksheet_merge_range(ws, 0, 0, 0, kColumns - 1, "风险金计提回补台账", title);
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(ws, 1, lxw_col_t(c), kTitles[c], header);
    for (qint64 r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_number(ws, lxw_row_t(2 + r), lxw_col_t(c), Value(r, c), formats[c]);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The writers put hundreds of megabytes through temporary files at 10^6
// rows: each measurement starts with the previous one's data on disk, so
// that none pays for another's write-back.
void SettleDisk() {
    ::sync();
}

void BM_XlsxDirect(benchmark::State& state) {
    const qint64 rows = state.range(0);
    SettleDisk();
    for (auto _ : state)
        if (!WriteDirect(rows, Target("direct.xlsx")))
            state.SkipWithError("libxlsxwriter failed");
    state.SetItemsProcessed(state.iterations() * rows);
}

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 without it.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Resets the peak resident size to the current one; false where that cannot
// be done (no /proc/self/clear_refs).
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    return clear && (clear << "5") && clear.flush();
}

// Also counts how much the peak resident size grows while writing
// ("peak_KiB", the largest growth of the iterations; -1 when not measurable).
void BM_XlsxReport(benchmark::State& state) {
    const qint64 rows = state.range(0);
    SettleDisk();
    long growth = -1;
    for (auto _ : state) {
        state.PauseTiming();
        const bool measured = ResetPeak();
        const long before = StatusKiB("VmRSS");
        state.ResumeTiming();
        LedgerTable table(rows);
        QString error;
        if (!WriteXlsx(table, Target("report.xlsx"), error))
            state.SkipWithError(error.toStdString().c_str());
        state.PauseTiming();
        if (measured)
            growth = std::max(growth, StatusKiB("VmHWM") - before);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_KiB"] = double(growth);
}

void BM_XlsReport(benchmark::State& state) {
    const qint64 rows = state.range(0);
    SettleDisk();
    for (auto _ : state) {
        LedgerTable table(rows);
        QString error;
        if (!WriteXls(table, Target("report.xls"), error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// Also keeps each run's growth of the peak resident size ("peak_KiB") by
// name ("BM_XlsxReport/100000").
class TPeakReporter : public lwbench::TFastestReporter {
public:
    std::map<std::string, double> PeakKiB;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto peak = run.counters.find("peak_KiB");
            if (!run.error_occurred && peak != run.counters.end())
                PeakKiB[run.run_name.function_name + "/" + run.run_name.args] = peak->second.value;
        }
        TFastestReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    lwbench::RegisterRows("BM_XlsxDirect", BM_XlsxDirect, kSmall, 3);
    lwbench::RegisterRows("BM_XlsxReport", BM_XlsxReport, kSmall, 3);
    lwbench::RegisterRows("BM_XlsReport", BM_XlsReport, kSmall, 3);
    lwbench::RegisterRows("BM_XlsxDirect", BM_XlsxDirect, kLarge, 1);
    lwbench::RegisterRows("BM_XlsxReport", BM_XlsxReport, kLarge, 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    if (!Folder().isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    TPeakReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<lwbench::TRatioCheck> checks;
    for (int n : {kSmall, kLarge})
        lwbench::AddRatio(
            checks, reporter, ".xlsx writer / libxlsxwriter direct at " + std::to_string(n),
            "BM_XlsxReport/" + std::to_string(n), "BM_XlsxDirect/" + std::to_string(n), 1.3);
    lwbench::AddRatio(checks, reporter, ".xls writer / .xlsx writer at " + std::to_string(kSmall),
                      "BM_XlsReport/" + std::to_string(kSmall),
                      "BM_XlsxReport/" + std::to_string(kSmall), 2.0);

    int failures = reporter.Errors ? 1 : 0;
    const auto small = reporter.PeakKiB.find("BM_XlsxReport/" + std::to_string(kSmall));
    const auto large = reporter.PeakKiB.find("BM_XlsxReport/" + std::to_string(kLarge));
    if (small != reporter.PeakKiB.end() && large != reporter.PeakKiB.end()) {
        if (small->second < 0 || large->second < 0) {
            std::printf("\npeak memory: not measurable here (no /proc/self/clear_refs)\n");
        } else {
            std::printf("\npeak resident growth while writing .xlsx: %.0f KiB at %d rows, %.0f KiB "
                        "at %d rows\n",
                        small->second, kSmall, large->second, kLarge);
            checks.push_back({"xlsx peak memory growth 10^6 / (10^5 + 4 MiB)",
                              large->second / (small->second + 4096), 1.5});
        }
    }

    failures += lwbench::PrintChecks(checks);
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
