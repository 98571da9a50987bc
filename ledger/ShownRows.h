#pragma once
// TShownRows: the rows a list frame shows, as stored rows for a walk: its
// ADO data set's recordset in its order and under its filter, and, in
// multiple selection with rows selected, a test that keeps only the
// selected ones (a row is kept when its key is in the selection). The
// recordset is held, so the order stays valid while the walk runs.

#include <cstdint>
#include <functional>
#include <memory>

#include "data/Recordset.h"
#include "data/RowStore.h"

class TBaseListFrame;

struct TShownRows {
    RecordsetPtr Shown; // null: no rows
    std::shared_ptr<const RowStore> Rows;
    TRowView View;
    std::function<bool(std::uint32_t row)> Keep; // empty: every row of View
};

// The rows `frame` shows now (nothing without an open ADO data set). The
// test refers to the frame: use it while the frame and its selection stay.
TShownRows ShownRowsOf(TBaseListFrame& frame);
