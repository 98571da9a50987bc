// "复制表格" at 10^6 rows: the command's copy of the ledger list (the
// account set shown by name, the date, the kind by name, the amount with
// "#,##0.00", the note; the ledger's three footer rows), both texts written
// and put on the clipboard (CopyGridTable), within 2 times an independent
// writer of the same two texts from the raw columns (limits/TableCopyLimit.*,
// which includes no header of ours). Before the runs the program checks
// that the two write the same bytes, and that the copy raises the process's
// peak by at most 1.2 times the bytes it puts on the clipboard.
//
// LW_BENCH_COPY_ROWS sets another number of rows (to look at the texts: with
// LW_BENCH_COPY_DIR set both pairs of texts are written there).

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchList.h"
#include "BenchSupport.h"
#include "ledger/lwFxjjthbtzFrm.h"
#include "limits/TableCopyLimit.h"
#include "listframe/GridTableCopy.h"

namespace {

using namespace lwbench;

constexpr double kLimit = 2.0;
constexpr double kMemoryLimit = 1.2;

int Rows() {
    static const int rows = [] {
        const int asked = qEnvironmentVariableIntValue("LW_BENCH_COPY_ROWS");
        return asked > 0 ? asked : 1000000;
    }();
    return rows;
}

// Whole cents, so that two decimals show every amount exactly.
double Amount(int i) {
    return static_cast<double>((i * 7919LL) % 100000000) / 100.0;
}

TBenchList* gList = nullptr;
int gBooks = 0;

TBenchList& List() {
    if (!gList) {
        gBooks = RealisticAccountSets(Rows());
        gList = new TBenchList(LedgerListStore(Rows(), Amount, true, gBooks), gBooks);
        gList->resize(900, 600);
        TlwFxjjthbtzFrm::DeclareTotals(*gList);
        gList->RefreshList();
    }
    return *gList;
}

// The raw columns the limit reads, taken from the rows once.
struct TRawColumns {
    std::vector<std::u16string> BookNames;
    std::u16string NoteChars;
    std::vector<std::size_t> NoteOffsets;
    TCopyLimitInput Input;
};

TRawColumns& Raw() {
    static TRawColumns* raw = nullptr;
    if (raw)
        return *raw;
    raw = new TRawColumns;
    const RowStore& rows = List().ADODataSet1->Recordset()->Rows();
    const auto column = [&](const char* name) -> const TColumnData& {
        return rows.Column(rows.IndexOf(QString::fromLatin1(name)));
    };
    const TColumnData& notes = column("VC_BZ");
    const std::size_t n = rows.RowCount();
    raw->NoteOffsets.reserve(n + 1);
    raw->NoteOffsets.push_back(0);
    for (std::size_t r = 0; r < n; ++r) {
        const QStringView note = notes.Text(r);
        raw->NoteChars.append(reinterpret_cast<const char16_t*>(note.utf16()),
                              static_cast<std::size_t>(note.size()));
        raw->NoteOffsets.push_back(raw->NoteChars.size());
    }
    raw->BookNames.resize(static_cast<std::size_t>(gBooks) + 1);
    for (int b = 1; b <= gBooks; ++b)
        raw->BookNames[static_cast<std::size_t>(b)] = AccountSetName(b).toStdU16String();
    TCopyLimitInput& in = raw->Input;
    in.Rows = n;
    in.Book = column("L_ZTBH").Ints().data();
    in.Date = column("D_RQ").Reals().data();
    in.Kind = column("L_TZLB").Ints().data();
    in.Amount = column("EN_JE").Reals().data();
    in.NoteChars = raw->NoteChars.data();
    in.NoteOffsets = raw->NoteOffsets.data();
    in.BookNames = raw->BookNames.data();
    in.BookCount = raw->BookNames.size();
    return *raw;
}

qint64 CopyProduct() {
    TBenchList& list = List();
    return CopyGridTable(*list.DBGridEh1, {}, list.ADODataSet1->RecordCount());
}

void BM_CopyLimit(benchmark::State& state) {
    const TCopyLimitInput& in = Raw().Input;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string text, html;
        WriteCopyLimit(in, text, html);
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(html.data());
        SetIterationTime(state, start);
    }
}

void BM_CopyTable(benchmark::State& state) {
    List();
    for (auto _ : state) {
        QApplication::clipboard()->clear();
        const auto start = Clock::now();
        const qint64 rows = CopyProduct();
        SetIterationTime(state, start);
        if (rows != Rows())
            state.SkipWithError("the copy does not hold every row");
    }
}

BENCHMARK(BM_CopyLimit)->Apply(ManualFastest<3, 1>);
BENCHMARK(BM_CopyTable)->Apply(ManualFastest<3, 1>);

// The peak of the process so far (VmHWM), in bytes; -1 unknown.
long long PeakBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

std::size_t FirstDifference(const QByteArray& a, const std::string& b) {
    const std::size_t n = std::min(static_cast<std::size_t>(a.size()), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[static_cast<qsizetype>(i)] != b[i])
            return i;
    return n;
}

// The copy once, before anything else has used memory: its peak against the
// bytes it put on the clipboard; and its bytes against the limit's.
bool CheckOnce() {
    List();
    const long long open = PeakBytes();
    if (CopyProduct() != Rows()) {
        std::printf("the copy does not hold every row\n");
        return false;
    }
    const long long peak = PeakBytes();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    const QByteArray text = mime ? mime->data(QStringLiteral("text/plain")) : QByteArray();
    const QByteArray html = mime ? mime->data(QStringLiteral("text/html")) : QByteArray();
    const double bytes = static_cast<double>(text.size() + html.size());
    bool ok = true;
    if (open > 0 && peak > 0 && bytes > 0) {
        const double ratio = static_cast<double>(peak - open) / bytes;
        ok = ratio <= kMemoryLimit;
        std::printf(
            "copy peak growth %.0f MB over %.0f MB on the clipboard: %.2f (limit %.1f) %s\n",
            static_cast<double>(peak - open) / 1e6, bytes / 1e6, ratio, kMemoryLimit,
            ok ? "ok" : "TOO MUCH");
    } else {
        std::printf("copy peak: not measured\n");
    }
    std::string limitText, limitHtml;
    WriteCopyLimit(Raw().Input, limitText, limitHtml);
    const QByteArray dir = qgetenv("LW_BENCH_COPY_DIR");
    if (!dir.isEmpty()) {
        const auto save = [&](const char* name, const char* data, std::size_t size) {
            QFile file(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(data, static_cast<qint64>(size));
        };
        save("copy.txt", text.constData(), static_cast<std::size_t>(text.size()));
        save("copy.html", html.constData(), static_cast<std::size_t>(html.size()));
        save("limit.txt", limitText.data(), limitText.size());
        save("limit.html", limitHtml.data(), limitHtml.size());
    }
    for (const auto& [name, product, limit] :
         {std::tuple{"text", &text, &limitText}, std::tuple{"HTML", &html, &limitHtml}}) {
        if (product->size() == static_cast<qsizetype>(limit->size()) &&
            FirstDifference(*product, *limit) == limit->size())
            continue;
        const std::size_t at = FirstDifference(*product, *limit);
        const std::size_t from = at > 40 ? at - 40 : 0;
        std::printf(
            "the limit's %s differs from the copy's at byte %zu:\n  copy:  %s\n  limit: %s\n", name,
            at, product->mid(static_cast<qsizetype>(from), 100).constData(),
            limit->substr(from, 100).c_str());
        ok = false;
    }
    QApplication::clipboard()->clear();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const bool checked = CheckOnce();
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    FreeAndNil(gList);
    bool ok = checked && !reporter.Errors;
    if (reporter.Errors)
        std::printf("a run failed\n");
    ok = PrintRatio(reporter, "copy", "复制表格 / independent TSV + HTML writer", "BM_CopyTable",
                    "BM_CopyLimit", kLimit) &&
         ok;
    return ok ? 0 : 1;
}
