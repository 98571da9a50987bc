// The database date and the default accounting date: the step from the INI
// file beside the executable, the date from the common run-time library (a
// fixture whose answer the test sets), the local clock when it is missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/lwPubUtils.h"
#include "lwfalib/lwHostServices.h"
#include "lwfalib/lwLibLoader.h"
#include "rtl/FileUtils.h"
#include "vcl/Application.h"

namespace {

using TSetFixtureDate = void (*)(double);

// Writes (or removes) the INI file beside the executable and puts back what
// was there before.
class TIniBesideExe {
public:
    TIniBesideExe() : FFile(AccountDateIniFile()) {
        QFile f(FFile);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            FHad = true;
            FSaved = f.readAll();
        }
    }
    ~TIniBesideExe() {
        QFile::remove(FFile);
        if (FHad) {
            QFile f(FFile);
            if (f.open(QIODevice::WriteOnly))
                f.write(FSaved);
        }
    }
    void Write(const QByteArray& content) const {
        QFile f(FFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << FFile.toStdString();
        f.write(content);
    }
    void Remove() const { QFile::remove(FFile); }

private:
    QString FFile;
    bool FHad = false;
    QByteArray FSaved;
};

QByteArray StepIni(int step) {
    // A GBK comment, as the host's files carry them.
    return QByteArray("; \xcf\xb5\xcd\xb3\xc9\xe8\xd6\xc3\r\n[Other]\r\nAccountDateStep=9\r\n"
                      "[SysInfo]\r\nAccountDateStep=") +
           QByteArray::number(step) + "\r\n";
}

class AccountDateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FEmptyDir.isValid()); }
    void TearDown() override { RegisterLibraryDir(QString()); }

    // The fixture library is the run-time library; it answers `date`.
    void UseFixtureDate(TDateTime date) {
        RegisterLibraryDir(QStringLiteral(LW_FIXTURE_RUNTIME_DIR));
        const auto set = GetLibProcAddress<TSetFixtureDate>(
            QStringLiteral("lwCommon.dll"), QStringLiteral("SetFixtureDatabaseDate"));
        ASSERT_NE(set, nullptr) << "fixture library missing in " LW_FIXTURE_RUNTIME_DIR;
        set(date);
    }
    // A run-time library directory without lwCommon.
    void UseNoCommonLibrary() { RegisterLibraryDir(FEmptyDir.path()); }

    QTemporaryDir FEmptyDir;
    TIniBesideExe FIni;
};

} // namespace

TEST_F(AccountDateTest, IniFileLiesBesideTheExecutable) {
    EXPECT_EQ(AccountDateIniFile(), ChangeFileExt(Application->ExeName(), ".ini"));
    EXPECT_TRUE(AccountDateIniFile().endsWith("/test_common.ini"));
}

TEST_F(AccountDateTest, StepMovesTheDatabaseDateAndDropsTheTime) {
    struct {
        int Step;
        TDateTime Database;
        TDateTime Expected;
    } cases[] = {
        {-1, EncodeDateTime(2024, 3, 1, 15, 30, 0), EncodeDate(2024, 2, 29)},
        {2, EncodeDateTime(2023, 12, 31, 23, 59, 0), EncodeDate(2024, 1, 2)},
        {0, EncodeDateTime(2024, 6, 15, 0, 0, 1), EncodeDate(2024, 6, 15)},
        {-30, EncodeDateTime(1899, 12, 30, 6, 0, 0), EncodeDate(1899, 11, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Step);
        FIni.Write(StepIni(c.Step));
        UseFixtureDate(c.Database);
        EXPECT_DOUBLE_EQ(DatabaseDate(), c.Database);
        EXPECT_DOUBLE_EQ(GetAccountDate(), c.Expected)
            << DateTimeToStr(GetAccountDate()).toStdString();
    }
}

TEST_F(AccountDateTest, NoIniFileOrKeyGivesTheDatabaseDay) {
    UseFixtureDate(EncodeDateTime(2024, 3, 1, 15, 30, 0));
    FIni.Remove();
    EXPECT_DOUBLE_EQ(GetAccountDate(), EncodeDate(2024, 3, 1));
    FIni.Write("[SysInfo]\r\nOtherKey=5\r\n");
    EXPECT_DOUBLE_EQ(GetAccountDate(), EncodeDate(2024, 3, 1));
    FIni.Write("[SysInfo]\r\nAccountDateStep=abc\r\n");
    EXPECT_DOUBLE_EQ(GetAccountDate(), EncodeDate(2024, 3, 1));
}

TEST_F(AccountDateTest, NoCommonLibraryUsesTheLocalClock) {
    UseNoCommonLibrary();
    FIni.Write(StepIni(-1));
    const TDateTime before = Now();
    const TDateTime database = DatabaseDate();
    const TDateTime account = GetAccountDate();
    const TDateTime after = Now();
    EXPECT_GE(database, before);
    EXPECT_LE(database, after);
    // Midnight may pass between the readings.
    EXPECT_TRUE(account == IncDay(DateOf(before), -1) || account == IncDay(DateOf(after), -1))
        << DateTimeToStr(account).toStdString();
}

TEST_F(AccountDateTest, NoRunTimeDirectoryUsesTheLocalClock) {
    RegisterLibraryDir(QString());
    FIni.Remove();
    const TDateTime before = Date();
    const TDateTime account = GetAccountDate();
    EXPECT_TRUE(account == before || account == Date());
}
