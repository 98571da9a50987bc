#pragma once
// TWorkProgress: the progress of a long work over rows (an export, a print,
// a copy of the table), and its 取消.
//
// A run (Start … Stop) reports the rows it has done with Step. A run that
// takes longer than about a second (the host's TProgressSettings::Delay)
// shows its progress: once it has run that long, or earlier, from a tenth of
// it on, when the rows done so far let it predict a longer run. Shorter runs
// show nothing.
//
// Shown in a dialog (the default): application-modal over the view's window,
// titled with the caption ("导出Excel", "打印", "复制表格"), reading
// "正在导出：12,345 / 100,000 行" (digits grouped, CountText) over a progress
// bar, with the button "取消". While it is up, the event loop runs every 50 ms
// or so to keep it alive; the window stays held (TModalWork, which the caller
// keeps for the whole routine) and the application-modal dialog keeps input
// from it (the dialog's object name is "ReportProgress", for finding it).
// 取消 (or Escape, or the close box) makes the next Step answer
// false; the work then stops and leaves everything as it was. The dialog goes
// only when the run ends.
//
// On the terminal (TProgressSettings::OnTerminal, a headless host): no
// dialog and no 取消; the same line goes to stderr, renewed in place, and only
// when stderr is a terminal.
//
// A last phase that cannot be stopped (a workbook's packing) is shown with
// BeginBusy … EndBusy: its text over a busy bar; 取消 meanwhile reads
// "正在取消…" and the work learns of it when the phase ends.
//
// Cheap per row: the clock is read every 64 rows. Not thread-safe (the
// user-interface thread only).

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class TWorkProgress {
public:
    // `view`: the control the work is for, over whose window the dialog
    // stands; `caption`: the dialog's title; `doing`: what the line says it
    // does ("正在导出").
    TWorkProgress(QWidget* view, const QString& caption, const QString& doing);
    virtual ~TWorkProgress();
    TWorkProgress(const TWorkProgress&) = delete;
    TWorkProgress& operator=(const TWorkProgress&) = delete;

    // Begins a run over `rows` rows; hides what an earlier run showed.
    void Start(qint64 rows);
    // `done` rows are done; false once the run is cancelled.
    bool Step(qint64 done);
    // Ends the run: the dialog goes, the terminal line ends.
    void Stop();

    bool Cancelled() const { return FCancelled; }
    // The dialog of the current run, while it is shown (nullptr otherwise).
    QDialog* Dialog() const;
    QPushButton* CancelButton() const { return FCancel; }

    // A count as the progress and the works' notices write it: "999,246".
    static QString CountText(qint64 count);

protected:
    bool Running() const { return FRunning; }
    bool OnTerminal() const { return FOnTerminal; }
    bool Shown() const { return FShown; }
    // How long until the run has taken the delay (0 when it has).
    qint64 RemainingDelay() const;
    // Shows the progress with every row done, when it is not shown yet.
    void ShowAllDone();
    // The unstoppable phase: `text` over a busy bar, while it lasts.
    void BeginBusy(const QString& text);
    void EndBusy() { FBusy = false; }

private:
    void Show(qint64 done);
    void Cancel();
    void Update(qint64 done);
    QString Line(qint64 done) const;

    QPointer<QWidget> FView;
    QString FCaption;
    QString FDoing;
    qint64 FRows = 0;
    bool FRunning = false;
    bool FShown = false;
    bool FCancelled = false;
    bool FOnTerminal = false;
    bool FTerminalLine = false;
    bool FArrowCursor = false;
    bool FBusy = false;
    QElapsedTimer FClock;
    qint64 FLastUpdate = 0;
    qint64 FDelay = 1000;
    std::unique_ptr<QDialog> FDialog;
    QLabel* FLabel = nullptr;
    QProgressBar* FBar = nullptr;
    QPushButton* FCancel = nullptr;
};
