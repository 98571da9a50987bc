// TBaseListFrame: "复制表格", copying the table for pasting into a
// spreadsheet. See Base_ListFrame.h.
//
// The copy holds the rows that count (with MultiSelect on and rows selected,
// those rows; otherwise every row), written by CopyGridTable
// (GridTableCopy.h: both texts once, as UTF-8, with the progress of a long
// copy and its 取消, and the notice "已复制 N 行"); above CopyAskRows rows the
// user is asked first, with the number of rows.
// Ctrl+C and Ctrl+Shift+C still copy one cell (Base_ListFramePresentation).

#include <QApplication>
#include <QMessageBox>
#include <algorithm>

#include "listframe/Base_ListFrame.h"
#include "listframe/GridTableCopy.h"
#include "vcl/Menus.h"
#include "vcl/WorkProgress.h"

namespace {

const QString CopyCaption = QStringLiteral("复制表格");

// Asks whether rows this many are to be copied.
bool ConfirmLargeCopy(int rows) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(CopyCaption);
    box.setText(QStringLiteral("要复制的表格共有 %1 行，复制可能需要较长时间，是否继续？")
                    .arg(TWorkProgress::CountText(rows)));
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
    TDataSet* data = DBGridEh1->DataSet();
    const int count = data && data->Active() ? data->RecordCount() : 0;
    const bool selected = FSelection && FSelection->Count() > 0 && count > 0;
    const int rows = selected ? std::min(count, FSelection->Count()) : count;
    if (rows > CopyAskRows && !ConfirmLargeCopy(rows))
        return;
    TCopyRowFilter keep;
    if (selected)
        keep = [this](int recNo) {
            return RowInSelection(recNo);
        };
    CopyGridTable(*DBGridEh1, keep, rows);
}
