// The run-time libraries lwCommon and lwReport missing, present without
// their routines, or present but not loadable (a file that is no shared
// object): the window still opens; the accounting date falls back on the
// clock; the account-set column keeps its empty lists; the report actions
// show their messages; for a file that does not load, the loader's reason is
// kept and, in lwhost, written to its standard error.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "ModalDialogWatcher.h"
#include "ReliabilityHost.h"
#include "grid/DBGridEh.h"
#include "lwfalib/lwLibLoader.h"
#include "lwlib/lwDateTimePicker.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"

namespace {

enum class TLibraryState { Missing, WithoutRoutines, NotASharedObject };

// Fills `dir` with liblwCommon.so and liblwReport.so in the state given.
bool MakeLibraries(const QString& dir, TLibraryState state) {
    for (const char* name : {"liblwCommon.so", "liblwReport.so"}) {
        const QString file = QDir(dir).filePath(QString::fromLatin1(name));
        switch (state) {
        case TLibraryState::Missing:
            break;
        case TLibraryState::WithoutRoutines:
            // A real shared object that has none of the routines.
            if (!QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), file))
                return false;
            break;
        case TLibraryState::NotASharedObject:
            if (!WriteAll(file, QByteArray("this is not a shared object\n").repeated(64)))
                return false;
            break;
        }
    }
    return true;
}

TEST(RuntimeLibraryFaultsTest, MissingOrBrokenLibrariesGiveTheFallbacksAndMessages) {
    struct TCase {
        const char* Name;
        TLibraryState State;
        const char* Reason; // part of the loader's reason (nullptr: none kept)
    };
    const TCase cases[] = {
        {"libraries missing", TLibraryState::Missing, nullptr},
        {"libraries without the routines", TLibraryState::WithoutRoutines, nullptr},
        {"libraries that are no shared objects", TLibraryState::NotASharedObject, "liblwCommon.so"},
    };
    ASSERT_NE(ModuleEntry(), nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString libraries = dir.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(libraries));
        ASSERT_TRUE(MakeLibraries(libraries, c.State));

        TFaultyService service;
        TLedgerTestRow row;
        row.Book = 3;
        service.Rows = {row};
        RegisterTestHost(service, dir.filePath(QStringLiteral("host.ini")), libraries);
        const QDate before = QDate::currentDate();
        TForm* window = ModuleEntry()(L"", 0, nullptr);
        ASSERT_NE(window, nullptr);
        window->resize(870, 500);
        window->Perform(WM_MODULECOMMAND, MC_SELECTBOOKS, 3);
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        if (c.Reason) {
            EXPECT_TRUE(LastLibraryLoadError().contains(QString::fromLatin1(c.Reason)))
                << LastLibraryLoadError().toStdString();
            std::printf("[ %s ] loader: %s\n", c.Name, qPrintable(LastLibraryLoadError()));
        }

        // The accounting date is the clock's date (no step in the INI file).
        auto* begin = Named<TlwfDateTimePicker>(window, "begindate");
        ASSERT_NE(begin, nullptr);
        EXPECT_TRUE(begin->date() == before || begin->date() == QDate::currentDate())
            << begin->date().toString(Qt::ISODate).toStdString();

        // The account-set column has no dictionary: the code shows as it is.
        TDBGridEh* grid = GridOf(FirstFrame(window));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->model()->rowCount(), 1);
        EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0), Qt::DisplayRole).toString(),
                  QStringLiteral("3"));

        // The report actions say which routine they cannot load; nothing else.
        struct TAct {
            const char* Action;
            QString Text;
            QString Caption;
        };
        const TAct acts[] = {
            {"actExportExcel", QStringLiteral("无法载入动态库lwReport.dll中的ReportToExcel函数"),
             QStringLiteral("导出Excel")},
            {"actReportPrint", QStringLiteral("无法载入动态库lwReport.dll中的ReportPrint函数"),
             QStringLiteral("打印")},
        };
        for (const TAct& act : acts) {
            SCOPED_TRACE(act.Action);
            auto* action = Named<TAction>(window, act.Action);
            ASSERT_NE(action, nullptr);
            action->AsQObject()->setProperty("SaveFileDlg", false);
            action->AsQObject()->setProperty("DefaultFile", dir.filePath(QStringLiteral("x.xlsx")));
            ModalDialogWatcher watcher;
            action->Execute();
            ASSERT_EQ(watcher.Count(), 1);
            EXPECT_EQ(watcher.Dialogs()[0].text, act.Text);
            EXPECT_EQ(watcher.Dialogs()[0].title, act.Caption);
            EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Critical);
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.xlsx"))));
        window->Free();
        ClearHostServices();
    }
}

// lwhost beside a liblwReport.so that is no shared object: the export says
// which routine it cannot load, and the host's log (standard error) holds the
// loader's reason. The host and its libraries are copied into a folder of
// the test's own, as a person would install them.
TEST(RuntimeLibraryFaultsTest, HostLogsWhyALibraryDidNotLoad) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString bin = home.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QDir built(QFileInfo(QStringLiteral(LW_HOST_EXE)).absolutePath());
    for (const QString& name :
         built.entryList({QStringLiteral("lwhost"), QStringLiteral("lib*.so*")}, QDir::Files))
        if (name != QLatin1String("liblwReport.so")) {
            ASSERT_TRUE(QFile::copy(built.filePath(name), QDir(bin).filePath(name)))
                << name.toStdString();
        }
    ASSERT_TRUE(WriteAll(QDir(bin).filePath(QStringLiteral("liblwReport.so")),
                         QByteArray("garbage, not ELF\n").repeated(100)));
    const QString target = home.filePath(QStringLiteral("ledger.xlsx"));
    const THostRun run =
        RunHost(home.path(),
                {QStringLiteral("--database"), QStringLiteral("sqlite:") + home.filePath("l.db"),
                 QStringLiteral("--export"), target},
                {}, QDir(bin).filePath(QStringLiteral("lwhost")));
    std::printf("[ lwhost, liblwReport.so no shared object ] exit %d, stderr:\n%s", run.ExitCode,
                qPrintable(run.Err));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("无法载入动态库lwReport.dll中的ReportToExcel函数")))
        << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("liblwReport.so")) &&
                run.Err.contains(QStringLiteral("cannot load")))
        << "the loader's reason is not in the host's log: " << run.Err.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

// The libraries lwhost and the module are linked with (lwvcl, lwLib,
// lwfaLib, Qt) are found by the system's dynamic loader, which follows
// LD_LIBRARY_PATH before the programs' own folder (RUNPATH $ORIGIN): the
// platform's rule for linked libraries. A library planted in a folder that
// LD_LIBRARY_PATH names is loaded (here: fails to load) in place of ours.
TEST(RuntimeLibraryFaultsTest, LinkedLibrariesFollowLdLibraryPath) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString planted = home.filePath(QStringLiteral("planted"));
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_TRUE(WriteAll(QDir(planted).filePath(QStringLiteral("liblwvcl.so")),
                         QByteArray("not the class library\n")));
    const THostRun run = RunHost(home.path(), {QStringLiteral("--help")}, [&](QProcess& p) {
        QProcessEnvironment env = p.processEnvironment();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), planted);
        p.setProcessEnvironment(env);
    });
    EXPECT_EQ(run.ExitCode, 127);
    EXPECT_TRUE(run.Err.contains(QDir(planted).filePath(QStringLiteral("liblwvcl.so"))))
        << run.Err.toStdString();
    // Without it, ours.
    EXPECT_EQ(RunHost(home.path(), {QStringLiteral("--help")}).ExitCode, 0);
}

} // namespace
