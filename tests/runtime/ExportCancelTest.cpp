// 取消 in each phase of an .xlsx export: while the rows are written the
// workbook is dropped unpacked (the packing never starts); while a finished
// workbook is packed (on a worker thread) the dialog stays up and live,
// reads "正在取消…", and the packed file is thrown away. The old workbook of
// that name stays in every case, and libxlsxwriter's scratch files lie in the
// target's folder, not in /tmp.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "WorkbookReader.h"
#include "runtime/lwReport/WorkbookWriter.h"
#ifdef LW_HAVE_REPORT_LIBRARY
#include "runtime/lwReport/ReportProgress.h"
#include "vcl/ModalWork.h"
#include "vcl/ProgressSettings.h"
#endif

using namespace lwreport;
using namespace lwreport::test;

namespace {

QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteText(const QString& file, const QByteArray& content) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void AddColumns(ReportTable& t) {
    for (const char* title : {"序号", "计提金额"}) {
        ReportColumn c;
        c.Title = QString::fromUtf8(title);
        c.Kind = ColumnKind::Number;
        t.AddColumn(c);
    }
}

// What this process's descriptors open, by descriptor number.
QStringList OpenFiles() {
    QStringList files;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        files << QFile::symLinkTarget(fds.filePath(fd));
    return files;
}

// A runner that packs on a thread of its own and then answers `cancel`,
// noting the files open while it packs.
class ThreadRunner : public PackingRunner {
public:
    explicit ThreadRunner(bool cancel) : FCancel(cancel) {}
    bool RunPacking(const std::function<void()>& pack) override {
        ++Calls;
        OpenWhilePacking = OpenFiles();
        std::thread worker(pack);
        worker.join();
        return FCancel;
    }
    int Calls = 0;
    QStringList OpenWhilePacking;

private:
    bool FCancel;
};

} // namespace

TEST(XlsxExport, ACancelInEitherPhaseKeepsTheOldWorkbookAndLeavesNothing) {
    const struct {
        const char* name;
        bool failInRows; // the table stops (as 取消 stops it) while rows are written
        bool cancelInPacking;
        int packings; // RunPacking calls
        bool written;
    } cases[] = {
        {"cancel while writing rows", true, false, 0, false},
        {"cancel while packing", false, true, 1, false},
        {"no cancel", false, false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("台账.xlsx"));
        WriteText(file, "the old workbook");
        const QStringList openBefore = OpenFiles();
        GeneratedTable table(20000, [&](qint64 row, int column, CellValue& v) {
            if (c.failInRows && row == 15000)
                throw EReportError(QStringLiteral("导出已取消。"));
            v.SetNumber(double(row) + column);
        });
        AddColumns(table);
        ThreadRunner runner(c.cancelInPacking);
        QString error;
        EXPECT_EQ(WriteWorkbook(table, file, error, &runner), c.written) << error.toStdString();
        EXPECT_EQ(runner.Calls, c.packings);
        if (c.written) {
            EXPECT_TRUE(ReadAll(file).startsWith("PK"));
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("导出已取消。"))) << error.toStdString();
            EXPECT_EQ(ReadAll(file), "the old workbook");
        }
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("台账.xlsx")});
        // Nothing stays open: the dropped workbook's scratch files are closed.
        EXPECT_EQ(OpenFiles(), openBefore);
        // libxlsxwriter's scratch file (the sheet's rows) lies in the target's
        // folder, like every file the export opens.
        for (const QString& open : runner.OpenWhilePacking)
            if (!openBefore.contains(open)) {
                EXPECT_TRUE(open.startsWith(dir.path() + u'/')) << open.toStdString();
            }
    }
}

#ifdef LW_HAVE_REPORT_LIBRARY

namespace {

// A click through the window system, as a person's click arrives.
void RealClick(QWidget* widget) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

QString LabelText(QDialog* dialog) {
    auto* label = dialog ? dialog->findChild<QLabel*>() : nullptr;
    return label ? label->text() : QString();
}

// The export's progress with a gate before the packing: the packing waits
// (on its worker thread) until the test opens the gate.
class GatedProgress : public PackingRunner {
public:
    explicit GatedProgress(ReportProgress& progress) : FProgress(progress) {}
    bool RunPacking(const std::function<void()>& pack) override {
        ++Calls;
        return FProgress.RunPacking([&] {
            Gate.acquire();
            pack();
        });
    }
    QSemaphore Gate;
    int Calls = 0;

private:
    ReportProgress& FProgress;
};

class ExportProgress : public ::testing::Test {
protected:
    void SetUp() override { TProgressSettings::SetDelay(0); }
    void TearDown() override { TProgressSettings::SetDelay(1000); }
    QTemporaryDir dir;
};

} // namespace

// A click on 取消 while rows are written ends the export at the next row:
// the workbook is never packed.
TEST_F(ExportProgress, CancelWhileRowsAreWrittenEndsWithoutPacking) {
    const QString file = dir.filePath(QStringLiteral("big.xlsx"));
    WriteText(file, "the old workbook");
    ReportProgress progress(nullptr, QStringLiteral("导出Excel"), QStringLiteral("正在导出"),
                            QStringLiteral("导出已取消。"));
    GatedProgress runner(progress);
    runner.Gate.release(1000);
    // Rows enough for minutes: only 取消 ends it soon.
    constexpr qint64 rows = 100'000'000;
    GeneratedTable table(rows, [&](qint64 row, int column, CellValue& v) {
        if (column == 0)
            progress.Step(row);
        v.SetNumber(double(row));
    });
    AddColumns(table);
    bool clicked = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        QDialog* dialog = progress.Dialog();
        if (!clicked && dialog && LabelText(dialog).startsWith(QStringLiteral("正在导出："))) {
            clicked = true;
            RealClick(progress.CancelButton());
        }
    });
    clicker.start(5);
    progress.Start(rows);
    QString error;
    EXPECT_FALSE(WriteWorkbook(table, file, error, &runner));
    progress.Stop();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(error.contains(QStringLiteral("导出已取消。"))) << error.toStdString();
    EXPECT_LT(table.CellsRead(), rows);
    EXPECT_EQ(runner.Calls, 0);
    EXPECT_EQ(ReadAll(file), "the old workbook");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("big.xlsx")});
}

// While the finished workbook is packed the dialog says so over a busy bar;
// 取消 (a click, or Escape) reads "正在取消…" and leaves the dialog up until
// the packing ends; then the file is discarded. Without 取消 the file is
// written.
TEST_F(ExportProgress, CancelWhilePackingWaitsForThePackingAndDiscardsTheFile) {
    enum class Input { Click, Escape, None };
    for (const Input input : {Input::Click, Input::Escape, Input::None}) {
        SCOPED_TRACE(static_cast<int>(input));
        const QString file = dir.filePath(QStringLiteral("packed.xlsx"));
        WriteText(file, "the old workbook");
        ReportProgress progress(nullptr, QStringLiteral("导出Excel"), QStringLiteral("正在导出"),
                                QStringLiteral("导出已取消。"));
        GatedProgress runner(progress);
        GeneratedTable table(
            1000, [](qint64 row, int column, CellValue& v) { v.SetNumber(double(row) + column); });
        AddColumns(table);
        QStringList seen;
        bool busy = false, stayedUp = false, sent = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QDialog* dialog = progress.Dialog();
            if (!dialog)
                return;
            const QString text = LabelText(dialog);
            if (seen.isEmpty() || seen.last() != text)
                seen << text;
            if (!sent && text == QStringLiteral("正在写入文件…")) {
                sent = true;
                busy = dialog->findChild<QProgressBar*>()->maximum() == 0;
                if (input == Input::Click)
                    RealClick(progress.CancelButton());
                else if (input == Input::Escape)
                    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
                else
                    runner.Gate.release();
                return;
            }
            if (sent && text == QStringLiteral("正在取消…") && runner.Gate.available() == 0) {
                // Still up and live while the packing goes on.
                stayedUp = dialog->isVisible() && !progress.CancelButton()->isEnabled();
                runner.Gate.release();
            }
        });
        driver.start(5);
        progress.Start(table.RowCount());
        QString error;
        const bool written = WriteWorkbook(table, file, error, &runner);
        progress.Stop();
        EXPECT_EQ(runner.Calls, 1);
        EXPECT_TRUE(busy);
        EXPECT_EQ(progress.Dialog(), nullptr);
        if (input == Input::None) {
            EXPECT_TRUE(written) << error.toStdString();
            EXPECT_EQ(seen, QStringList{QStringLiteral("正在写入文件…")});
            EXPECT_TRUE(ReadAll(file).startsWith("PK"));
        } else {
            EXPECT_FALSE(written);
            EXPECT_TRUE(stayedUp);
            EXPECT_EQ(seen,
                      (QStringList{QStringLiteral("正在写入文件…"), QStringLiteral("正在取消…")}));
            EXPECT_TRUE(error.contains(QStringLiteral("导出已取消。"))) << error.toStdString();
            EXPECT_EQ(ReadAll(file), "the old workbook");
        }
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("packed.xlsx")});
    }
}

#endif
