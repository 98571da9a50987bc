#include "report/lwExportUtils_NEW.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QStandardPaths>
#include <QUrl>
#include <memory>
#include <string>

#include "lwfalib/lwLibLoader.h"
#include "lwfalib/lwReportApi.h"
#include "lwlib/lwMsgBox.h"
#include "rtl/FileUtils.h"
#include "rtl/OpenFileLock.h"
#include "vcl/Dialogs.h"
#include "vcl/Notice.h"
#include "vcl/ToolBar.h"

namespace {

const QString ExcelFilter =
    QStringLiteral("Excel 工作簿97-2003（*.xls）|*.xls|Excel 工作簿（*.xlsx）|*.xlsx");

// How long the notice of a written workbook stays at most, in milliseconds.
constexpr int ExportNoticeTime = 10000;

// The notice of a written workbook, which needs no click: at the visible
// tool button bound to `action` on the view's window, else at the view
// itself, offering to open the workbook or its folder with the desktop's
// programs. Nothing without a shown view.
void ShowExportNotice(TAction* action, QWidget* view, const QString& fileName) {
    if (!view || !view->isVisible())
        return;
    QWidget* anchor = view;
    for (TToolButton* button : view->window()->findChildren<TToolButton*>())
        if (button->Action() == action && button->isVisible()) {
            anchor = button;
            break;
        }
    const QFileInfo written(fileName);
    const QString path = written.absoluteFilePath();
    const QString folder = written.absolutePath();
    ShowNotice(anchor, QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)),
               ExportNoticeTime,
               {{QStringLiteral("打开文件"),
                 [path] {
                     QDesktopServices::openUrl(QUrl::fromLocalFile(path));
                 }},
                {QStringLiteral("打开所在文件夹"), [folder] {
                     QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
                 }}});
}

// Whether to replace a workbook that a spreadsheet program has open (its lock
// file beside it); 否 is the default.
bool ConfirmReplaceOpen(const QString& fileName) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("导出Excel"));
    box.setText(QStringLiteral("文件 %1 正被其他程序打开，仍要覆盖吗？")
                    .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// ---------------------------------------------------------------------------
// TRepExportAction

TRepExportAction::TRepExportAction(TComponent* AOwner) : TAction(AOwner) {
    OnExecute = TNotifyEvent(this, &TRepExportAction::DoExecute);
}

TRepExportAction::~TRepExportAction() = default;

QString TRepExportAction::ClassName() const {
    return QString::fromLatin1(metaObject()->className());
}

void TRepExportAction::DoExecute(TObject* /*Sender*/) {
    if (!ReportView()) {
        lwMsgBox(ClassName() + QStringLiteral(":未对ReportView赋值，程序调用失败。"),
                 QStringLiteral("调用失败"), MB_ICONERROR);
        return;
    }
    ExecuteReport();
}

void TRepExportAction::ExecuteReport() {
    FReportFlag = false;
}

void TRepExportAction::RaiseReportFlag() {
    FReportFlag = true;
}

// ---------------------------------------------------------------------------
// TRepExportExcel

TRepExportExcel::TRepExportExcel(TComponent* AOwner) : TRepExportAction(AOwner) {
    SetCaption(QStringLiteral("导出Excel"));
}

TRepExportExcel::~TRepExportExcel() = default;

void TRepExportExcel::ExecuteReport() {
    TRepExportAction::ExecuteReport();
    QString fileName = FDefaultFile;
    if (FSaveFileDlg || fileName.isEmpty()) {
        if (!SelectFileName(fileName))
            return;
    }
    if (FConfirmOpenFile && !OpenFileLock(fileName).isEmpty() && !ConfirmReplaceOpen(fileName))
        return;
    const auto proc = GetLibProcAddress<TReportToExcelProc>(
        QString::fromLatin1(LwReportLibrary), QString::fromLatin1(LwReportToExcelRoutine));
    if (!proc) {
        lwMsgBox(QStringLiteral("无法载入动态库lwReport.dll中的ReportToExcel函数"),
                 QStringLiteral("导出Excel"), MB_ICONERROR);
        return;
    }
    const std::wstring wideName = fileName.toStdWString();
    QString errorText;
    if (!proc(this, ReportView(), wideName.c_str(), &errorText)) {
        lwMsgBox(errorText, QStringLiteral("导出Excel"), MB_ICONWARNING);
        return;
    }
    ShowExportNotice(this, ReportView(), fileName);
}

bool TRepExportExcel::SelectFileName(QString& FileName) {
    FileName.clear();
    const std::unique_ptr<TSaveDialog, TFreeComponent> dialog(new TSaveDialog(this));
    dialog->SetFilter(ExcelFilter);
    dialog->SetFilterIndex(1);
    dialog->SetDefaultExt(QStringLiteral("xls"));
    dialog->SetTitle(Caption());
    dialog->SetOptions(dialog->Options() | ofOverwritePrompt);
    dialog->SetFileName(FDefaultFile);
    // The folder last used, else the documents folder (else the home
    // folder), never the working directory.
    QString start = FLastDir;
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    dialog->SetInitialDir(start);
    const bool chosen = dialog->Execute();
    if (chosen) {
        FileName = dialog->FileName();
        FLastDir = QDir::toNativeSeparators(QFileInfo(FileName).absolutePath());
        // The user agreed to replace the file; a failure to clear the
        // attribute leaves the file as it is, and the library then reports
        // it as not writable.
        if (FileExists(FileName) && FileIsReadOnly(FileName))
            FileSetReadOnly(FileName, false);
    }
    return chosen;
}

// ---------------------------------------------------------------------------
// TRepPrintAction

TRepPrintAction::~TRepPrintAction() = default;

void TRepPrintAction::ExecuteReport() {
    TRepExportAction::ExecuteReport();
    const auto proc = GetLibProcAddress<TReportPrintProc>(
        QString::fromLatin1(LwReportLibrary), QString::fromLatin1(LwReportPrintRoutine));
    if (!proc) {
        lwMsgBox(QStringLiteral("无法载入动态库lwReport.dll中的ReportPrint函数"),
                 QStringLiteral("打印"), MB_ICONERROR);
        return;
    }
    QString errorText;
    if (!proc(this, ReportView(), &errorText))
        lwMsgBox(errorText, QStringLiteral("打印"), MB_ICONWARNING);
}
