// At 10^6 rows of a ledger list with the ledger's eight columns (the account
// set by name over a dictionary of about one account set per 750 rows, the
// date, the kind by name and the five amounts with the ledger's display
// formats), against limits written on plain arrays (limits/LedgerTexts.h):
// - every shown text of the grid (each column's DisplayText of every row,
//   what the dump and the export walk) at most 1.5 times a raw walk writing
//   the identical texts into one UTF-8 buffer, no string object per cell;
// - a press of the find dialog's find button under "<全部>" at most 2 times
//   the limit's find of the same text, which writes every shown text of
//   each row (and each number's plain text) and tests it: for a text found
//   nowhere, for digits only found nowhere, for a Chinese text found
//   nowhere, and for a text of the last row only. The grid does not follow
//   the cursor meanwhile.
// The raw walk's texts are checked equal to the grid's, and the limit's find
// to land where the press lands, before the runs. The list is shown, so the
// grid takes part. All are measured in the same run; the program prints the
// ratios and exits non-zero above a limit.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchList.h"
#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/DB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "limits/LedgerTexts.h"
#include "listframe/Base_ListFrame.h"
#include "listframe/lwFindDialog.h"
#include "vcl/Application.h"

namespace {

using namespace lwbench;

constexpr double kTextsLimit = 1.5;
constexpr double kFindLimit = 2.0;
constexpr int kRows = 1000000;

// The ledger's amounts: field, title, fewest and most decimals of its
// display format, and the values of the rows.
struct TAmount {
    const char* Field;
    const char* ColumnText; // the column settings ApplyColumnSpec takes
    const char* Format;
    int Fewest, Most;
    double (*Value)(int);
};
// EN_JE comes first here as in the bench list's grid, whose columns begin
// with it.
const TAmount kAmounts[] = {
    {"EN_JE", "width=80;title=金额;align=right", ",##0.00######", 2, 8,
     [](int i) {
         return i * 0.37;
     }},
    {"EN_JTQDWJZ", "width=100;title=计提前单位净值;align=right", ",##0.00########", 2, 10,
     [](int i) {
         return 1.0 + (i % 1000) * 0.0001;
     }},
    {"EN_JTJZ", "width=100;title=计提基准;align=right", ",##0.00##", 2, 4,
     [](int i) {
         return static_cast<double>((i * 7919LL) % kRows) * 100.25;
     }},
    {"EN_ZCFE", "width=100;title=信托份额;align=right", ",##0.00######", 2, 8,
     [](int i) {
         return 10000.0 + i * 3.5;
     }},
    {"EN_JTBL", "width=80;title=计提比例(%);align=right", ",##0.00########", 2, 10,
     [](int i) {
         return 0.5 + (i % 7) * 0.125;
     }},
};

std::shared_ptr<RowStore> LedgerStore(int rows, int books) {
    auto store = std::make_shared<RowStore>();
    const int ztbh = AddColumn(*store, "L_ZTBH", adInteger);
    const int rq = AddColumn(*store, "D_RQ", adDBTimeStamp);
    const int tzlb = AddColumn(*store, "L_TZLB", adInteger);
    std::vector<int> amounts;
    for (const TAmount& a : kAmounts)
        amounts.push_back(AddColumn(*store, a.Field, adDouble));
    store->Reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        store->Column(ztbh).AppendInt(1 + i % books);
        store->Column(rq).AppendReal(40000.0 + i / (2 * books));
        store->Column(tzlb).AppendInt(1 + (i / books) % 2);
        for (std::size_t a = 0; a < amounts.size(); ++a)
            store->Column(amounts[a]).AppendReal(kAmounts[a].Value(i));
    }
    store->CommitRows();
    return store;
}

TBenchList* gList = nullptr;
std::shared_ptr<RowStore> gRows;
lwlimits::TLedgerColumns gRaw;

TBenchList& List() {
    if (!gList) {
        const int books = RealisticAccountSets(kRows);
        gRows = LedgerStore(kRows, books);
        gList = new TBenchList(gRows, books);
        for (const TAmount& a : kAmounts)
            gList->ApplyColumnSpec(gList->ColumnByField(QLatin1String(a.Field), true),
                                   QString::fromUtf8(a.ColumnText));
        gList->resize(900, 600);
        gList->show();
        gList->RefreshList();
        for (const TAmount& a : kAmounts)
            if (auto* field = dynamic_cast<TNumericField*>(
                    gList->ADODataSet1->FieldByName(QLatin1String(a.Field))))
                field->SetDisplayFormat(QLatin1String(a.Format));
        gList->ADODataSet1->SetRecNo(1);

        gRaw.Rows = gRows->RowCount();
        gRaw.Book = gRows->Column(gRows->IndexOf(u"L_ZTBH")).Ints().data();
        gRaw.Date = gRows->Column(gRows->IndexOf(u"D_RQ")).Reals().data();
        gRaw.Kind = gRows->Column(gRows->IndexOf(u"L_TZLB")).Ints().data();
        for (const TAmount& a : kAmounts) {
            gRaw.Amounts.push_back(
                gRows->Column(gRows->IndexOf(QString::fromLatin1(a.Field))).Reals().data());
            gRaw.Fewest.push_back(a.Fewest);
            gRaw.Most.push_back(a.Most);
        }
        gRaw.BookNames.resize(static_cast<std::size_t>(books) + 1);
        for (int n = 1; n <= books; ++n)
            gRaw.BookNames[static_cast<std::size_t>(n)] = AccountSetName(n).toStdString();
        gRaw.KindNames[0] = "计提";
        gRaw.KindNames[1] = "回补";
    }
    return *gList;
}

// The grid's texts against the raw walk's, every row; false at the first
// difference (printed).
bool SameTexts(TBenchList& list) {
    TDataSet* ds = list.ADODataSet1;
    TDBGridColumnsEh* columns = list.DBGridEh1->Columns();
    std::vector<char> buffer(4096);
    for (int r = 1; r <= ds->RecordCount(); ++r) {
        TDataSet::ActiveRecordScope at(*ds, r);
        const std::string raw(
            buffer.data(),
            lwlimits::WriteRow(gRaw, static_cast<std::size_t>(r - 1), false, buffer.data()));
        std::string grid;
        for (int c = 0; c < columns->Count(); ++c)
            grid += columns->Items(c)->DisplayText().toStdString() + '\n';
        if (grid != raw) {
            std::printf("row %d: grid\n%sraw walk\n%s", r, grid.c_str(), raw.c_str());
            return false;
        }
    }
    return true;
}

void BM_RawTexts(benchmark::State& state) {
    TBenchList& list = List();
    if (!SameTexts(list)) {
        state.SkipWithError("the raw walk writes other texts than the grid shows");
        return;
    }
    std::vector<char> buffer(4096);
    std::size_t total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t r = 0; r < gRaw.Rows; ++r)
            total += static_cast<std::size_t>(lwlimits::WriteRow(gRaw, r, false, buffer.data()) -
                                              buffer.data());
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

// The texts searched for: found nowhere (letters no number holds, digits
// only, Chinese), and one of the last row only (its amount).
enum TTextClass { Nowhere, DigitsOnly, Chinese, LastRowOnly };
QString FindText(TTextClass c) {
    switch (c) {
    case Nowhere:
        return QStringLiteral("xyz");
    case DigitsOnly:
        return QStringLiteral("98765432123");
    case Chinese:
        return QStringLiteral("无此备注");
    case LastRowOnly:
        break;
    }
    char text[64];
    char* end = lwlimits::WriteAmount(kAmounts[0].Value(kRows - 1), 2, 8, text);
    return QString::fromLatin1(text, static_cast<qsizetype>(end - text));
}
// Where a press from the first row lands.
int Landing(TTextClass c) {
    return c == LastRowOnly ? kRows : 1;
}

// A press under "<全部>" from the first row.
void ProductFind(benchmark::State& state) {
    const auto c = static_cast<TTextClass>(state.range(0));
    TBenchList& list = List();
    TDataSet* ds = list.ADODataSet1;
    TlwFindDialog* dialog = new TlwFindDialog(&list);
    dialog->AddScopeItem(QStringLiteral("All"), QStringLiteral("<全部>"));
    dialog->SetScope(QStringLiteral("All"));
    dialog->SetFindText(FindText(c));
    bool landed = true;
    for (auto _ : state) {
        ds->SetRecNo(1);
        const auto start = Clock::now();
        list.DoFind(dialog);
        SetIterationTime(state, start);
        landed = landed && ds->RecNo() == Landing(c);
    }
    if (!landed || ds->ControlsDisabled())
        state.SkipWithError("the press did not land where the text is");
    dialog->Free();
}

// The limit's find of the same text from the first row.
void LimitFind(benchmark::State& state) {
    const auto c = static_cast<TTextClass>(state.range(0));
    List();
    const std::string needle = FindText(c).toStdString();
    bool landed = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::size_t row = lwlimits::FindRow(gRaw, needle, 0);
        SetIterationTime(state, start);
        landed = landed && static_cast<int>(row) + 1 == Landing(c);
    }
    if (!landed)
        state.SkipWithError("the limit's find did not land where the press lands");
}

BENCHMARK(BM_RawTexts)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_ShownTexts)->Apply(ManualFastest<5, 1>);
BENCHMARK(ProductFind)
    ->Name("BM_Find")
    ->DenseRange(Nowhere, LastRowOnly)
    ->Apply(ManualFastest<5, 1>);
BENCHMARK(LimitFind)
    ->Name("BM_LimitFind")
    ->DenseRange(Nowhere, LastRowOnly)
    ->Apply(ManualFastest<5, 1>);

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
    const char* classes[] = {"a text found nowhere", "digits only found nowhere",
                             "a Chinese text found nowhere", "a text of the last row only"};
    for (int c = Nowhere; c <= LastRowOnly; ++c)
        AddRatio(checks, reporter,
                 std::string("find ") + classes[c] + " under <全部> / the limit's find, 10^6 rows",
                 "BM_Find/" + std::to_string(c), "BM_LimitFind/" + std::to_string(c), kFindLimit);
    const int over = PrintChecks(checks);
    if (reporter.Errors)
        std::printf("a run failed\n");
    return over == 0 && !reporter.Errors ? 0 : 1;
}
