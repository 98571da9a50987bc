#include "ReportProgress.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "rtl/PooledTask.h"
#include "vcl/Controls.h"
#include "vcl/ProgressSettings.h"

namespace lwreport {

namespace {

// The dialog and the event loop are renewed this often, the terminal line
// less often.
constexpr qint64 DialogUpdateMs = 50;
constexpr qint64 TerminalUpdateMs = 250;
// The clock is read once per this many rows.
constexpr qint64 RowsPerCheck = 64;
// The bar's range: per mille of the rows (row counts may pass an int).
constexpr int BarRange = 1000;

bool StderrIsTerminal() {
    return isatty(fileno(stderr)) == 1;
}

// The progress dialog: Escape and the close box ask to cancel (onCancel) but
// leave it up; the run hides it when it ends.
class ProgressDialog : public QDialog {
public:
    ProgressDialog(QWidget* parent, std::function<void()> onCancel)
        : QDialog(parent), FOnCancel(std::move(onCancel)) {}
    void reject() override { FOnCancel(); }

private:
    std::function<void()> FOnCancel;
};

} // namespace

ReportProgress::ReportProgress(QWidget* view, const QString& caption, const QString& doing,
                               const QString& cancelled)
    : FView(view), FCaption(caption), FDoing(doing), FCancelledText(cancelled),
      FOnTerminal(TProgressSettings::OnTerminal()) {}

ReportProgress::~ReportProgress() {
    Stop();
}

void ReportProgress::Start(qint64 rows) {
    Stop();
    FRows = rows < 0 ? 0 : rows;
    FRunning = true;
    FShown = false;
    FCancelled = false;
    FLastUpdate = 0;
    FDelay = TProgressSettings::Delay();
    FClock.start();
}

void ReportProgress::Stop() {
    if (FDialog)
        FDialog->hide();
    if (FArrowCursor) {
        QGuiApplication::restoreOverrideCursor();
        FArrowCursor = false;
    }
    if (FTerminalLine) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        FTerminalLine = false;
    }
    FRunning = false;
    FShown = false;
    FPacking = false;
}

QDialog* ReportProgress::Dialog() const {
    return FShown && FDialog && FDialog->isVisible() ? FDialog.get() : nullptr;
}

QString ReportProgress::Line(qint64 done) const {
    return QStringLiteral("%1：%2 / %3 行").arg(FDoing).arg(done).arg(FRows);
}

void ReportProgress::Step(qint64 done) {
    if (!FRunning)
        return;
    if (FCancelled)
        throw EReportCancelled(FCancelledText);
    if (done % RowsPerCheck != 0)
        return;
    const qint64 elapsed = FClock.elapsed();
    if (!FShown) {
        // Predicted from a tenth of the delay on.
        const bool predicted =
            elapsed >= FDelay / 10 && done > 0 && elapsed * FRows / done >= FDelay;
        if (elapsed < FDelay && !predicted)
            return;
        Show(done);
    } else {
        const qint64 every = FOnTerminal ? TerminalUpdateMs : DialogUpdateMs;
        if (elapsed - FLastUpdate < every)
            return;
    }
    FLastUpdate = elapsed;
    Update(done);
    if (FCancelled)
        throw EReportCancelled(FCancelledText);
}

void ReportProgress::Show(qint64 done) {
    FShown = true;
    if (FOnTerminal)
        return;
    if (!FDialog) {
        QWidget* window = FView ? FView->window() : nullptr;
        FDialog = std::make_unique<ProgressDialog>(window, [this] { Cancel(); });
        FDialog->setObjectName(QStringLiteral("ReportProgress"));
        FDialog->setWindowTitle(FCaption);
        FDialog->setWindowModality(Qt::ApplicationModal);
        FDialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* layout = new QVBoxLayout(FDialog.get());
        FLabel = new QLabel(FDialog.get());
        FBar = new QProgressBar(FDialog.get());
        FBar->setRange(0, BarRange);
        FBar->setMinimumWidth(ScaleBy96(300));
        FCancel = new QPushButton(QStringLiteral("取消"), FDialog.get());
        FCancel->setAutoDefault(false);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(FCancel);
        layout->addWidget(FLabel);
        layout->addWidget(FBar);
        layout->addLayout(buttons);
        // 取消, Escape and the close box all cancel.
        QObject::connect(FCancel, &QPushButton::clicked, FDialog.get(), [this] { Cancel(); });
    }
    FLabel->setText(Line(done));
    FBar->setRange(0, BarRange);
    FCancel->setEnabled(true);
    FDialog->show();
    // The hourglass of the work stands over the window, not over 取消.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    FArrowCursor = true;
}

void ReportProgress::Update(qint64 done) {
    if (FOnTerminal) {
        if (!StderrIsTerminal())
            return;
        std::fputs(("\r" + Line(done)).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        FTerminalLine = true;
        return;
    }
    FLabel->setText(Line(done));
    FBar->setValue(FRows > 0 ? static_cast<int>(done * BarRange / FRows) : 0);
    QCoreApplication::processEvents();
}

void ReportProgress::Cancel() {
    FCancelled = true;
    if (FPacking && FLabel) {
        FLabel->setText(QStringLiteral("正在取消…"));
        FCancel->setEnabled(false);
    }
}

void ReportProgress::ShowPacking() {
    if (FOnTerminal || !FDialog)
        return;
    FLabel->setText(FCancelled ? QStringLiteral("正在取消…") : QStringLiteral("正在写入文件…"));
    FBar->setRange(0, 0); // busy
    FCancel->setEnabled(!FCancelled);
}

bool ReportProgress::RunPacking(const std::function<void()>& pack) {
    // The worker signals its end, then wakes the event loop with an empty
    // call queued to the application.
    TPooledTask task(*QThreadPool::globalInstance(), pack, [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] {}, Qt::QueuedConnection);
    });
    if (!FRunning || FOnTerminal || !QCoreApplication::instance()) {
        task.Wait();
        return FCancelled;
    }
    FPacking = true;
    if (!FShown) {
        // Shown only once the work as a whole has taken the delay, as rows are.
        const qint64 wait = std::max<qint64>(0, FDelay - FClock.elapsed());
        if (task.WaitFor(static_cast<int>(std::min<qint64>(wait, 1 << 30)))) {
            FPacking = false;
            return FCancelled;
        }
        Show(FRows);
    }
    ShowPacking();
    // Input reaches only the application-modal dialog; the window stays held.
    while (!task.WaitFor(0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FPacking = false;
    return FCancelled;
}

} // namespace lwreport
