/*
 * Gathers what a list frame shows at this moment: the recordset, its stored rows, their order and,
 * with rows selected, a test by key.
 */
#include "ledger/ShownRows.h"

#include "data/ADODB.h"
#include "data/DB.h"
#include "listframe/Base_ListFrame.h"
#include "listframe/RowKeys.h"

TShownRows ShownRowsOf(TBaseListFrame& frame) {
    TShownRows shown;
    auto* data = dynamic_cast<TADODataSet*>(frame.dsData ? frame.dsData->DataSet() : nullptr);
    if (!data || !data->Active() || !data->Recordset())
        return shown;
    shown.Shown = data->Recordset();
    shown.Rows = shown.Shown->SharedRows();
    shown.View = shown.Shown->View();
    TRowSelection* selection = frame.RowSelection();
    if (selection && selection->Count() > 0) {
        auto reader = std::make_shared<TRowKeyReader>(frame.KeyFields(), *shown.Shown);
        auto key = std::make_shared<Variant>();
        // Copies of this test share one reader and one key buffer, overwritten at each call, so it
        // serves one walk at a time.
        shown.Keep = [&frame, reader, key](std::uint32_t row) {
            reader->ReadStored(row, *key);
            return frame.IsSelected(*key);
        };
    }
    return shown;
}
