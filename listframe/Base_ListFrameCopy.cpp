// TBaseListFrame: "复制表格", copying the table for pasting into a
// spreadsheet. See Base_ListFrame.h.
//
// The copy holds the rows that count (with MultiSelect on and rows selected,
// those rows; otherwise every row), in the grid's order, as the grid shows
// them (TDBGridEhShownTable): the visible columns' titles first, one line per
// row, then the footer rows, tab-separated; beside it on the clipboard the
// same table as HTML, in which amounts and dates are numbers and dates with
// the grid's formats. One walk over the rows, with the hourglass; above
// CopyAskRows rows the user is asked first, with the number of rows.
// Ctrl+C and Ctrl+Shift+C still copy one cell (Base_ListFramePresentation).

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <memory>

#include "grid/DBGridEhShownTable.h"
#include "listframe/Base_ListFrame.h"
#include "vcl/Menus.h"
#include "vcl/Screen.h"

namespace {

const QString CopyCaption = QStringLiteral("复制表格");

// Asks whether rows this many are to be copied.
bool ConfirmLargeCopy(int rows) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(CopyCaption);
    box.setText(
        QStringLiteral("要复制的表格共有 %1 行，复制可能需要较长时间，是否继续？").arg(rows));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

void TBaseListFrame::CreateCopyTableItem() {
    NacCopyTable = NewMenuItem("NacCopyTable", nullptr, CopyCaption);
    NacCopyTable->OnClick = TNotifyEvent(this, &TBaseListFrame::CopyTableClick);
}

void TBaseListFrame::CopyTableClick(TObject*) {
    const TDBGridEhShownTable table(*DBGridEh1);
    TDataSet* data = table.DataSet();
    const int count = table.RowCount();
    const bool selected = FSelection && FSelection->Count() > 0 && data;
    const int rows = selected ? std::min(count, FSelection->Count()) : count;
    if (rows > CopyAskRows && !ConfirmLargeCopy(rows))
        return;

    TScreenCursor busy(crHourGlass);
    QString text = TDBGridEhShownTable::Line(table.Titles());
    text += u'\n';
    QByteArray html;
    table.AppendHtmlStart(html);
    for (int recNo = 1; recNo <= count; ++recNo) {
        if (selected) {
            TDataSet::ActiveRecordScope row(*data, recNo);
            if (!RowInSelection(recNo))
                continue;
        }
        text += TDBGridEhShownTable::Line(table.RowTexts(recNo));
        text += u'\n';
        table.AppendHtmlRow(html, recNo);
    }
    if (data) {
        for (const QStringList& footer : table.FooterTexts()) {
            text += TDBGridEhShownTable::Line(footer);
            text += u'\n';
        }
        table.AppendHtmlFooter(html);
    }
    TDBGridEhShownTable::AppendHtmlEnd(html);

    auto mime = std::make_unique<QMimeData>();
    mime->setText(text);
    mime->setData(QStringLiteral("text/html"), html);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(mime.release());
}
