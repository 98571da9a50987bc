// Headless runs without XDG_RUNTIME_DIR: Qt's notice of its default runtime
// folder is dropped, its other warnings are not, and the folder Qt uses is
// private to the user.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "HostRun.h"
#include "host/RuntimeDirNotice.h"

namespace {

// Type and text both decide. The same text is dropped as a warning but kept as a critical message,
// and the row with "\nmore" is kept because a second line could carry something else. The
// ownership and permission warnings share the "QStandardPaths: " prefix, so matching the prefix
// alone would fail here.
TEST(RuntimeDirNotice, DropsOnlyTheNoticeOfTheDefaultFolder) {
    const struct {
        QtMsgType type;
        const char* message;
        bool dropped;
    } cases[] = {
        {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'",
         true},
        {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-a b'",
         true},
        {QtWarningMsg,
         "QStandardPaths: runtime directory '/tmp/runtime-root' is not owned by UID 0, but 1000",
         false},
        {QtWarningMsg,
         "QStandardPaths: wrong permissions on runtime directory /tmp/runtime-root, 0x7777 "
         "instead of 0x7700",
         false},
        {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'\nmore",
         false},
        {QtCriticalMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'", false},
        {QtWarningMsg, "This plugin does not support raise()", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRuntimeDirNotice(c.type, QString::fromUtf8(c.message)), c.dropped) << c.message;
}

TEST(RuntimeDirNotice, HeadlessRunsSayNothingOfIt) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString tmp = home.filePath(QStringLiteral("tmp"));
    // The folder must exist before the runs, as Qt creates only its own runtime folder inside it.
    ASSERT_TRUE(QDir().mkpath(tmp));
    QProcessEnvironment env = HostEnvironment(home.path());
    // A value inherited from the session would keep Qt from falling back to its default folder,
    // and the checks below would pass without testing anything.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Qt's default runtime folder lies in the temporary folder.
    env.insert(QStringLiteral("TMPDIR"), tmp);

    const QStringList runs[] = {
        {QStringLiteral("--dump")},
        {QStringLiteral("--screenshot"), home.filePath(QStringLiteral("window.png"))},
        {QStringLiteral("--export"), home.filePath(QStringLiteral("ledger.xlsx"))},
    };
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const THostRun run = RunHostProgram(QStringLiteral(LW_HOST_EXE), arguments, env, 300000);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_FALSE(run.Err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << run.Err.toStdString();
        // Wider than the check above: a complaint about the folder's owner or permissions is not
        // filtered, so it would show up here.
        EXPECT_FALSE(run.Err.contains(QStringLiteral("QStandardPaths"))) << run.Err.toStdString();
    }
    // Where Qt made its folder, it is the user's alone.
    for (const QFileInfo& folder :
         QDir(tmp).entryInfoList({QStringLiteral("runtime-*")}, QDir::Dirs | QDir::Hidden)) {
        // Qt reports the current user's rights beside the owner's, so the user bits are masked out
        // first. Mode 0700 reads as 0x7700 and leaves 0x7000, the three owner bits; mode 0750
        // reads as 0x7750, leaves 0x7050 and fails. With no matching folder nothing is checked.
        EXPECT_EQ(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            << folder.filePath().toStdString();
    }
}

} // namespace
