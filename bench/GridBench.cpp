// The grid paints only what it shows: painting one screenful of a grid over
// 10^6 ledger rows must cost at most 1.2 times the same screenful over 10^3
// rows. Both are measured in the same run; the program prints the ratio and
// exits non-zero when it is above the limit.

#include <QImage>
#include <map>
#include <memory>

#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/DB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "grid/DBGridEh.h"
#include "vcl/Application.h"

namespace {

using namespace lwbench;

constexpr double kLimit = 1.2;

// The eight ledger fields, rows made up from the row number.
std::shared_ptr<RowStore> LedgerStore(int rows) {
    auto store = std::make_shared<RowStore>();
    const int ztbh = AddColumn(*store, "l_ztbh", adInteger);
    const int rq = AddColumn(*store, "d_rq", adDBTimeStamp);
    const int tzlb = AddColumn(*store, "l_tzlb", adInteger);
    const int first = AddColumn(*store, "en_jtqdwjz", adDouble);
    AddColumn(*store, "en_jtjz", adDouble);
    AddColumn(*store, "en_zcfe", adDouble);
    AddColumn(*store, "en_jtbl", adDouble);
    const int last = AddColumn(*store, "en_je", adDouble);
    store->Reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        store->Column(ztbh).AppendInt(1 + i % 7);
        // Integer division gives twenty consecutive rows the same date: rows 0 to 19 hold 45000,
        // row 20 holds 45001, and row 999999 holds 94999.
        store->Column(rq).AppendReal(45000.0 + i / 20);
        store->Column(tzlb).AppendInt(1 + i % 2);
        // Walking from first to last needs the five double columns to be added one after another;
        // a column of another type put between them would get reals appended. Adding c makes
        // neighbouring columns of a row differ by 1.
        for (int c = first; c <= last; ++c)
            store->Column(c).AppendReal(1234567.123456 + i * 0.37 + c);
    }
    store->CommitRows();
    return store;
}

// One grid over its own store of the given number of rows, shown and positioned once, so that the
// timed loop only paints. It owns the three raw pointers.
struct GridSetup {
    TADODataSet* DataSet = nullptr;
    TDataSource* Source = nullptr;
    TDBGridEh* Grid = nullptr;
    QImage Image;

    explicit GridSetup(int rows) {
        DataSet = new TADODataSet(nullptr);
        DataSet->SetEnableBCD(false);
        DataSet->SetRecordset(Recordset::Create(LedgerStore(rows)));
        const char* formats[][2] = {{"en_jtqdwjz", ",##0.00########"},
                                    {"en_jtjz", ",##0.00##"},
                                    {"en_zcfe", ",##0.00######"},
                                    {"en_jtbl", ",##0.00########"},
                                    {"en_je", ",##0.00######"}};
        // The cast is unchecked, so the list above may name only numeric fields; all five are
        // adDouble columns.
        for (const auto& f : formats)
            static_cast<TNumericField*>(DataSet->FieldByName(QLatin1String(f[0])))
                ->SetDisplayFormat(QLatin1String(f[1]));
        Source = new TDataSource(nullptr);
        Source->SetDataSet(DataSet);
        Grid = new TDBGridEh(nullptr);
        Grid->SetOptionsEh(dghFixed3D | dghHighlightFocus | dghClearSelection | dghRowHighlight);
        // Columns follow the field order, which the code below relies on: index 2 is l_tzlb, and
        // the three narrow columns are the ones frozen.
        for (int i = 0; i < DataSet->FieldCount(); ++i) {
            TColumnEh* c = Grid->Columns()->Add();
            c->SetFieldName(DataSet->Fields()[i]->FieldName());
            c->SetWidth(i < 3 ? 80 : 110);
        }
        TColumnEh* kind = Grid->Columns()->Items(2);
        // Keys and names pair up by position, 1 with the first and 2 with the second, and the
        // store holds just these two values.
        kind->KeyList()->SetCommaText(QStringLiteral("1,2"));
        kind->PickList()->SetCommaText(QStringLiteral("计提,回补"));
        Grid->SetFrozenCols(3);
        Grid->SetRowHeight(18);
        Grid->SetDataSource(Source);
        Grid->resize(900, 700);
        Grid->show();
        // A screenful from the middle of the rows.
        DataSet->SetRecNo(rows / 2);
        // Made after the resize, so that the image has the size the grid is painted at.
        Image = QImage(Grid->size(), QImage::Format_ARGB32);
    }
    // Freed in the reverse order of creation: the grid before the source it reads through, the
    // source before its data set.
    ~GridSetup() {
        Free(Grid);
        Free(Source);
        Free(DataSet);
    }
    // A copy would free the same three objects a second time.
    GridSetup(const GridSetup&) = delete;
    GridSetup& operator=(const GridSetup&) = delete;

    void Paint() {
        Image.fill(Qt::white);
        Grid->render(&Image);
    }
};

// Keyed by row count and kept between calls, since the benchmark library may call the function
// repeatedly and building 10^6 rows each time would be slow.
std::map<int, std::unique_ptr<GridSetup>> gSetups;

void BM_GridPaint(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    // A missing key gets an empty pointer here, which the next lines fill through the reference.
    auto& setup = gSetups[rows];
    if (!setup)
        setup = std::make_unique<GridSetup>(rows);
    setup->Paint(); // warm caches
    for (auto _ : state) {
        setup->Paint();
        benchmark::DoNotOptimize(setup->Image.constBits());
    }
    // Reported so that both runs can be seen to paint equally many rows.
    state.counters["visible_rows"] = setup->Grid->VisibleDataRowCount();
}
BENCHMARK(BM_GridPaint)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(KeepFastest<7>);

} // namespace

int main(int argc, char** argv) {
    // The names carry the Arg values given at registration, so the two must change together.
    return RunWidgetBenchmarks(
        argc, argv, [] { gSetups.clear(); },
        {{"grid paint", "grid paint of a screenful, 10^6 rows / 10^3 rows", "BM_GridPaint/1000000",
          "BM_GridPaint/1000"}},
        kLimit);
}
