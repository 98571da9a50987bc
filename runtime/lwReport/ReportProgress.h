#pragma once
// ReportProgress: the progress of a long export or print, and its 取消.
//
// A run (Start … Stop) reports the rows it has done with Step. A run that
// takes longer than about a second (the host's TProgressSettings::Delay)
// shows its progress: once it has run that long, or earlier, from a tenth of
// it on, when the rows done so far let it predict a longer run. Shorter runs
// show nothing.
//
// Shown in a dialog (the default): application-modal over the report view's
// window, titled with the caption ("导出Excel", "打印"), reading
// "正在导出：12345 / 100000 行" over a progress bar, with the button "取消".
// While it is up, the event loop runs every 50 ms or so to keep it alive;
// the window stays held (TModalWork, which the caller keeps for the whole
// routine) and the application-modal dialog keeps input from it. 取消 (or
// closing the dialog) makes the next Step throw EReportCancelled ("导出已取消。",
// "打印已取消。"), which the writers and the printer take as a failure: they
// leave no file and any old one as it was.
//
// On the terminal (TProgressSettings::OnTerminal, a headless host): no
// dialog and no 取消; the same line goes to stderr, renewed in place, and only
// when stderr is a terminal.
//
// Cheap per row: the clock is read every 64 rows.
//
// The packing of a finished .xlsx workbook (PackingRunner.h), which cannot be
// stopped, runs on a worker thread of Qt's global pool while the dialog reads
// "正在写入文件…" over a busy bar and stays live; 取消 there reads "正在取消…",
// and the dialog goes when the packing ends (the writer discards the file).
// Escape and the close box cancel as 取消 does; the dialog goes only when the
// run ends. The worker touches no widget: it only wakes the event loop.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

#include "PackingRunner.h"
#include "ReportError.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace lwreport {

LW_DECLARE_EXCEPTION(EReportCancelled, EReportError)

class ReportProgress : public PackingRunner {
public:
    // `view`: the report view, over whose window the dialog stands;
    // `caption`: the dialog's title; `doing`: what the line says it does
    // ("正在导出"); `cancelled`: the text of a cancelled run.
    ReportProgress(QWidget* view, const QString& caption, const QString& doing,
                   const QString& cancelled);
    ~ReportProgress() override;
    ReportProgress(const ReportProgress&) = delete;
    ReportProgress& operator=(const ReportProgress&) = delete;

    // Begins a run over `rows` rows; hides what an earlier run showed.
    void Start(qint64 rows);
    // `done` rows are done. EReportCancelled after 取消.
    void Step(qint64 done);
    // Ends the run: the dialog goes, the terminal line ends.
    void Stop();

    // Runs pack on a worker thread, showing the packing phase (PackingRunner).
    bool RunPacking(const std::function<void()>& pack) override;

    bool Cancelled() const { return FCancelled; }
    // The dialog of the current run, while it is shown (nullptr otherwise).
    QDialog* Dialog() const;
    QPushButton* CancelButton() const { return FCancel; }

private:
    void Show(qint64 done);
    void Cancel();
    void ShowPacking();
    void Update(qint64 done);
    QString Line(qint64 done) const;

    QPointer<QWidget> FView;
    QString FCaption;
    QString FDoing;
    QString FCancelledText;
    qint64 FRows = 0;
    bool FRunning = false;
    bool FShown = false;
    bool FCancelled = false;
    bool FOnTerminal = false;
    bool FTerminalLine = false;
    bool FArrowCursor = false;
    bool FPacking = false;
    QElapsedTimer FClock;
    qint64 FLastUpdate = 0;
    qint64 FDelay = 1000;
    std::unique_ptr<QDialog> FDialog;
    QLabel* FLabel = nullptr;
    QProgressBar* FBar = nullptr;
    QPushButton* FCancel = nullptr;
};

} // namespace lwreport
