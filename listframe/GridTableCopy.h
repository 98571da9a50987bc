#pragma once
// Copying a grid's table for pasting into a spreadsheet ("复制表格"), for any
// list that shows a grid: the records a filter keeps (every record without
// one), in the grid's order, as the grid shows them (TDBGridEhShownTable):
// the visible columns' titles, one line per record, then the footer rows,
// tab-separated; beside it the same table as HTML in which amounts and
// dates are numbers and dates with the grid's formats.
//
// Each text is written once, as UTF-8 bytes, into one buffer reserved from
// the row count (the bytes of the first rows times the rows to come), and
// the bytes go to the clipboard as they are: QMimeData keeps them under
// "text/plain" and "text/html" without a conversion (its text() decodes
// them only when asked) and the platform's clipboard hands the bytes on as
// UTF-8. So a copy needs about the bytes it puts on the clipboard.
//
// CopyGridTable runs the command: it holds the grid's window (TModalWork)
// with the hourglass, shows the progress of a copy longer than about a
// second (vcl/WorkProgress.h: "正在复制：111,552 / 999,246 行", 取消) and, when
// done, says "已复制 999,246 行" in a notice under the grid's titles
// (vcl/Notice.h). 取消 leaves the clipboard as it was ("复制已取消。").

#include <QByteArray>
#include <functional>

class TDBGridEh;
class TWorkProgress;

// Whether record `recNo` (1-based, the data set's active record while asked)
// goes into the copy.
using TCopyRowFilter = std::function<bool(int recNo)>;

// The two texts of a copy, and the records in them.
struct TGridTableTexts {
    QByteArray Text; // tab-separated, UTF-8
    QByteArray Html; // an HTML document, UTF-8
    qint64 Rows = 0;
};

// Writes the texts of `grid` into `out`. `keep` empty: every record;
// `expectedRows`: about how many records it keeps (the room reserved);
// `progress` (may be null): stepped per record walked, an answer of false
// stops the copy. False when stopped (`out` then holds nothing).
bool WriteGridTable(TDBGridEh& grid, const TCopyRowFilter& keep, qint64 expectedRows,
                    TGridTableTexts& out, TWorkProgress* progress);

// The command: writes the texts, puts them on the clipboard and says so, as
// above. Answers the records copied, -1 when cancelled.
qint64 CopyGridTable(TDBGridEh& grid, const TCopyRowFilter& keep, qint64 expectedRows);
