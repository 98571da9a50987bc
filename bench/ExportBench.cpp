// Export of the ledger window to .xlsx at 10^6 rows through the export
// command, as `lwhost --export` runs it (the window's action
// "actExportExcel", no dialog): the ledger's eight columns and its three
// footer rows, within 1.3 times a limit written on plain arrays
// (limits/LedgerWorkbook.h): libxlsxwriter alone writing the same cells —
// the title, the column titles, widths, frozen panes, autofilter and print
// settings, per row the account set's name, the date as a serial with
// "yyyy-mm-dd", the kind's name and the five amounts with the ledger's
// number formats, then the row count, the kind totals' names and the
// totals. The window is the one lwhost makes over the sample database of
// bench_refresh_cycle (refresh-cycle-1000000.sqlite in the program's
// folder); the limit reads the rows the window shows. With
// LW_BENCH_EXPORT_DIR set, both workbooks are kept there. A dialog with an
// error (a failed refresh or export) ends the program with its message.
// Both are measured in the same run; the program prints the ratio and exits
// non-zero when it is over the limit.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "RefreshSample.h"
#include "data/ADODB.h"
#include "data/ExcelNumberFormat.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "grid/DBGridEh.h"
#include "host/GridDump.h"
#include "host/HeadlessDialogs.h"
#include "host/HostOptions.h"
#include "host/LedgerBusinessService.h"
#include "host/LedgerDatabase.h"
#include "host/ModuleExport.h"
#include "host/ModuleLibrary.h"
#include "host/WindowFilters.h"
#include "limits/LedgerWorkbook.h"
#include "lwfalib/lwHostServices.h"
#include "rtl/SysUtils.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/ProgressSettings.h"

namespace {

using namespace lwbench;

constexpr double kLimit = 1.3;
constexpr int kRows = 1000000;
const char* const kTitle = "风险金计提回补台账";

[[noreturn]] void Die(const QString& text) {
    std::fprintf(stderr, "bench_export: %s\n", text.toLocal8Bit().constData());
    // Nothing more runs: the window would be freed after the application.
    std::fflush(nullptr);
    std::_Exit(1);
}

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The ledger window over the sample, and the rows it shows as plain arrays.
struct TExportWindow {
    std::unique_ptr<TLedgerDatabase> Database;
    std::unique_ptr<TLedgerBusinessService> Service;
    std::unique_ptr<THeadlessDialogs> Dialogs;
    TForm* Window = nullptr;
    std::vector<std::int64_t> Book, Kind;
    std::vector<double> Date;
    std::vector<std::vector<double>> Amounts;
    std::vector<std::vector<std::uint8_t>> AmountNulls;
    lwlimits::TLedgerSheet Sheet;

    TExportWindow() {
        Database = OpenRefreshSample(kRows);
        const TAccountBooks books = Database->AccountSets();
        Service = std::make_unique<TLedgerBusinessService>(*Database);
        THostServices services;
        services.BusinessVariantService = Service->AsVariantService();
        services.AccountBooks = books;
        services.LibraryDir = QCoreApplication::applicationDirPath();
        RegisterHostServices(services);
        // As a headless lwhost runs: no progress dialog, whose closing by
        // the headless dialogs would cancel the export.
        TProgressSettings::SetOnTerminal(true);
        Dialogs = std::make_unique<THeadlessDialogs>();
        QString error;
        const TFxjjthbtzProc entry =
            LoadModuleEntry(ModuleLibraryFile(QCoreApplication::applicationDirPath()), error);
        if (!entry)
            Die(error);
        Window = entry(L"", 0, nullptr);
        if (!Window)
            Die(QStringLiteral("the module answered no window"));
        Window->resize(870, 500);
        THostOptions options;
        options.From = QDate(2000, 1, 1);
        options.To = QDate(2100, 12, 31);
        if (ApplyWindowFilters(Window, options, books, error) != TFilterResult::Applied)
            Die(error);
        Window->Show();
        Settle();
        if (Dialogs->Errors() > 0)
            Die(QStringLiteral("the open failed (its message is above)"));
        TDBGridEh* grid = FindFirstGrid(Window);
        auto* ds = grid ? dynamic_cast<TADODataSet*>(grid->DataSet()) : nullptr;
        if (!ds || !ds->Recordset() || ds->RecordCount() < kRows * 9 / 10)
            Die(QStringLiteral("the window shows %1 rows of %2")
                    .arg(ds ? ds->RecordCount() : 0)
                    .arg(kRows));
        ReadRows(ds->Recordset()->Rows(), books);
    }
    ~TExportWindow() {
        if (Window)
            Window->Free();
        Dialogs.reset();
        ClearHostServices();
    }
    TExportWindow(const TExportWindow&) = delete;
    TExportWindow& operator=(const TExportWindow&) = delete;

    // The limit's input: the shown rows' values, the names and formats.
    void ReadRows(const RowStore& rows, const TAccountBooks& books) {
        const auto column = [&](const char* name) -> const TColumnData& {
            const int at = rows.IndexOf(QString::fromLatin1(name));
            if (at < 0)
                Die(QStringLiteral("the answer has no column %1").arg(QLatin1String(name)));
            return rows.Column(at);
        };
        const std::size_t n = rows.RowCount();
        const TColumnData& book = column("l_ztbh");
        const TColumnData& date = column("d_rq");
        const TColumnData& kind = column("l_tzlb");
        for (std::size_t r = 0; r < n; ++r) {
            Book.push_back(std::llround(book.Number(r)));
            Date.push_back(date.Number(r));
            Kind.push_back(std::llround(kind.Number(r)));
        }
        const char* amounts[][2] = {{"en_jtqdwjz", ",##0.00########"},
                                    {"en_jtjz", ",##0.00##"},
                                    {"en_zcfe", ",##0.00######"},
                                    {"en_jtbl", ",##0.00########"},
                                    {"en_je", ",##0.00######"}};
        for (const auto& a : amounts) {
            const TColumnData& values = column(a[0]);
            std::vector<double> v(n);
            std::vector<std::uint8_t> nulls(values.HasNulls() ? n : 0);
            for (std::size_t r = 0; r < n; ++r) {
                const bool null = values.IsNull(r);
                v[r] = null ? 0 : values.Number(r);
                if (null)
                    nulls[r] = 1;
            }
            Amounts.push_back(std::move(v));
            AmountNulls.push_back(std::move(nulls));
            Sheet.AmountFormats.push_back(
                ExcelNumberFormat(QString::fromLatin1(a[1])).toStdString());
        }
        Sheet.Title = kTitle;
        Sheet.Titles = {"账套",     "日期",     "类型",        "计提前单位净值",
                        "计提基准", "信托份额", "计提比例(%)", "金额"};
        Sheet.Widths = {120, 80, 80, 100, 100, 100, 80, 80};
        Sheet.Rows = n;
        Sheet.Book = Book.data();
        Sheet.Date = Date.data();
        Sheet.Kind = Kind.data();
        for (std::size_t a = 0; a < Amounts.size(); ++a) {
            Sheet.Amounts.push_back(Amounts[a].data());
            Sheet.AmountNulls.push_back(AmountNulls[a].empty() ? nullptr : AmountNulls[a].data());
        }
        int most = 0;
        for (const TAccountBook& b : books)
            most = std::max(most, b.Number);
        for (std::int64_t b : Book)
            most = std::max<int>(most, static_cast<int>(b));
        Sheet.BookNames.resize(static_cast<std::size_t>(most) + 1);
        for (const TAccountBook& b : books)
            Sheet.BookNames[static_cast<std::size_t>(b.Number)] =
                std::to_string(b.Number) + '_' + b.Name.toStdString(); // as the dictionary shows
        Sheet.KindNames[0] = "计提";
        Sheet.KindNames[1] = "回补";
    }
};

std::unique_ptr<TExportWindow> gWindow;

TExportWindow& Window() {
    if (!gWindow)
        gWindow = std::make_unique<TExportWindow>();
    return *gWindow;
}

// The workbooks go to a temporary folder, or to LW_BENCH_EXPORT_DIR when set
// (kept there, so that the two can be compared cell by cell).
QString Target(const char* name) {
    static QTemporaryDir dir;
    const QByteArray kept = qgetenv("LW_BENCH_EXPORT_DIR");
    return kept.isEmpty() ? dir.filePath(QLatin1String(name))
                          : QString::fromLocal8Bit(kept) + u'/' + QLatin1String(name);
}

void BM_XlsxDirect(benchmark::State& state) {
    TExportWindow& w = Window();
    const QString file = Target("direct.xlsx");
    w.Sheet.Folder = QFile::encodeName(QFileInfo(file).absolutePath()).toStdString();
    const QByteArray name = QFile::encodeName(file);
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = lwlimits::WriteLedgerWorkbook(w.Sheet, name.constData());
        SetIterationTime(state, start);
        if (!ok)
            state.SkipWithError("libxlsxwriter failed");
    }
}

// The export command of the window, as --export runs it.
void BM_XlsxExport(benchmark::State& state) {
    TExportWindow& w = Window();
    const QString file = Target("export.xlsx");
    for (auto _ : state) {
        QFile::remove(file);
        const auto start = Clock::now();
        QString error;
        const bool ok = ExportWindow(w.Window, file, true, w.Dialogs.get(), error);
        Settle();
        SetIterationTime(state, start);
        if (!ok || w.Dialogs->Errors() > 0)
            Die(error.isEmpty() ? QStringLiteral("the export failed (its message is above)")
                                : error);
    }
}

BENCHMARK(BM_XlsxDirect)->Apply(ManualFastest<3, 1>);
BENCHMARK(BM_XlsxExport)->Apply(ManualFastest<3, 1>);

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    QCoreApplication::setApplicationName(QStringLiteral("bench_export"));
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const Exception& e) {
        Die(e.Message());
    }
    gWindow.reset();
    std::vector<TRatioCheck> checks;
    AddRatio(checks, reporter,
             "export command of the ledger window to .xlsx / libxlsxwriter, 10^6 rows",
             "BM_XlsxExport", "BM_XlsxDirect", kLimit);
    const int over = PrintChecks(checks);
    if (reporter.Errors)
        std::printf("a run failed\n");
    return over == 0 && !reporter.Errors ? 0 : 1;
}
