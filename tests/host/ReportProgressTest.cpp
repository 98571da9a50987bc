// The progress of exports and prints in the ledger window as lwhost makes
// it, with the progress shown from the start (the host's ProgressAfterMs
// setting at 0, so the sample ledger is long enough): the dialog counts the
// rows, 取消 (a real click) stops the export with no file and any old workbook
// as it was, and while the dialog is up nothing else runs in the window: no
// F5, no change of a filter, no close, no message 1594 (which waits for the
// end). 取消 while printing closes the preview and leaves no PDF file. A
// headless `lwhost --export` writes its progress on stderr only when
// stderr is a terminal.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "HostRun.h"
#include "SampleWindow.h"
#include "lwfalib/lwComboBook.h"
#include "lwlib/lwComboBoxValue.h"
#include "module/lwFxjjthbtz.h"
#include "vcl/ActnList.h"
#include "vcl/ProgressSettings.h"
#include "vcl/ToolBar.h"

namespace {

// Runs the events the last input left queued, then waits (bounded) until no
// modal dialog is up.
void SettleQueued() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
}

QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A click through the window system, as a person's click arrives (held back
// from a window that a modal dialog blocks).
void RealClick(QWidget* widget) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

// Runs a handler once the progress dialog is up (from the event loop that
// the export runs to keep the dialog alive), and closes the message boxes
// that follow, recording their texts. The progress dialog itself is left to
// the handler.
class ProgressWatcher : public QObject {
public:
    explicit ProgressWatcher(std::function<void(QWidget*)> onProgress)
        : FOnProgress(std::move(onProgress)) {
        qApp->installEventFilter(this);
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { CloseMessageBox(); });
        FTimer.start();
    }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }

    bool Seen() const { return FSeen; }
    QStringList Messages() const { return FMessages; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !FSeen &&
            watched->objectName() == QStringLiteral("ReportProgress")) {
            FSeen = true;
            QPointer<QWidget> dialog = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                this,
                [this, dialog] {
                    if (dialog && FOnProgress)
                        FOnProgress(dialog);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void CloseMessageBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || FClosed.contains(box))
            return;
        FClosed << box;
        FMessages << box->text();
        QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
    }

    std::function<void(QWidget*)> FOnProgress;
    QTimer FTimer;
    bool FSeen = false;
    QStringList FMessages;
    QList<QPointer<QMessageBox>> FClosed;
};

class ReportProgressTest : public SampleWindowTest {
protected:
    void SetUp() override {
        TProgressSettings::SetDelay(0);
        SampleWindowTest::SetUp();
    }
    void TearDown() override {
        SampleWindowTest::TearDown();
        TProgressSettings::SetDelay(1000);
    }

    // Exports with the tool bar's button into `file` without the save dialog
    // (as lwhost --export sets the action); `onProgress` runs once, with the
    // progress dialog up.
    void Export(const QString& file, const std::function<void(QWidget*)>& onProgress) {
        QObject* action =
            dynamic_cast<TAction*>(FWindow->FindComponent(QStringLiteral("actExportExcel")))
                ->AsQObject();
        ASSERT_TRUE(action->setProperty("SaveFileDlg", false));
        ASSERT_TRUE(action->setProperty("DefaultFile", file));
        FWatcher = std::make_unique<ProgressWatcher>(onProgress);
        RealClick(Named<TToolButton>("btnExcel"));
        // What the click left queued runs (a message box that may follow is
        // closed by the watcher); no dialog stays up.
        SettleQueued();
        FProgressSeen = FWatcher->Seen();
    }

    QStringList Messages() const { return FWatcher->Messages(); }

    std::unique_ptr<ProgressWatcher> FWatcher;
    bool FProgressSeen = false;
};

TEST_F(ReportProgressTest, NothingElseRunsInTheWindowAndCancelLeavesTheOldWorkbook) {
    TDBGridEh* grid = Show();
    ASSERT_NE(grid, nullptr);
    auto* books = Named<TlwComboBook>("cb_ztbh");
    auto* kind = Named<TlwComboBoxValue>("cbbLX");
    const QString target = FDir.filePath(QStringLiteral("ledger.xlsx"));
    const QByteArray old("an old workbook");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const QString chosenBefore = books->SelectedBooks();
    const int other = FBooks.last().Number;
    ASSERT_NE(chosenBefore, QString::number(other));
    int queriesDuring = -1;
    int queriesAtProgress = -1;

    Export(target, [&](QWidget* dialog) {
        const int queries = FQueries;
        queriesAtProgress = queries;
        // The dialog counts rows.
        auto* label = dialog->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("正在导出：")))
            << label->text().toStdString();
        EXPECT_TRUE(
            label->text().endsWith(QStringLiteral(" / %1 行").arg(grid->DataSet()->RecordCount())))
            << label->text().toStdString();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导出Excel"));
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);

        // F5, a click on the kind box, the close button, a close request and
        // message 1594: none of them runs now.
        QTest::keyClick(FWindow->windowHandle(), Qt::Key_F5);
        RealClick(kind);
        EXPECT_EQ(kind->ItemIndex(), 0);
        RealClick(Named<TToolButton>("btnClose"));
        FWindow->Close();
        EXPECT_TRUE(FWindow->isVisible());
        FWindow->Perform(WM_MODULECOMMAND, MC_SELECTBOOKS, other);
        EXPECT_EQ(books->SelectedBooks(), chosenBefore);
        queriesDuring = FQueries - queries;

        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        RealClick(cancel);
    });
    ASSERT_TRUE(FProgressSeen);
    EXPECT_EQ(queriesDuring, 0);
    EXPECT_EQ(Messages().join('|').toStdString(), "导出已取消。");
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(
        QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".xlsx")),
        QStringList{QStringLiteral("ledger.xlsx")});
    EXPECT_TRUE(FWindow->isVisible());

    // Once the export has ended the message arrives: it chooses the set and
    // queries once.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return books->SelectedBooks() == QString::number(other); }, 5000));
    EXPECT_EQ(FQueries, queriesAtProgress + 1);
    EXPECT_TRUE(FWindow->isVisible());
}

TEST_F(ReportProgressTest, CancelLeavesNoFileAndAnExportRunToTheEndWritesIt) {
    ASSERT_NE(Show(), nullptr);
    const QString target = FDir.filePath(QStringLiteral("new.xls"));
    Export(target, [](QWidget* dialog) { RealClick(dialog->findChild<QPushButton*>()); });
    ASSERT_TRUE(FProgressSeen);
    EXPECT_EQ(Messages().join('|').toStdString(), "导出已取消。");
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QDir(FDir.path()).entryList(QDir::Files).filter(QStringLiteral("new")).isEmpty());

    // Without 取消 the dialog goes with the end of the export.
    FProgressSeen = false;
    QPointer<QWidget> shown;
    Export(target, [&](QWidget* dialog) {
        shown = dialog;
        EXPECT_GE(dialog->findChild<QProgressBar*>()->value(), 0);
    });
    ASSERT_TRUE(FProgressSeen);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(' ').toStdString();
    EXPECT_TRUE(ReadAll(target).startsWith("\xD0\xCF\x11\xE0"));
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The preview draws only the page it shows, so the progress belongs to the
// print: 取消 while the pages are printed to a PDF file closes the preview and
// leaves no file.
TEST_F(ReportProgressTest, CancellingThePrintClosesThePreviewAndLeavesNoFile) {
    ASSERT_NE(Show(), nullptr);
    const QString pdf = FDir.filePath(QStringLiteral("cancelled.pdf"));
    FWatcher = std::make_unique<ProgressWatcher>([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("打印"));
        EXPECT_TRUE(
            dialog->findChild<QLabel*>()->text().startsWith(QStringLiteral("正在生成打印页：")));
        RealClick(dialog->findChild<QPushButton*>());
    });
    // The preview's 打印, then the print dialog with the PDF printer and the
    // file; a preview still open after the print is closed, and counted.
    bool printChosen = false;
    bool previewLeftOpen = false;
    QPointer<QWidget> preview;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal->inherits("lwreport::ReportPreview")) {
            if (!preview) {
                preview = modal;
                auto* action = modal->findChild<QAction*>(QStringLiteral("actPrint"));
                QPointer<QWidget> button = modal->findChild<QToolBar*>()->widgetForAction(action);
                // From the event loop: the print dialog's own loop runs this
                // timer again.
                QTimer::singleShot(0, [button] {
                    if (button)
                        RealClick(button);
                });
            } else if (printChosen && FWatcher->Seen() && !previewLeftOpen) {
                previewLeftOpen = true;
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            }
        } else if (modal->inherits("QPrintDialog") && !printChosen) {
            auto* printers = modal->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("filename"));
            const int pdfPrinter =
                printers ? printers->findText(QStringLiteral("PDF"), Qt::MatchContains) : -1;
            if (!name || pdfPrinter < 0)
                return;
            printers->setCurrentIndex(pdfPrinter);
            name->setText(pdf);
            printChosen = true;
            QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
        }
    });
    user.start(20);
    RealClick(Named<TToolButton>("btnPrint"));
    SettleQueued();
    EXPECT_TRUE(printChosen);
    EXPECT_TRUE(FWatcher->Seen());
    EXPECT_FALSE(previewLeftOpen) << "the preview stayed open after 取消";
    EXPECT_EQ(FWatcher->Messages().join('|').toStdString(), "打印已取消。");
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(
        QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden).filter("cancelled").isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The headless export, with the settings file asking for progress from the
// start: nothing on a pipe; the progress line on a terminal.
TEST(ReportProgressHost, HeadlessExportReportsProgressOnlyOnATerminal) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString settingsDir = home.filePath(QStringLiteral("data/lwhost"));
    ASSERT_TRUE(QDir().mkpath(settingsDir));
    {
        QFile ini(settingsDir + QStringLiteral("/lwhost.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[lwhost]\nProgressAfterMs=0\n");
    }
    const QString target = home.filePath(QStringLiteral("out.xlsx"));
    const THostRun piped = RunHost({QStringLiteral("--export"), target}, home.path());
    ASSERT_EQ(piped.ExitCode, 0) << piped.Err.toStdString();
    EXPECT_FALSE(piped.Err.contains(QStringLiteral("正在导出"))) << piped.Err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(target));

    // script(1) gives lwhost a terminal.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "no script(1) for a terminal";
    const QString command = QStringLiteral("'%1' --export '%2'")
                                .arg(QStringLiteral(LW_HOST_EXE), home.filePath("tty.xlsx"));
    const THostRun tty = RunHostThrough(
        script, {QStringLiteral("-qefc"), command, QStringLiteral("/dev/null")}, home.path());
    ASSERT_EQ(tty.ExitCode, 0) << tty.Err.toStdString();
    EXPECT_TRUE(tty.Out.contains(QStringLiteral("正在导出：0 / "))) << tty.Out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath("tty.xlsx")));
}

} // namespace
