// The settings file under faults: a process killed at random moments while
// WriteIniValue writes leaves the old or the new file, never a truncated or
// mixed one; a file that is not valid GBK is read without a crash, and a
// write of another key keeps its bytes as they were.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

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

} // namespace
