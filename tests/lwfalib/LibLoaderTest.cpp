// GetLibProcAddress: the platform file name, the registered directory as the
// only place looked in, refused names, and libraries that stay loaded.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "lwfalib/lwHostServices.h"
#include "lwfalib/lwLibLoader.h"

namespace {

using TFixtureRoutine = int (*)();

const QString LibDir = QStringLiteral(LWFA_FIXTURE_LIB_DIR);
const QString PlantedDir = QStringLiteral(LWFA_FIXTURE_PLANTED_DIR);

// Whether a file whose name ends in `fileName` is mapped into this process.
bool IsMapped(const QString& fileName) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray suffix = "/" + fileName.toUtf8();
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.trimmed().endsWith(suffix))
            return true;
    return false;
}

class LibLoader : public ::testing::Test {
protected:
    void SetUp() override { ClearHostServices(); }
    void TearDown() override { ClearHostServices(); }
};

TEST(LibraryFileName, MapsWindowsNamesToThePlatformsOnes) {
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"lwReport.dll", "liblwReport.so"},   {"lwCommon.DLL", "liblwCommon.so"},
        {"LwReport.Dll", "libLwReport.so"},   {"lwCommon", "liblwCommon.so"},
        {"liblwReport.so", "liblwReport.so"}, {"lw.dll.dll", "liblw.dll.so"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryFileName(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected))
            << c.given;
}

TEST_F(LibLoader, FindsARoutineOfALibraryInTheRegisteredDirectory) {
    RegisterLibraryDir(LibDir);
    auto id = GetLibProcAddress<TFixtureRoutine>(QStringLiteral("lwFixture.dll"),
                                                 QStringLiteral("FixtureId"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id(), 1);
    // The ".dll" ending is matched without regard to case.
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwFixture.DLL"), QStringLiteral("FixtureId")),
              reinterpret_cast<void*>(id));
    // A trailing separator on the registered directory changes nothing.
    RegisterLibraryDir(LibDir + QLatin1Char('/'));
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwFixture.dll"), QStringLiteral("FixtureId")),
              reinterpret_cast<void*>(id));
}

TEST_F(LibLoader, KeepsALoadedLibraryLoaded) {
    RegisterLibraryDir(LibDir);
    auto count = GetLibProcAddress<TFixtureRoutine>(QStringLiteral("lwFixture.dll"),
                                                    QStringLiteral("FixtureCount"));
    ASSERT_NE(count, nullptr);
    const int first = count();
    EXPECT_EQ(count(), first + 1);

    // Clearing and registering again neither unloads nor reloads it: the
    // same routine comes back and its state lives on.
    ClearHostServices();
    const QByteArray path = QDir(LibDir).filePath(QStringLiteral("liblwFixture.so")).toUtf8();
    void* stillLoaded = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(stillLoaded, nullptr);
    if (stillLoaded)
        dlclose(stillLoaded); // drops only the reference RTLD_NOLOAD added
    RegisterLibraryDir(LibDir);
    auto again = GetLibProcAddress<TFixtureRoutine>(QStringLiteral("lwFixture.dll"),
                                                    QStringLiteral("FixtureCount"));
    EXPECT_EQ(again, count);
    EXPECT_EQ(again(), first + 2);
}

TEST_F(LibLoader, AnswersNullForAMissingLibraryOrRoutine) {
    RegisterLibraryDir(LibDir);
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwMissing.dll"), QStringLiteral("FixtureId")),
              nullptr);
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwFixture.dll"), QStringLiteral("NoSuchRoutine")),
              nullptr);
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwFixture.dll"), QString()), nullptr);
    // The file name keeps its case, so another case is another file.
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("LWFIXTURE.dll"), QStringLiteral("FixtureId")),
              nullptr);
}

TEST_F(LibLoader, RefusesNamesWithAPathAndLoadsNothing) {
    RegisterLibraryDir(LibDir);
    const QString names[] = {
        QStringLiteral("sub/lwSub.dll"),
        QStringLiteral("sub\\lwSub.dll"),
        QStringLiteral("./sub/lwSub.dll"),
        QStringLiteral("../planted/lwPlanted.dll"),
        QStringLiteral("..\\planted\\lwPlanted.dll"),
        LibDir + QStringLiteral("/sub/liblwSub.so"),
        PlantedDir + QStringLiteral("/liblwPlanted.so"),
        QStringLiteral(".."),
        QStringLiteral("lw..Sub.dll"),
        QString(),
        QStringLiteral("lwSub.dll") + QChar(0) + QStringLiteral("x"),
    };
    for (const QString& name : names)
        EXPECT_EQ(GetLibProcAddress(name, QStringLiteral("FixtureId")), nullptr)
            << name.toStdString();
    EXPECT_FALSE(IsMapped(QStringLiteral("liblwSub.so")));
    EXPECT_FALSE(IsMapped(QStringLiteral("liblwPlanted.so")));
}

TEST_F(LibLoader, NeverLoadsALibraryPlantedInTheCurrentDirectory) {
    QTemporaryDir planted;
    ASSERT_TRUE(planted.isValid());
    const QString source = QDir(PlantedDir).filePath(QStringLiteral("liblwPlanted.so"));
    for (const QString& name : {QStringLiteral("liblwPlanted.so"), QStringLiteral("lwPlanted.dll"),
                                QStringLiteral("lwPlanted.so")})
        ASSERT_TRUE(QFile::copy(source, QDir(planted.path()).filePath(name)));

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(planted.path()));

    // No directory registered: nothing is looked up at all.
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwPlanted.dll"), QStringLiteral("FixtureId")),
              nullptr);
    // A registered directory that lacks the library: the current one is not
    // tried instead.
    RegisterLibraryDir(LibDir);
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwPlanted.dll"), QStringLiteral("FixtureId")),
              nullptr);
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwPlanted.so"), QStringLiteral("FixtureId")),
              nullptr);
    // A relative directory cannot be registered; the registered one stays.
    EXPECT_THROW(RegisterLibraryDir(QStringLiteral(".")), EHostServiceError);
    EXPECT_THROW(RegisterLibraryDir(QStringLiteral("planted")), EHostServiceError);
    EXPECT_EQ(HostLibraryDir(), LibDir);
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwPlanted.dll"), QStringLiteral("FixtureId")),
              nullptr);

    ASSERT_TRUE(QDir::setCurrent(previous));
    EXPECT_FALSE(IsMapped(QStringLiteral("liblwPlanted.so")));
    EXPECT_FALSE(IsMapped(QStringLiteral("lwPlanted.dll")));
    EXPECT_FALSE(IsMapped(QStringLiteral("lwPlanted.so")));
}

TEST_F(LibLoader, LooksUpNothingWithoutARegisteredDirectory) {
    RegisterLibraryDir(LibDir);
    ASSERT_NE(GetLibProcAddress(QStringLiteral("lwFixture.dll"), QStringLiteral("FixtureId")),
              nullptr);
    RegisterLibraryDir(QString());
    // Even a library loaded before is not handed out.
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("lwFixture.dll"), QStringLiteral("FixtureId")),
              nullptr);
}

} // namespace
