#include "GridTableCopy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QString>
#include <algorithm>
#include <limits>
#include <memory>

#include "grid/DBGridEh.h"
#include "grid/DBGridEhShownTable.h"
#include "vcl/ModalWork.h"
#include "vcl/Notice.h"
#include "vcl/Screen.h"
#include "vcl/WorkProgress.h"

namespace {

const QString CopyCaption = QStringLiteral("复制表格");

// How long the notice of a copy stays, in milliseconds.
constexpr int CopyNoticeTime = 5000;

// The rows written before the room for the rest is reserved from them.
constexpr qint64 SampleRows = 64;

// Reserves room for `more` rows like the `written` ones that took the bytes
// of `out` from `rowsStart` on, and a little for the footer.
void ReserveRows(QByteArray& out, qsizetype rowsStart, qint64 written, qint64 more) {
    if (written <= 0 || more <= 0)
        return;
    const double perRow = double(out.size() - rowsStart) / double(written);
    const double wanted = double(out.size()) + perRow * double(more) * 1.0625 + 4096.0;
    // Beyond a quarter of the address space the buffer rather grows as needed.
    if (wanted < double(out.capacity()) ||
        wanted > double(std::numeric_limits<qsizetype>::max() / 4))
        return;
    out.reserve(static_cast<qsizetype>(wanted));
}

// The notice under the grid's titles (under the grid without them).
void ShowCopyNotice(TDBGridEh& grid, const QString& text) {
    if (!grid.isVisible())
        return;
    QWidget* anchor = grid.horizontalHeader()->isVisible() ? grid.horizontalHeader()
                                                           : static_cast<QWidget*>(&grid);
    ShowNotice(anchor, text, CopyNoticeTime);
}

} // namespace

bool WriteGridTable(TDBGridEh& grid, const TCopyRowFilter& keep, qint64 expectedRows,
                    TGridTableTexts& out, TWorkProgress* progress) {
    out = TGridTableTexts();
    const TDBGridEhShownTable table(grid);
    TDataSet* data = table.DataSet();
    const int count = table.RowCount();
    const qint64 rows = std::clamp<qint64>(expectedRows, 0, count);

    QString line;
    table.AppendTitleLine(line);
    line += u'\n';
    TDBGridEhShownTable::AppendUtf8(out.Text, line);
    table.AppendHtmlStart(out.Html);
    const qsizetype textRows = out.Text.size();
    const qsizetype htmlRows = out.Html.size();

    for (int recNo = 1; recNo <= count; ++recNo) {
        bool kept = true;
        if (keep) {
            TDataSet::ActiveRecordScope row(*data, recNo);
            kept = keep(recNo);
        }
        if (kept) {
            table.AppendRow(recNo, out.Text, out.Html);
            if (++out.Rows == SampleRows) {
                ReserveRows(out.Text, textRows, out.Rows, rows - out.Rows);
                ReserveRows(out.Html, htmlRows, out.Rows, rows - out.Rows);
            }
        }
        // Outside the record's scope: the progress may let the grid paint.
        if (progress && !progress->Step(recNo)) {
            out = TGridTableTexts();
            return false;
        }
    }
    for (int r = 0; r < table.FooterRowCount(); ++r) {
        line.resize(0);
        table.AppendFooterLine(line, r);
        line += u'\n';
        TDBGridEhShownTable::AppendUtf8(out.Text, line);
    }
    if (data)
        table.AppendHtmlFooter(out.Html);
    TDBGridEhShownTable::AppendHtmlEnd(out.Html);
    // The room reserved and not used goes back (a large buffer shrinks in
    // place).
    out.Text.squeeze();
    out.Html.squeeze();
    return true;
}

qint64 CopyGridTable(TDBGridEh& grid, const TCopyRowFilter& keep, qint64 expectedRows) {
    TGridTableTexts texts;
    {
        TModalWork hold(&grid);
        TScreenCursor busy(crHourGlass);
        TWorkProgress progress(&grid, CopyCaption, QStringLiteral("正在复制"));
        progress.Start(grid.DataSet() && grid.DataSet()->Active() ? grid.DataSet()->RecordCount()
                                                                  : 0);
        if (!WriteGridTable(grid, keep, expectedRows, texts, &progress)) {
            progress.Stop();
            ShowCopyNotice(grid, QStringLiteral("复制已取消。"));
            return -1;
        }
    }
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/plain"), texts.Text);
    mime->setData(QStringLiteral("text/html"), texts.Html);
    const qint64 rows = texts.Rows;
    texts = TGridTableTexts(); // the clipboard's copies are the only ones
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(mime.release());
    ShowCopyNotice(grid, QStringLiteral("已复制 %1 行").arg(TWorkProgress::CountText(rows)));
    return rows;
}
