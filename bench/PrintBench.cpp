// Printing the ledger grid at 10^6 rows (the ledger's columns and footer
// rows, about one account set per 750 rows), as the report library's
// ReportPrint does it:
//   - the print preview's first page (the grid's report table made, the
//     pages laid out, the preview shown with its first page drawn) within the
//     time of one F5 of the same list (RefreshList reading the rows from the
//     service's ADO XML answer, as the ledger does), measured in the same
//     run;
//   - the preview's peak memory, while it shows the first page, a page in the
//     middle, the last page, a few pages turned and another zoom, at most the
//     peak of opening the list plus 100 MB, whatever the page count;
//   - printing into a PDF file (PrintReportToPdf, as `lwhost --print` does)
//     within 1.5 times the limit of limits/LedgerPdfLimit.h, which draws the
//     same texts from the raw columns into a QPdfWriter page by page.
// The program prints every ratio against its limit and exits non-zero when
// one is over it or a run failed.

#include <QCoreApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "BenchList.h"
#include "BenchSupport.h"
#include "ledger/lwFxjjthbtzFrm.h"
#include "limits/LedgerPdfLimit.h"
#include "runtime/lwReport/GridReportTable.h"
#include "runtime/lwReport/ReportPageLayout.h"
#include "runtime/lwReport/ReportPreview.h"
#include "runtime/lwReport/ReportPrinter.h"

namespace {

using namespace lwbench;
using namespace lwreport;

constexpr double kPreviewLimit = 1.0;
constexpr double kPdfLimit = 1.5;
constexpr double kPreviewMemoryMiB = 100;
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
        TlwFxjjthbtzFrm::DeclareTotals(*gList);
        gList->show();
        gList->RefreshList();
    }
    return *gList;
}

QString Target(const char* name) {
    static QTemporaryDir dir;
    return dir.filePath(QLatin1String(name));
}

PrintLayout Layout() {
    PrintLayout layout;
    layout.HeaderLines = {QStringLiteral("账套：已选 %1 个账套").arg(gBooks),
                          QStringLiteral("日期：2000-01-01 ～ 2099-12-31　类型：全部")};
    layout.PrintTime = QDateTime::currentDateTime();
    return layout;
}

// What ReportPrint does before the user sees the preview: the table, the
// printer and its orientation, the preview shown with its first page.
struct OpenPreview {
    explicit OpenPreview(TBenchList& list)
        : Table(*list.DBGridEh1), Settings(Layout()), Printer(QPrinter::HighResolution) {
        Table.SetTitle(QString::fromUtf8(kTitle));
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setPageOrientation(ReportPageLayout::Orientation(Table, Settings, Printer));
        Preview = std::make_unique<ReportPreview>(Table, Settings, Printer, nullptr, &list);
        Preview->show();
        Preview->repaint();
    }
    GridReportTable Table;
    PrintLayout Settings;
    QPrinter Printer;
    std::unique_ptr<ReportPreview> Preview;
};

// F5 as the ledger does it: the rows read again from the service's ADO XML
// answer.
void BM_Refresh(benchmark::State& state) {
    TBenchList& list = List();
    if (list.Answer.isEmpty())
        list.Answer = AdoXml::WriteText(*list.ADODataSet1->Recordset());
    for (auto _ : state) {
        const auto start = Clock::now();
        list.RefreshList();
        SetIterationTime(state, start);
    }
}

void BM_PreviewFirstPage(benchmark::State& state) {
    TBenchList& list = List();
    for (auto _ : state) {
        const auto start = Clock::now();
        OpenPreview open(list);
        const bool shown = !open.Preview->ShownImage().isNull();
        SetIterationTime(state, start);
        if (!shown || open.Preview->PageCount() < kRows / 100)
            state.SkipWithError("the preview shows no first page of the ledger");
    }
}

void BM_PrintPdf(benchmark::State& state) {
    TBenchList& list = List();
    for (auto _ : state) {
        const auto start = Clock::now();
        GridReportTable table(*list.DBGridEh1);
        table.SetTitle(QString::fromUtf8(kTitle));
        const PrintLayout layout = Layout();
        QString error;
        const bool ok = PrintReportToPdf(table, layout, Target("product.pdf"), nullptr, error);
        SetIterationTime(state, start);
        if (!ok)
            state.SkipWithError(error.toStdString().c_str());
    }
}

// The raw columns the limit starts from, copied once.
struct RawColumns {
    std::vector<std::int64_t> Books, Kinds;
    std::vector<double> Dates, Amounts;
    QStringList Names;
};

const RawColumns& Raw() {
    static RawColumns raw = [] {
        RawColumns r;
        const RowStore& rows = List().ADODataSet1->Recordset()->Rows();
        const TColumnData& ztbh = rows.Column(rows.IndexOf(QStringLiteral("L_ZTBH")));
        const TColumnData& rq = rows.Column(rows.IndexOf(QStringLiteral("D_RQ")));
        const TColumnData& tzlb = rows.Column(rows.IndexOf(QStringLiteral("L_TZLB")));
        const TColumnData& je = rows.Column(rows.IndexOf(QStringLiteral("EN_JE")));
        for (std::size_t i = 0; i < rows.RowCount(); ++i) {
            r.Books.push_back(ztbh.Int(i));
            r.Dates.push_back(rq.Real(i));
            r.Kinds.push_back(tzlb.Int(i));
            r.Amounts.push_back(je.Real(i));
        }
        r.Names << QString();
        for (int n = 1; n <= gBooks; ++n)
            r.Names << AccountSetName(n);
        return r;
    }();
    return raw;
}

void BM_PdfLimit(benchmark::State& state) {
    const RawColumns& raw = Raw();
    LedgerPdfRows rows;
    rows.Books = &raw.Books;
    rows.Dates = &raw.Dates;
    rows.Kinds = &raw.Kinds;
    rows.Amounts = &raw.Amounts;
    rows.BookNames = &raw.Names;
    LedgerPdfLook look;
    look.Title = QString::fromUtf8(kTitle);
    look.ColumnTitles = {QStringLiteral("账套"), QStringLiteral("日期"), QStringLiteral("类型"),
                         QStringLiteral("金额")};
    look.Widths = {120, 80, 60, 90};
    for (auto _ : state) {
        const auto start = Clock::now();
        const int pages = WriteLedgerPdfLimit(Target("limit.pdf"), rows, look);
        SetIterationTime(state, start);
        if (pages < kRows / 100)
            state.SkipWithError("the limit wrote no pages");
    }
}

BENCHMARK(BM_Refresh)->Apply(ManualFastest<3, 1>);
BENCHMARK(BM_PreviewFirstPage)->Apply(ManualFastest<3, 1>);
BENCHMARK(BM_PdfLimit)->Apply(ManualFastest<2, 1>);
BENCHMARK(BM_PrintPdf)->Apply(ManualFastest<2, 1>);

// A line of /proc/self/status in MiB ("VmHWM").
double StatusMiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

bool ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The open's peak, then the preview's, each from a reset peak; false when
// the peaks cannot be read.
bool MeasurePeaks(double& open, double& preview, int& pages) {
    if (!ResetPeak())
        return false;
    TBenchList& list = List();
    Settle();
    open = StatusMiB("VmHWM");
    if (!ResetPeak())
        return false;
    {
        OpenPreview shown(list);
        ReportPreview& p = *shown.Preview;
        pages = p.PageCount();
        Settle();
        p.SetCurrentPage(pages / 2);
        p.SetCurrentPage(pages - 1);
        for (int i = 0; i < 8; ++i)
            p.SetCurrentPage(i);
        p.SetZoomMode(ReportPreview::ZoomMode::FitPage);
        p.ZoomIn();
        p.SetCurrentPage(pages / 3);
        Settle();
        p.reject();
    }
    Settle();
    preview = StatusMiB("VmHWM");
    return open > 0 && preview > 0;
}

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Memory first, before the timed runs raise the peak.
    double open = 0, preview = 0;
    int pages = 0;
    const bool peaks = MeasurePeaks(open, preview, pages);

    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    FreeAndNil(gList);

    std::vector<TRatioCheck> checks;
    AddRatio(checks, reporter, "print preview's first page / F5 of the same list, 10^6 rows",
             "BM_PreviewFirstPage", "BM_Refresh", kPreviewLimit);
    AddRatio(checks, reporter, "print into a PDF file / QPdfWriter limit, 10^6 rows", "BM_PrintPdf",
             "BM_PdfLimit", kPdfLimit);
    int over = PrintChecks(checks);
    if (peaks) {
        const double growth = preview - open;
        const bool ok = growth <= kPreviewMemoryMiB;
        std::printf("print preview's peak over the open's peak (%d pages): %.1f MiB (open %.1f, "
                    "preview %.1f; limit %.0f) %s\n",
                    pages, growth, open, preview, kPreviewMemoryMiB, ok ? "ok" : "EXCEEDED");
        if (!ok)
            ++over;
    } else {
        std::printf("print preview's peak: cannot be read\n");
        ++over;
    }
    if (reporter.Errors)
        std::printf("a run failed\n");
    return over == 0 && !reporter.Errors ? 0 : 1;
}
