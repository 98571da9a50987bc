// The settings file under faults: a process killed at random moments while
// WriteIniValue writes leaves the old or the new file, never a truncated or
// mixed one; a file that is not valid GBK is read without a crash, and a
// write of another key keeps its bytes as they were. lwhost's own settings
// files (the user's lwhost.ini and the INI file beside the executable) of
// every kind: what cannot serve is said in one warning and left as it is;
// a regular file that cannot be written fails the run after its output.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ReliabilityHost.h"
#include "lwlib/lwIni.h"

namespace {

constexpr int ValueLength = 300000;
const QByteArray Head =
    "; settings of the test host\r\n[Keep]\r\nfirst=1\r\nname=信托\r\n[Big]\r\n";
const QByteArray Tail = "\r\n[After]\r\nlast=z\r\n";

QByteArray Settings(char letter) {
    return Head + "Value=" + QByteArray(ValueLength, letter) + Tail;
}

// The writer run as a child process: it rewrites the big value with the
// next letter, again and again, and says "w" after each write, until it is
// killed. Run only by WriteIsAllOrNothingWhenKilled.
TEST(SettingsFileFaultsTest, DISABLED_WriterChild) {
    const QString file = qEnvironmentVariable("LW_INI_CHILD_FILE");
    ASSERT_FALSE(file.isEmpty());
    for (int i = 1;; ++i) {
        WriteIniValue(file, QStringLiteral("Big"), QStringLiteral("Value"),
                      Variant(QString(ValueLength, QLatin1Char('A' + i % 26))));
        std::fputs("w\n", stdout);
        std::fflush(stdout);
    }
}

TEST(SettingsFileFaultsTest, WriteIsAllOrNothingWhenKilled) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("host.ini"));
    QRandomGenerator random(20261222);
    const QByteArray gbkName = QByteArray::fromHex("d0c5cdd0"); // 信托 in GBK
    QByteArray head = Head;
    head.replace("信托", gbkName);
    int killedWhileWriting = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WriteAll(file, QByteArray(Settings('A')).replace("信托", gbkName)));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LW_INI_CHILD_FILE"), file);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=SettingsFileFaultsTest.DISABLED_WriterChild")});
        ASSERT_TRUE(child.waitForStarted(30000));
        // Kill after a random number of whole writes (0 to 4), in the next one.
        const int writes = static_cast<int>(random.bounded(5));
        QByteArray out;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                child.waitForReadyRead(10);
                out += child.readAllStandardOutput();
                return out.count("w\n") >= writes || child.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        child.kill();
        child.waitForFinished(30000);
        if (out.count("w\n") == writes)
            ++killedWhileWriting;

        // One whole file: the head, one letter throughout, the tail.
        const QByteArray now = ReadAll(file);
        const QByteArray prefix = head + "Value=";
        ASSERT_EQ(now.size(), prefix.size() + ValueLength + Tail.size()) << "truncated or grown";
        ASSERT_TRUE(now.startsWith(prefix));
        ASSERT_TRUE(now.endsWith(Tail));
        const QByteArray value = now.mid(prefix.size(), ValueLength);
        EXPECT_EQ(value, QByteArray(ValueLength, value[0])) << "a mixed value";
        QString read;
        ReadIniValue(file, QStringLiteral("Keep"), QStringLiteral("name"), read);
        EXPECT_EQ(read, QStringLiteral("信托"));
    }
    std::printf("[ settings writer killed 20 times ] every file whole\n");
    EXPECT_GT(killedWhileWriting, 0);
}

TEST(SettingsFileFaultsTest, FileThatIsNotValidGbkKeepsItsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("host.ini"));
    struct TCase {
        const char* Name;
        QByteArray Line;
    };
    const TCase cases[] = {
        {"lone lead byte", QByteArray("bad=\x81\r\n")},
        {"lead byte before a blank", QByteArray("bad=\x81 x\r\n")},
        {"bytes 0x80 and 0xFF", QByteArray("bad=\x80\xff\xfe\r\n")},
        {"UTF-8 text", QByteArray("bad=\xe4\xbf\xa1\xe6\x89\x98\r\n")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray before = QByteArray("[A]\r\n") + c.Line + "ok=1\r\n[B]\r\nx=2\r\n";
        ASSERT_TRUE(WriteAll(file, before));
        int ok = 0;
        ReadIniValue(file, QStringLiteral("A"), QStringLiteral("ok"), ok);
        EXPECT_EQ(ok, 1);
        QString bad = QStringLiteral("kept");
        ReadIniValue(file, QStringLiteral("A"), QStringLiteral("bad"), bad); // no crash
        try {
            WriteIniValue(file, QStringLiteral("B"), QStringLiteral("y"), Variant(3));
        } catch (const EIniFileException& e) {
            // Refusing to rewrite the file is sound too; it must stay as it was.
            std::printf("[ settings, %s ] write refused: %s\n", c.Name, qPrintable(e.Message()));
            EXPECT_EQ(ReadAll(file), before);
            continue;
        }
        const QByteArray after = ReadAll(file);
        EXPECT_EQ(after, before + "y=3\r\n") << "the other lines changed";
        std::printf("[ settings, %s ] read without a crash, write kept the other bytes\n", c.Name);
    }
}

// lwhost's lines on standard error (Qt's notices left out).
QStringList HostLines(const QString& err) {
    QStringList lines;
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QStringLiteral("lwhost: ")))
            lines << line;
    return lines;
}

// What lies at `path`, not followed: its type and, for a link, where it
// leads.
QString EntryAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    const QFileInfo info(path);
    return QStringLiteral("%1 %2").arg(st.st_mode & S_IFMT, 0, 8).arg(info.symLinkTarget());
}

class HostSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FHome.isValid());
        FDatabase = FHome.filePath(QStringLiteral("l.db"));
        const THostRun run = RunHost(
            FHome.path(), {QStringLiteral("--init-database"), QStringLiteral("sqlite:") + FDatabase,
                           QStringLiteral("--seed-rows"), QStringLiteral("40")});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        FSettings = FHome.filePath(QStringLiteral("data/lwhost/lwhost.ini"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(FSettings).absolutePath()));
    }

    THostRun Dump(const std::function<void(QProcess&)>& prepare = {},
                  const QString& program = QString()) const {
        return RunHost(FHome.path(),
                       {QStringLiteral("--database"), QStringLiteral("sqlite:") + FDatabase,
                        QStringLiteral("--dump")},
                       prepare, program);
    }

    QTemporaryDir FHome;
    QString FDatabase;
    QString FSettings;
};

// Each kind of settings file, as the user's lwhost.ini and as the INI file
// beside the host executable: a FIFO hangs nothing, a link to a device is
// neither read nor replaced, a file beyond 1 MiB is not read; each is said
// in one warning naming the file, the run shows the ledger with the defaults
// and exits 0, and the file stays as it was. /dev/null is a user's way to
// keep no settings: no warning at all.
TEST_F(HostSettingsTest, SettingsFilesThatCannotServeAreSaidOnceAndLeftAsTheyAre) {
    const QString device = DeviceNode(FHome.path());
    const auto symlink = [](const QString& target, const QString& link) {
        EXPECT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
            0);
    };
    struct TCase {
        const char* Name;
        std::function<void(const QString&)> Make;
        const char* Reason; // in the one warning; null: no warning
    };
    const TCase cases[] = {
        {"FIFO",
         [](const QString& file) {
             EXPECT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
         },
         "这是一个命名管道（FIFO）"},
        {"symlink to a device", [&](const QString& file) { symlink(device, file); },
         "这是一个设备文件"},
        {"larger than 1 MiB",
         [](const QString& file) {
             ASSERT_TRUE(
                 WriteAll(file, "[lwhost]\nProgressAfterMs=1\n" + QByteArray(1 << 20, ';')));
         },
         "文件大于上限 1 MiB"},
        {"directory", [](const QString& file) { ASSERT_TRUE(QDir().mkpath(file)); },
         "这是一个文件夹"},
        {"symlink to /dev/null",
         [&](const QString& file) { symlink(QStringLiteral("/dev/null"), file); }, nullptr},
    };

    // A copy of the host, for the INI file beside its executable.
    const QString bin = FHome.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QDir built(QFileInfo(QStringLiteral(LW_HOST_EXE)).absolutePath());
    for (const QString& name :
         built.entryList({QStringLiteral("lwhost"), QStringLiteral("lib*.so*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(built.filePath(name), QDir(bin).filePath(name)));
    const QString host = QDir(bin).filePath(QStringLiteral("lwhost"));
    const QString besideHost = QDir(bin).filePath(QStringLiteral("lwhost.ini"));

    for (const QString& file : {FSettings, besideHost}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " as " + file.toStdString());
            c.Make(file);
            const QString before = EntryAt(file);
            const QByteArray content = QFileInfo(file).isFile() ? ReadAll(file) : QByteArray();
            const THostRun run = Dump({}, host);
            const QStringList lines = HostLines(run.Err);
            std::printf("[ settings: %s ] exit %d: %s\n", c.Name, run.ExitCode,
                        qPrintable(lines.join(QStringLiteral(" | "))));
            EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            EXPECT_TRUE(run.Out.contains(QStringLiteral("净额"))) << "the ledger was not shown";
            if (c.Reason) {
                ASSERT_EQ(lines.size(), 1) << run.Err.toStdString();
                EXPECT_TRUE(lines[0].contains(file)) << lines[0].toStdString();
                EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.Reason)))
                    << lines[0].toStdString();
                EXPECT_TRUE(lines[0].contains(QStringLiteral("使用默认设置")))
                    << lines[0].toStdString();
            } else {
                EXPECT_TRUE(lines.isEmpty()) << run.Err.toStdString();
            }
            EXPECT_EQ(EntryAt(file), before) << "the settings file was replaced";
            if (!content.isEmpty()) {
                EXPECT_EQ(ReadAll(file), content);
            }
            EXPECT_EQ(EntryAt(device).left(2), QStringLiteral("20")) << "the device was replaced";
            // Nothing was left beside it.
            EXPECT_EQ(QDir(QFileInfo(file).absolutePath())
                          .entryList({QStringLiteral(".lwhost.ini.*")},
                                     QDir::AllEntries | QDir::Hidden | QDir::System),
                      QStringList());
            QFileInfo(file).isDir() ? QDir(file).removeRecursively() : QFile::remove(file);
        }
    }
}

// A private X server for a window shown to a person; stopped when it goes.
class TXServer {
public:
    TXServer() {
        FServer.setProgram(QStringLiteral("Xvfb"));
        FServer.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x1024x24")});
        FServer.start();
        if (!FServer.waitForStarted(30000))
            return;
        QByteArray out;
        const bool said = QTest::qWaitFor(
            [&] {
                FServer.waitForReadyRead(10);
                out += FServer.readAllStandardOutput();
                return out.contains('\n') || FServer.state() == QProcess::NotRunning;
            },
            30000);
        if (said && out.contains('\n'))
            FDisplay = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    ~TXServer() {
        FServer.terminate();
        if (!FServer.waitForFinished(10000))
            FServer.kill();
        FServer.waitForFinished();
    }
    // ":N", or empty when the server did not start.
    const QString& Display() const { return FDisplay; }

private:
    QProcess FServer;
    QString FDisplay;
};

// Runs lwhost for a person on `display` and ends the session as a desktop
// does, with SIGTERM, sent again until lwhost has gone (it closes the window
// and any box it shows). SIGTERM is blocked in the child until lwhost takes
// it, so no signal comes too early. `limit` runs in the child too.
THostRun RunPersonUntilSigterm(const QString& home, const QString& display,
                               const QStringList& arguments, void (*limit)() = nullptr) {
    QProcess process;
    QProcessEnvironment env = HostEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([limit] {
        if (limit)
            limit();
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
    });
    process.start(QStringLiteral(LW_HOST_EXE), arguments);
    THostRun run;
    if (!process.waitForStarted(30000))
        return run;
    // Signalled only while QProcess still has it running: once it has
    // reaped it, processId() is 0, and kill(0) would reach this whole
    // process group (the test program and its siblings under ctest).
    const bool gone = QTest::qWaitFor(
        [&] {
            if (process.state() == QProcess::NotRunning)
                return true;
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
            return process.waitForFinished(100) || process.state() == QProcess::NotRunning;
        },
        60000);
    if (!gone) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "lwhost did not end on SIGTERM";
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A regular settings file that cannot be written (a full disk, here a file
// size limit) when a person's window closes and stores the choice: the box
// and one line naming the file and the cause, exit 1, the file whole.
TEST_F(HostSettingsTest, ARegularSettingsFileThatCannotBeWrittenFailsTheRunAfterItsOutput) {
    const TXServer server;
    ASSERT_FALSE(server.Display().isEmpty()) << "Xvfb did not start";
    const QByteArray before = "[lwFxjjthbtz]\r\n" + QByteArray("; kept as it is\r\n").repeated(200);
    ASSERT_TRUE(WriteAll(FSettings, before));
    const THostRun run =
        RunPersonUntilSigterm(FHome.path(), server.Display(),
                              {QStringLiteral("--database"), QStringLiteral("sqlite:") + FDatabase,
                               QStringLiteral("--books"), QStringLiteral("1")},
                              [] {
                                  std::signal(SIGXFSZ, SIG_DFL);
                                  const rlimit limit{2048, 2048};
                                  setrlimit(RLIMIT_FSIZE, &limit);
                              });
    const QStringList lines = HostLines(run.Err);
    std::printf("[ settings, full disk ] exit %d: %s\n", run.ExitCode,
                qPrintable(lines.join(QStringLiteral(" | "))));
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    ASSERT_EQ(lines.size(), 1) << run.Err.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("lwhost: 无法写入文件“%1”：File too large").arg(FSettings));
    EXPECT_EQ(ReadAll(FSettings), before);
}

// With room on the disk the window closed by SIGTERM keeps the person's
// choice and the run exits 0; a headless run of the same filter keeps
// nothing.
TEST_F(HostSettingsTest, APersonsWindowClosedBySigtermKeepsTheChoice) {
    const TXServer server;
    ASSERT_FALSE(server.Display().isEmpty()) << "Xvfb did not start";
    const QStringList arguments{QStringLiteral("--database"), QStringLiteral("sqlite:") + FDatabase,
                                QStringLiteral("--books"), QStringLiteral("1")};
    const THostRun headless = RunHost(FHome.path(), arguments + QStringList{"--dump"});
    EXPECT_EQ(headless.ExitCode, 0) << headless.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(FSettings));
    const THostRun run = RunPersonUntilSigterm(FHome.path(), server.Display(), arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(ReadAll(FSettings).contains("SelectedBooks=1")) << ReadAll(FSettings).toStdString();
}

} // namespace
