// INI access: code pages, byte-exact updates, defaults, refusals, the
// temporary-file replacement and Booleans.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "FileKinds.h"
#include "lwlib/lwIni.h"

namespace {

// A character that GBK lacks sets the encoder's error flag, so the expectation reports a test text
// that cannot be encoded instead of letting a substitute byte slip into the expected file.
QByteArray Gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError()) << text.toStdString();
    return bytes;
}

// The file is opened without text mode, so "\r\n" comes back as two bytes. A file that cannot be
// opened gives the same empty array as an empty file; a test that cares about the difference asks
// QFile::exists.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces whatever the file held. The QFile closes at the end of this function, so the bytes are
// on file before the INI code opens it. A failed assertion leaves only this helper, not the
// calling test.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// "乚" is a GBK character whose second byte is "]" (0x81 0x5D): a reader that
// looked at bytes instead of characters would end the section name there.
const QString TrickySection = QString::fromUtf8("账套乚设置");

// A host's settings file as found: CRLF, blanks around "=", comments of both
// kinds, blank lines, a line that is not INI, a comment at the very end and no
// final line break.
QString HostFileText() {
    // The blank lines after "Left=456" tell "after the last key" from "before the next section"
    // when a key is added. The blanks around the account value show which of them an update keeps.
    return QString::fromUtf8("; 用户设置文件\r\n"
                             "\r\n"
                             "[风险金计提回补台账]\r\n"
                             "SelectOption = 0\r\n"
                             "# 窗口位置\r\n"
                             "Left=456\r\n"
                             "\r\n"
                             "\r\n"
                             "[") +
           TrickySection +
           QString::fromUtf8("]\r\n"
                             "当前账套 =  0001_信托一号  \r\n"
                             "这一行不是设置\r\n"
                             "Width=870\r\n"
                             "; 文件结尾的注释");
}

// Each test runs on its own fixture object and so in its own temporary directory, which is removed
// with the object. File names therefore need to be unique only within a test, and a directory
// listing shows just what that test left behind.
class IniTest : public ::testing::Test {
protected:
    // Builds a name and creates nothing, so it also serves for files that have to be missing.
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(IniTest, GbkFileKeepsEveryOtherByteWhenAKeyChanges) {
    const QString file = Path("host.ini");
    const QString original = HostFileText();
    WriteAll(file, Gbk(original));

    WriteIniValue(file, QString::fromUtf8("风险金计提回补台账"), "SelectOption", true);
    // Edited in step with each write and encoded only for the comparison: every check covers the
    // whole file with all changes so far, not just the line last touched.
    QString expected = original;
    expected.replace("SelectOption = 0\r\n", "SelectOption = 1\r\n");
    EXPECT_EQ(ReadAll(file), Gbk(expected));

    // A Chinese value in the section whose name holds the tricky character.
    WriteIniValue(file, TrickySection, QString::fromUtf8("当前账套"),
                  QString::fromUtf8("0002_信托二号"));
    // The two blanks after "=" stay, while the two behind the old value go: the replaced part runs
    // from the first character of the value to the line break.
    expected.replace(QString::fromUtf8("当前账套 =  0001_信托一号  \r\n"),
                     QString::fromUtf8("当前账套 =  0002_信托二号\r\n"));
    EXPECT_EQ(ReadAll(file), Gbk(expected));

    // A new key goes after the last key of its section.
    WriteIniValue(file, QString::fromUtf8("风险金计提回补台账"), "Top", 204);
    // The new line takes the file's CRLF and stands before the two blank lines, not after them.
    expected.replace("Left=456\r\n", "Left=456\r\nTop=204\r\n");
    EXPECT_EQ(ReadAll(file), Gbk(expected));

    // A new section goes at the end, after a line break for the last line.
    WriteIniValue(file, QString::fromUtf8("新模块"), QString::fromUtf8("名称"),
                  QString::fromUtf8("台账"));
    // The first "\r\n" ends the closing comment, which had no line break of its own; the second
    // makes the blank line ahead of the new section.
    expected += QString::fromUtf8("\r\n\r\n[新模块]\r\n名称=台账\r\n");
    EXPECT_EQ(ReadAll(file), Gbk(expected));

    QString text;
    ReadIniValue(file, TrickySection, QString::fromUtf8("当前账套"), text);
    EXPECT_EQ(text, QString::fromUtf8("0002_信托二号"));
    // "Width" follows the line that is not INI, so this also shows that the reader passes over
    // such a line without ending the section.
    int width = 0;
    ReadIniValue(file, TrickySection, "Width", width);
    EXPECT_EQ(width, 870);
    bool selectOption = false;
    ReadIniValue(file, QString::fromUtf8("风险金计提回补台账"), "SelectOption", selectOption);
    EXPECT_TRUE(selectOption);
}

TEST_F(IniTest, Utf8FileWithByteOrderMarkStaysUtf8) {
    const QString file = Path("utf8.ini");
    // The mark goes in front of both the stored and the expected bytes, so a write that dropped it
    // or changed the encoding would fail the comparison.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray original =
        bom + QString::fromUtf8("[主机]\nSelectOption=1\n名称=信托😀\n").toUtf8();
    WriteAll(file, original);

    QString name;
    ReadIniValue(file, QString::fromUtf8("主机"), QString::fromUtf8("名称"), name);
    EXPECT_EQ(name, QString::fromUtf8("信托😀"));

    // Characters outside GBK are fine in a UTF-8 file.
    WriteIniValue(file, QString::fromUtf8("主机"), "SelectOption", QString::fromUtf8("账😀"));
    EXPECT_EQ(ReadAll(file),
              bom + QString::fromUtf8("[主机]\nSelectOption=账😀\n名称=信托😀\n").toUtf8());
}

TEST_F(IniTest, NewFileIsCreatedInGbk) {
    const QString file = Path("new.ini");
    WriteIniValue(file, QString::fromUtf8("主机"), "SelectOption", false);
    // With no earlier text to go by, the lines end in "\n" and no blank line precedes the first
    // section.
    EXPECT_EQ(ReadAll(file), Gbk(QString::fromUtf8("[主机]\nSelectOption=0\n")));
}

TEST_F(IniTest, ReadKeepsTheDefaultWhenNothingReadsAsAnInteger) {
    const QString file = Path("values.ini");
    WriteAll(file, "[SysInfo]\n"
                   "AccountDateStep=-1\n"
                   "Plus=+7\n"
                   "Hex=$1F\n"
                   "Hex2=0x10\n"
                   "AllBits=$FFFFFFFF\n"
                   "Text=abc\n"
                   "Trailing=12abc\n"
                   "Empty=\n"
                   "Big=2147483648\n"
                   "Small=-2147483648\n"
                   "Fraction=1.5\n"
                   "Blank= 3 \n");
    // Worked values: $1F is 1 * 16 + 15 = 31 and 0x10 is 16. $FFFFFFFF is taken as a 32-bit
    // pattern, hence -1, while the decimal 2147483648 is one above the largest int and keeps the
    // default. The smallest int is written as -2147483647 - 1 because 2147483648 itself does not
    // fit an int literal.
    struct Case {
        QString file, section, key;
        int expected;
    } cases[] = {
        {file, "SysInfo", "AccountDateStep", -1},
        {file, "sysinfo", "accountdatestep", -1}, // names ignore the case of A to Z
        {file, "SysInfo", "Plus", 7},
        {file, "SysInfo", "Hex", 31},
        {file, "SysInfo", "Hex2", 16},
        {file, "SysInfo", "AllBits", -1},
        {file, "SysInfo", "Small", -2147483647 - 1},
        {file, "SysInfo", "Blank", 3},
        {file, "SysInfo", "Text", 42},
        {file, "SysInfo", "Trailing", 42},
        {file, "SysInfo", "Empty", 42},
        {file, "SysInfo", "Big", 42},
        {file, "SysInfo", "Fraction", 42},
        {file, "SysInfo", "Missing", 42},
        {file, "Other", "AccountDateStep", 42},
        {Path("missing.ini"), "SysInfo", "AccountDateStep", 42},
        {dir.path(), "SysInfo", "AccountDateStep", 42}, // a folder, not a file
        {QString(), "SysInfo", "AccountDateStep", 42},
    };
    for (const Case& c : cases) {
        // Set anew for each case. No line of the file holds 42, so finding it afterwards means
        // that the read left the variable alone.
        int value = 42;
        ReadIniValue(c.file, c.section, c.key, value);
        EXPECT_EQ(value, c.expected) << c.section.toStdString() << "/" << c.key.toStdString();
    }
}

TEST_F(IniTest, BooleansAreWrittenAsDigitsAndReadInBothForms) {
    const QString file = Path("bool.ini");
    WriteIniValue(file, "S", "On", true);
    WriteIniValue(file, "S", "Off", false);
    // The first write creates file and section; the second finds the section and adds its key
    // there, without a second header.
    EXPECT_EQ(ReadAll(file), QByteArray("[S]\nOn=1\nOff=0\n"));

    WriteAll(file, "[S]\nA=1\nB=0\nC=true\nD=FALSE\nE=True\nF=2\nG=yes\nH=\n");
    // The start value is the opposite of the expected one where the text has to be read, and equal
    // to it where the default has to stay. "yes" runs from both starts, which shows that it is
    // read neither as true nor as false; 2 counts as true.
    struct Case {
        const char* key;
        bool start, expected;
    } cases[] = {
        {"A", false, true}, {"B", true, false}, {"C", false, true},  {"D", true, false},
        {"E", false, true}, {"F", false, true}, {"G", false, false}, {"G", true, true},
        {"H", true, true},  {"Z", true, true},
    };
    for (const Case& c : cases) {
        bool value = c.start;
        ReadIniValue(file, "S", c.key, value);
        EXPECT_EQ(value, c.expected) << c.key;
    }
}

TEST_F(IniTest, OtherVariantsAreWrittenAsText) {
    const QString file = Path("variants.ini");
    WriteIniValue(file, "S", "Int", 12);
    WriteIniValue(file, "S", "Neg", -3);
    WriteIniValue(file, "S", "Double", 0.5);
    WriteIniValue(file, "S", "Date", Variant::FromDate(EncodeDate(2024, 2, 29)));
    // An empty and a null Variant both leave nothing after "=", so the file cannot tell them apart
    // later.
    WriteIniValue(file, "S", "Empty", Variant());
    WriteIniValue(file, "S", "Null", Null());
    WriteIniValue(file, "S", "Brackets", "[a]=b");
    EXPECT_EQ(ReadAll(file), QByteArray("[S]\nInt=12\nNeg=-3\nDouble=0.5\nDate=2024-02-29\n"
                                        "Empty=\nNull=\nBrackets=[a]=b\n"));
    // The line is "Brackets=[a]=b": only the first "=" separates key and value, and a "[" that
    // does not begin the line starts no section.
    QString brackets;
    ReadIniValue(file, "S", "Brackets", brackets);
    EXPECT_EQ(brackets, "[a]=b");
}

TEST_F(IniTest, ExistingKeyIsFoundIgnoringCaseAndEveryOccurrenceChanges) {
    const QString file = Path("dup.ini");
    // The section appears twice in different spellings, each time with the key. The write asks in
    // a third spelling, changes both lines and keeps the file's own spelling and the blank before
    // "=".
    WriteAll(file, "[Section]\nselectoption=0\nOther=1\n[SECTION]\nSelectOption =0\n");
    WriteIniValue(file, "section", "SELECTOPTION", true);
    EXPECT_EQ(ReadAll(file),
              QByteArray("[Section]\nselectoption=1\nOther=1\n[SECTION]\nSelectOption =1\n"));
}

TEST_F(IniTest, RefusedWritesThrowAndLeaveTheFileAsItWas) {
    const QString file = Path("refuse.ini");
    const QByteArray original = Gbk(QString::fromUtf8("[主机]\r\nSelectOption=1\r\n"));
    WriteAll(file, original);
    // The first nine rows have a section or key name that one line of INI could not give back:
    // "K=L" with the value v would be the line "K=L=v", which reads as key K. The last five are
    // values: two with line breaks, one ending in a blank, one with a character outside GBK, and
    // an array.
    struct Case {
        QString section, key;
        Variant value;
    } cases[] = {
        {"A\nB", "K", "v"},
        {"A]B", "K", "v"},
        {"", "K", "v"},
        {" A", "K", "v"},
        {"A", "K\r", "v"},
        {"A", "[K", "v"},
        {"A", ";K", "v"},
        {"A", "K=L", "v"},
        {"A", "", "v"},
        {QString::fromUtf8("主机"), "SelectOption", "line\r\nbreak"},
        {QString::fromUtf8("主机"), "SelectOption", "[x]\n[y]"},
        {QString::fromUtf8("主机"), "SelectOption", "ends with blank "},
        {QString::fromUtf8("主机"), "SelectOption", QString::fromUtf8("不在GBK里😀")},
        {QString::fromUtf8("主机"), "SelectOption", VarArrayOf({1, 2})},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(WriteIniValue(file, c.section, c.key, c.value), EIniFileException)
            << c.section.toStdString() << "/" << c.key.toStdString();
        // Compared after every case, because all rows share this file: a change is reported at the
        // row that made it, not at a later one.
        EXPECT_EQ(ReadAll(file), original);
    }
    // The same refusal for a target that does not exist yet must not create it.
    EXPECT_THROW(WriteIniValue(Path("never.ini"), "A\nB", "K", "v"), EIniFileException);
    EXPECT_FALSE(QFile::exists(Path("never.ini")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"refuse.ini"});
}

TEST_F(IniTest, WriteReplacesTheFileThroughARename) {
    // A hard link still names the old file after the write: the new content
    // went into a new file that was renamed over the target.
    const QString file = Path("settings.ini");
    const QString link = Path("link.ini");
    WriteAll(file, "[S]\nK=0\n");
    // Both names now stand for one file. An assertion, because without the link the last check of
    // this test would say nothing.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    WriteIniValue(file, "S", "K", 1);
    EXPECT_EQ(ReadAll(file), QByteArray("[S]\nK=1\n"));
    EXPECT_EQ(ReadAll(link), QByteArray("[S]\nK=0\n"));
}

TEST_F(IniTest, FailedWriteLeavesTheOriginalWhole) {
    // The file-size limit makes the write of the new content fail half-way,
    // as a full disk would.
    const QString file = Path("big.ini");
    // 8 bytes of head and 200 lines of 38 to 40 bytes make 7898 bytes, well above the 1024 allowed
    // below.
    QByteArray original = "[S]\nK=0\n";
    for (int i = 0; i < 200; ++i)
        original += "Key" + QByteArray::number(i) + "=some value to make the file long\n";
    WriteAll(file, original);

    // The limit and the signal handler belong to the whole process, so the old values are kept to
    // be put back.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, the write fails
    // with an error that the INI code can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Only noted here: the limit and the handler are restored before any check reports a result.
    bool threw = false;
    try {
        WriteIniValue(file, "S", "K", 1);
    } catch (const EIniFileException&) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadAll(file), original);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also be
    // found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.ini"});
}

// The settings file of every kind: only a regular file within 1 MiB is read
// and replaced (through a link, the file it names); /dev/null reads as empty
// and takes the write; anything else reads as missing (no hang, no endless
// read), refuses the write with one message naming it, and stays as it is.
TEST_F(IniTest, OnlyARegularFileWithinTheBoundIsReadOrReplaced) {
    const QByteArray stored = "[S]\nK=7\n";
    // 8 stored bytes and IniFileMaxBytes - 8 semicolons give exactly the bound. The semicolons
    // form one long comment line, so K still reads as 7.
    const QByteArray padded = stored + QByteArray(IniFileMaxBytes - stored.size(), ';');
    // Inside the lambda the system call needs its "::", as the lambda carries the same name. A
    // relative target is stored as given and resolved from the link's own directory.
    const auto symlink = [](const QString& target, const QString& link) {
        EXPECT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
            0);
    };
    // Each file is made only when the loop reaches its row; make returns the path that is then
    // read and written.
    struct Case {
        const char* name;
        std::function<QString()> make;
        int read;            // what K reads as (the default 0 when nothing is read)
        const char* refused; // the reason a write gives, or null: it is stored
        QString holder;      // where a stored value lands (empty: nowhere)
    } cases[] = {
        {"regular",
         [&] {
             WriteAll(Path("a.ini"), stored);
             return Path("a.ini");
         },
         7, nullptr, Path("a.ini")},
        {"exactly 1 MiB",
         [&] {
             WriteAll(Path("full.ini"), padded);
             return Path("full.ini");
         },
         7, nullptr, Path("full.ini")},
        {"symlink to a regular file",
         [&] {
             WriteAll(Path("real.ini"), stored);
             symlink(QStringLiteral("real.ini"), Path("link.ini"));
             return Path("link.ini");
         },
         7, nullptr, Path("real.ini")},
        {"/dev/null", [] { return QStringLiteral("/dev/null"); }, 0, nullptr, QString()},
        {"larger than 1 MiB",
         [&] {
             // One byte above the bound.
             WriteAll(Path("big.ini"), padded + ';');
             return Path("big.ini");
         },
         0, "文件大于上限 1 MiB", QString()},
        {"symlink to a device",
         [&] {
             symlink(DeviceNode(dir.path()), Path("zero.ini"));
             return Path("zero.ini");
         },
         0, "这是一个设备文件", QString()},
        {"FIFO",
         [&] {
             // Nobody writes to this pipe, so an ordinary blocking open for reading would wait
             // forever.
             EXPECT_EQ(::mkfifo(QFile::encodeName(Path("pipe.ini")).constData(), 0600), 0);
             return Path("pipe.ini");
         },
         0, "这是一个命名管道（FIFO）", QString()},
        {"directory",
         [&] {
             EXPECT_TRUE(QDir().mkpath(Path("folder.ini")));
             return Path("folder.ini");
         },
         0, "这是一个文件夹", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.make();
        const QFileInfo before(file);
        // isFile() follows links and is false for the pipe, the device and the folder, so the test
        // itself never tries to read those.
        const QByteArray content = before.isFile() ? ReadAll(file) : QByteArray();
        const QString linkTo = before.symLinkTarget();
        int value = 0;
        Bounded(std::string(c.name) + ": read", [&] { ReadIniValue(file, "S", "K", value); });
        EXPECT_EQ(value, c.read);

        // Stays empty when the write throws nothing, which is how an accepted write is recognised
        // below.
        QString error;
        Bounded(std::string(c.name) + ": write", [&] {
            try {
                WriteIniValue(file, "S", "K", 8);
            } catch (const EIniFileException& e) {
                error = e.Message();
            }
        });
        if (c.refused) {
            EXPECT_TRUE(error.contains(file)) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.refused))) << error.toStdString();
            // A fresh object, since QFileInfo may keep what it learned about the file before the
            // write.
            const QFileInfo after(file);
            EXPECT_EQ(after.symLinkTarget(), linkTo);
            EXPECT_EQ(after.isFile(), before.isFile());
            if (before.isFile()) {
                EXPECT_EQ(ReadAll(file), content);
            }
            continue;
        }
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(QFileInfo(file).symLinkTarget(), linkTo) << "the link was replaced";
        // For the link the holder is real.ini, which shows that the write reached the file behind
        // it. Only the beginning is compared because full.ini goes on with its padding.
        if (!c.holder.isEmpty()) {
            EXPECT_TRUE(ReadAll(c.holder).startsWith("[S]\nK=8\n"));
            ReadIniValue(file, "S", "K", value);
            EXPECT_EQ(value, 8);
        }
    }
    // A write that would take the file past the bound is refused: it would
    // not be read again.
    const QByteArray full = ReadAll(Path("full.ini"));
    // Changing 7 to 8 kept the length. Writing 10 needs one byte more, which is what the next call
    // is refused for.
    ASSERT_EQ(full.size(), IniFileMaxBytes);
    EXPECT_THROW(WriteIniValue(Path("full.ini"), "S", "K", 10), EIniFileException);
    EXPECT_EQ(ReadAll(Path("full.ini")), full);
}

TEST_F(IniTest, IniFilenameIsAGlobalTheHostSets) {
    // The name outlives this test, so the old one is put back for the tests that run after it in
    // the same process.
    const QString before = IniFilename();
    SetIniFilename(Path("user.ini"));
    EXPECT_EQ(IniFilename(), Path("user.ini"));
    SetIniFilename(before);
}

} // namespace
