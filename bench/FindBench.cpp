// At 10^6 rows of a ledger list with the dictionary of 1,333 account sets:
// - every shown text of the grid (each column's DisplayText of every row, what
//   the dump and the export walk) at most 1.5 times a raw walk writing the
//   identical texts from the stored values by hand: the account set's and the
//   kind's names from plain arrays, the date as "yyyy-mm-dd", the amount with
//   std::to_chars and its thousands separators, the note as stored;
// - a press of the find dialog's find button that finds nothing under
//   "<全部>" at most 2 times that raw walk: the search visits every other row
//   once and tests each column's shown text (and a formatted amount's plain
//   value); the grid does not follow the cursor meanwhile; likewise for a
//   Chinese text, which no amount's text can hold.
// The raw walk's texts are checked equal to the grid's before the runs. The
// list is shown, so the grid takes part. All are measured in the same run;
// the program prints the ratios and exits non-zero above a limit.

#include <charconv>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchList.h"
#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "listframe/Base_ListFrame.h"
#include "listframe/lwFindDialog.h"
#include "vcl/Application.h"

namespace {

using namespace lwbench;

constexpr double kTextsLimit = 1.5;
constexpr double kFindLimit = 2.0;
constexpr int kRows = 1000000;

// The grid's texts of one row written by hand from the stored values.
class TRawTexts {
public:
    TRawTexts(const RowStore& rows, int accountSets)
        : FBook(rows.Column(rows.IndexOf(u"L_ZTBH"))), FDate(rows.Column(rows.IndexOf(u"D_RQ"))),
          FKind(rows.Column(rows.IndexOf(u"L_TZLB"))), FAmount(rows.Column(rows.IndexOf(u"EN_JE"))),
          FNote(rows.Column(rows.IndexOf(u"VC_BZ"))) {
        for (int n = 1; n <= accountSets; ++n)
            FBooks.push_back(AccountSetName(n));
        FKinds[0] = QStringLiteral("计提");
        FKinds[1] = QStringLiteral("回补");
    }

    // The five texts of stored row `r`.
    void Row(std::size_t r, QString* out) const {
        out[0] = FBooks[static_cast<std::size_t>(FBook.Int(r) - 1)];
        char date[10];
        WriteIsoDate(FDate.Real(r), date);
        out[1] = QString::fromLatin1(date, 10);
        out[2] = FKinds[FKind.Int(r) - 1];
        out[3] = Amount(FAmount.Real(r));
        out[4] = FNote.Text(r).toString();
    }

private:
    // "#,##0.00" of a non-negative amount.
    static QString Amount(double v) {
        char digits[40];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 2).ptr;
        const int whole = static_cast<int>(end - digits) - 3;
        char out[64];
        int n = 0;
        for (int i = 0; i < whole; ++i) {
            if (i > 0 && (whole - i) % 3 == 0)
                out[n++] = ',';
            out[n++] = digits[i];
        }
        for (const char* p = digits + whole; p < end; ++p)
            out[n++] = *p;
        return QString::fromLatin1(out, n);
    }

    const TColumnData& FBook;
    const TColumnData& FDate;
    const TColumnData& FKind;
    const TColumnData& FAmount;
    const TColumnData& FNote;
    std::vector<QString> FBooks;
    QString FKinds[2];
};

TBenchList* gList = nullptr;
std::shared_ptr<RowStore> gRows;

TBenchList& List() {
    if (!gList) {
        const int books = RealisticAccountSets(kRows);
        gRows = LedgerListStore(
            kRows, [](int i) { return i * 0.37; }, true, books);
        gList = new TBenchList(gRows, books);
        gList->resize(900, 600);
        gList->show();
        gList->RefreshList();
        gList->ADODataSet1->SetRecNo(1);
    }
    return *gList;
}

// The grid's texts against the raw walk's, every row; false at the first
// difference (printed).
bool SameTexts(TBenchList& list, const TRawTexts& raw) {
    TDataSet* ds = list.ADODataSet1;
    TDBGridColumnsEh* columns = list.DBGridEh1->Columns();
    QString texts[5];
    for (int r = 1; r <= ds->RecordCount(); ++r) {
        TDataSet::ActiveRecordScope at(*ds, r);
        raw.Row(static_cast<std::size_t>(r - 1), texts);
        for (int c = 0; c < 5; ++c)
            if (columns->Items(c)->DisplayText() != texts[c]) {
                std::printf("row %d column %d: grid \"%s\", raw walk \"%s\"\n", r, c,
                            qPrintable(columns->Items(c)->DisplayText()), qPrintable(texts[c]));
                return false;
            }
    }
    return true;
}

void BM_RawTexts(benchmark::State& state) {
    TBenchList& list = List();
    const TRawTexts raw(*gRows, RealisticAccountSets(kRows));
    if (!SameTexts(list, raw)) {
        state.SkipWithError("the raw walk writes other texts than the grid shows");
        return;
    }
    std::size_t total = 0;
    QString texts[5];
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r) {
            raw.Row(r, texts);
            for (const QString& t : texts)
                total += static_cast<std::size_t>(t.size());
        }
        SetIterationTime(state, start);
    }
    benchmark::DoNotOptimize(total);
}

void BM_ShownTexts(benchmark::State& state) {
    TBenchList& list = List();
    TDataSet* ds = list.ADODataSet1;
    TDBGridColumnsEh* columns = list.DBGridEh1->Columns();
    std::size_t total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int r = 1; r <= ds->RecordCount(); ++r) {
            TDataSet::ActiveRecordScope at(*ds, r);
            for (int c = 0; c < columns->Count(); ++c)
                total += static_cast<std::size_t>(columns->Items(c)->DisplayText().size());
        }
        SetIterationTime(state, start);
    }
    benchmark::DoNotOptimize(total);
}

// A press under "<全部>" for `text`, found nowhere.
void FindNothing(benchmark::State& state, const QString& text) {
    TBenchList& list = List();
    TDataSet* ds = list.ADODataSet1;
    TlwFindDialog* dialog = new TlwFindDialog(&list);
    dialog->AddScopeItem(QStringLiteral("All"), QStringLiteral("<全部>"));
    dialog->SetScope(QStringLiteral("All"));
    dialog->SetFindText(text);
    for (auto _ : state) {
        ds->SetRecNo(1);
        const auto start = Clock::now();
        list.DoFind(dialog);
        SetIterationTime(state, start);
    }
    if (ds->RecNo() != 1 || ds->ControlsDisabled())
        state.SkipWithError("the press did not come back to the starting row");
    dialog->Free();
}

// Digits and a point: the amount's shown and plain texts may both hold it.
void BM_FindNothingUnderAll(benchmark::State& state) {
    FindNothing(state, QStringLiteral("99999.999"));
}

// Chinese text, which no number's text holds: the amounts are not formatted.
void BM_FindTextNothingUnderAll(benchmark::State& state) {
    FindNothing(state, QStringLiteral("无此备注"));
}

BENCHMARK(BM_RawTexts)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_ShownTexts)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_FindNothingUnderAll)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_FindTextNothingUnderAll)->Apply(ManualFastest<5, 1>);

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    FreeAndNil(gList);
    gRows.reset();
    std::vector<TRatioCheck> checks;
    AddRatio(checks, reporter, "shown texts / raw walk writing them, 10^6 rows", "BM_ShownTexts",
             "BM_RawTexts", kTextsLimit);
    AddRatio(checks, reporter, "find nothing under <全部> / raw walk of the texts, 10^6 rows",
             "BM_FindNothingUnderAll", "BM_RawTexts", kFindLimit);
    AddRatio(checks, reporter, "find a Chinese text nowhere under <全部> / raw walk, 10^6 rows",
             "BM_FindTextNothingUnderAll", "BM_RawTexts", kFindLimit);
    const int over = PrintChecks(checks);
    if (reporter.Errors)
        std::printf("a run failed\n");
    return over == 0 && !reporter.Errors ? 0 : 1;
}
