#pragma once
// lwExportUtils_NEW: the ready-made print and Excel export actions that a
// window puts on its tool bar. Each works on a report view (a windowed
// control; in the ledger window the shown list frame) and hands the printing
// or exporting to the report run-time library lwReport, found by name at each
// use (lwfalib/lwReportApi.h). The actions check their binding, ask for the
// target file, call the library and show its failures; nothing else.
//
// The actions are TActions (vcl/ActnList.h): a tool button bound to one shows
// its caption, hint and image and executes it when clicked. Their settings
// are Q_PROPERTYs, so the report library and a host read and write them by
// name (QObject::property / setProperty).
//
// Messages (lwMsgBox, OK only): an unbound action, a missing library or
// routine: error icon (16); a failure the library reports in its own words:
// warning icon (48). A cancelled file dialog shows nothing. Anything the
// library or the dialog raises passes on to the caller (the application's
// guard reports it).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "rtl/Variants.h"
#include "vcl/ActnList.h"

class TObject;

// The base report action: a report view and the report run.
class TRepExportAction : public TAction {
    Q_OBJECT
    // The control whose contents are printed or exported; not owned. The
    // owner rebinds it whenever another view is shown. A view that is
    // destroyed while bound reads as none (a weak reference), so a stale
    // binding gives the unbound message instead of touching freed memory.
    Q_PROPERTY(QWidget* ReportView READ ReportView WRITE SetReportView)
public:
    // Builds the action and binds its OnExecute to DoExecute.
    explicit TRepExportAction(TComponent* AOwner);
    ~TRepExportAction() override;

    QWidget* ReportView() const { return FReportView.data(); }
    void SetReportView(QWidget* view) { FReportView = view; }

    // The execute event (Sender ignored): without a report view, the message
    // "<class name>:未对ReportView赋值，程序调用失败。" under "调用失败" with the
    // error icon; otherwise ExecuteReport of the action's class.
    void DoExecute(TObject* Sender);

    // The report work. This version only clears the report flag; the derived
    // actions call it first.
    virtual void ExecuteReport();
    // Sets the report flag (nothing in the module calls it).
    virtual void RaiseReportFlag();

    // The name of the action's class, "TRepExportExcel" or "TRepPrintAction".
    QString ClassName() const;

private:
    QPointer<QWidget> FReportView;
    bool FReportFlag = false;
};

// Export to an Excel workbook (.xls or .xlsx) through the library's
// "ReportToExcel". Caption "导出Excel" until the owner gives another.
class TRepExportExcel : public TRepExportAction {
    Q_OBJECT
    // The proposed target file; used without asking when SaveFileDlg is false
    // and it is not empty.
    Q_PROPERTY(QString DefaultFile READ DefaultFile WRITE SetDefaultFile)
    // Always ask for the target file.
    Q_PROPERTY(bool SaveFileDlg READ SaveFileDlg WRITE SetSaveFileDlg)
    // Ask before replacing a workbook that a spreadsheet program has open
    // (rtl/OpenFileLock.h); on by default.
    Q_PROPERTY(bool ConfirmOpenFile READ ConfirmOpenFile WRITE SetConfirmOpenFile)
    Q_PROPERTY(QString ReportTitle READ ReportTitle WRITE SetReportTitle)
    Q_PROPERTY(bool ShowTitle READ ShowTitle WRITE SetShowTitle)
    // The folder of the last workbook chosen in the save dialog, where the
    // dialog starts next (the owner may keep it between runs).
    Q_PROPERTY(QString LastDir READ LastDir WRITE SetLastDir)
public:
    explicit TRepExportExcel(TComponent* AOwner);
    ~TRepExportExcel() override;

    QString DefaultFile() const { return FDefaultFile; }
    void SetDefaultFile(const QString& v) { FDefaultFile = v; }
    bool SaveFileDlg() const { return FSaveFileDlg; }
    void SetSaveFileDlg(bool v) { FSaveFileDlg = v; }
    bool ConfirmOpenFile() const { return FConfirmOpenFile; }
    void SetConfirmOpenFile(bool v) { FConfirmOpenFile = v; }
    QString ReportTitle() const { return FReportTitle; }
    void SetReportTitle(const QString& v) { FReportTitle = v; }
    bool ShowTitle() const { return FShowTitle; }
    void SetShowTitle(bool v) { FShowTitle = v; }
    QString LastDir() const { return FLastDir; }
    void SetLastDir(const QString& v) { FLastDir = v; }

    // The target file is DefaultFile, or the one the user chooses when
    // SaveFileDlg is set or DefaultFile is empty (cancel: nothing happens).
    // When a spreadsheet program has it open (its lock file lies beside it)
    // and ConfirmOpenFile is set, the question "文件 <path> 正被其他程序打开，
    // 仍要覆盖吗？" under "导出Excel" (是/否, 否 the default; 否: nothing happens).
    // Then "ReportToExcel" of lwReport.dll writes it; missing: error message
    // under "导出Excel"; false: the library's text under "导出Excel", warning
    // icon. A workbook written shows, without a click, the notice
    // "已导出到 <path>" (vcl/Notice.h) with the choices "打开文件" and
    // "打开所在文件夹" (QDesktopServices) at the visible tool button bound to
    // the action (else at the shown report view), until the user's next key
    // or click elsewhere, or 10 seconds.
    void ExecuteReport() override;

    // Asks for the target workbook in the save dialog (owned by the action
    // while it is shown): the .xls and .xlsx types, .xls preselected, default
    // extension xls, the action's caption as title, DefaultFile proposed,
    // confirmation before an existing file is replaced. It starts in
    // DefaultFile's folder when that is a full path, else in LastDir when that
    // folder exists, else in the user's documents folder. On confirmation the
    // chosen name goes to FileName, its folder to LastDir, and a chosen existing read-only file
    // loses its read-only attribute (when that cannot be done the library
    // reports the file as not writable). Answers whether the user confirmed;
    // FileName is empty otherwise.
    bool SelectFileName(QString& FileName);

private:
    QString FDefaultFile;
    bool FSaveFileDlg = false;
    bool FConfirmOpenFile = true;
    QString FReportTitle;
    bool FShowTitle = false;
    QString FLastDir;
};

// Print through the library's "ReportPrint" (preview and printer are the
// library's). No caption of its own. The settings are the library's; the
// action only passes itself.
class TRepPrintAction : public TRepExportAction {
    Q_OBJECT
    Q_PROPERTY(QString ReportTitle READ ReportTitle WRITE SetReportTitle)
    Q_PROPERTY(bool ShowTitle READ ShowTitle WRITE SetShowTitle)
    Q_PROPERTY(bool AutoFitColsWidth READ AutoFitColsWidth WRITE SetAutoFitColsWidth)
    // A variant, unassigned at first (an invalid QVariant by name).
    Q_PROPERTY(QVariant PagesInfo READ PagesInfoValue WRITE SetPagesInfoValue)
    Q_PROPERTY(QString PageFootControlName READ PageFootControlName WRITE SetPageFootControlName)
public:
    using TRepExportAction::TRepExportAction;
    ~TRepPrintAction() override;

    QString ReportTitle() const { return FReportTitle; }
    void SetReportTitle(const QString& v) { FReportTitle = v; }
    bool ShowTitle() const { return FShowTitle; }
    void SetShowTitle(bool v) { FShowTitle = v; }
    bool AutoFitColsWidth() const { return FAutoFitColsWidth; }
    void SetAutoFitColsWidth(bool v) { FAutoFitColsWidth = v; }
    Variant PagesInfo() const { return FPagesInfo; }
    void SetPagesInfo(const Variant& v) { FPagesInfo = v; }
    QString PageFootControlName() const { return FPageFootControlName; }
    void SetPageFootControlName(const QString& v) { FPageFootControlName = v; }

    // "ReportPrint" of lwReport.dll prints the view; missing: error message
    // under "打印"; false: the library's text under "打印", warning icon.
    void ExecuteReport() override;

private:
    QVariant PagesInfoValue() const { return VarToQVariant(FPagesInfo); }
    void SetPagesInfoValue(const QVariant& v) { FPagesInfo = QVariantToVar(v); }

    QString FReportTitle;
    bool FShowTitle = false;
    bool FAutoFitColsWidth = false;
    Variant FPagesInfo;
    QString FPageFootControlName;
};
