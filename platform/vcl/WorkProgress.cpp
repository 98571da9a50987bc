#include "WorkProgress.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "Controls.h"
#include "ProgressSettings.h"
#include "rtl/Assert.h"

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

TWorkProgress::TWorkProgress(QWidget* view, const QString& caption, const QString& doing)
    : FView(view), FCaption(caption), FDoing(doing), FOnTerminal(TProgressSettings::OnTerminal()) {}

TWorkProgress::~TWorkProgress() {
    Stop();
}

QString TWorkProgress::CountText(qint64 count) {
    // Grouped by three with ",", as the texts of this program are written.
    static const QLocale grouped(QLocale::Chinese, QLocale::China);
    return grouped.toString(count);
}

void TWorkProgress::Start(qint64 rows) {
    Stop();
    FRows = rows < 0 ? 0 : rows;
    FRunning = true;
    FShown = false;
    FCancelled = false;
    FLastUpdate = 0;
    FDelay = TProgressSettings::Delay();
    FClock.start();
}

void TWorkProgress::Stop() {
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
    FBusy = false;
}

QDialog* TWorkProgress::Dialog() const {
    return FShown && FDialog && FDialog->isVisible() ? FDialog.get() : nullptr;
}

QString TWorkProgress::Line(qint64 done) const {
    return QStringLiteral("%1：%2 / %3 行").arg(FDoing, CountText(done), CountText(FRows));
}

bool TWorkProgress::Step(qint64 done) {
    if (!FRunning)
        return true;
    // Each step names a row of the run.
    LW_ASSERT(done >= 0 && done <= FRows);
    if (FCancelled)
        return false;
    if (done % RowsPerCheck != 0)
        return true;
    const qint64 elapsed = FClock.elapsed();
    if (!FShown) {
        // Predicted from a tenth of the delay on.
        const bool predicted =
            elapsed >= FDelay / 10 && done > 0 && elapsed * FRows / done >= FDelay;
        if (elapsed < FDelay && !predicted)
            return true;
        Show(done);
    } else {
        const qint64 every = FOnTerminal ? TerminalUpdateMs : DialogUpdateMs;
        if (elapsed - FLastUpdate < every)
            return true;
    }
    FLastUpdate = elapsed;
    Update(done);
    return !FCancelled;
}

qint64 TWorkProgress::RemainingDelay() const {
    return std::max<qint64>(0, FDelay - FClock.elapsed());
}

void TWorkProgress::ShowAllDone() {
    if (!FShown)
        Show(FRows);
}

void TWorkProgress::Show(qint64 done) {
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

void TWorkProgress::Update(qint64 done) {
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

void TWorkProgress::Cancel() {
    FCancelled = true;
    if (FBusy && FLabel) {
        FLabel->setText(QStringLiteral("正在取消…"));
        FCancel->setEnabled(false);
    }
}

void TWorkProgress::BeginBusy(const QString& text) {
    FBusy = true;
    if (FOnTerminal || !FDialog)
        return;
    FLabel->setText(FCancelled ? QStringLiteral("正在取消…") : text);
    FBar->setRange(0, 0); // busy
    FCancel->setEnabled(!FCancelled);
}
