// The replay of the fuzz inputs kept in the repository: every file of
// fuzz/corpus/<target> and fuzz/crashes/<target> runs through its target, in
// every build, so that an input that once crashed stays fixed. A crash or a
// sanitizer report ends the program; the input that caused it is named on
// standard error first.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "FuzzReplay.h"

namespace {

char g_current[4096] = "";

void SayCurrent() {
    if (!g_current[0])
        return;
    const char prefix[] = "\nfuzz_replay: the input that failed: ";
    ssize_t ignored = ::write(2, prefix, sizeof prefix - 1);
    ignored = ::write(2, g_current, std::strlen(g_current));
    ignored = ::write(2, "\n", 1);
    (void)ignored;
}

void OnSignal(int signal) {
    SayCurrent();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallReporters() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::signal(SIGABRT, OnSignal);
    std::signal(SIGSEGV, OnSignal);
    std::signal(SIGFPE, OnSignal);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(SayCurrent);
#endif
}

QString FuzzDir() {
    return QStringLiteral(LW_FUZZ_SOURCE_DIR);
}

// The input files of a target, in a stable order (hidden files left out).
QStringList InputsOf(const QString& target) {
    QStringList files;
    for (const char* kind : {"corpus", "crashes"}) {
        const QDir dir(FuzzDir() + u'/' + QLatin1String(kind) + u'/' + target);
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
            files << info.absoluteFilePath();
    }
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<TFuzzTarget> {};

TEST_P(FuzzReplay, EveryKeptInputRunsThrough) {
    InstallReporters();
    const TFuzzTarget& target = GetParam();
    const QString name = QString::fromLatin1(target.Name);
    EXPECT_TRUE(
        QFileInfo::exists(FuzzDir() + QStringLiteral("/dict/") + name + QStringLiteral(".dict")))
        << "no dictionary for " << target.Name;
    const QStringList files = InputsOf(name);
    ASSERT_FALSE(files.isEmpty()) << "no seed inputs for " << target.Name;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        const QByteArray local = QFile::encodeName(path);
        std::snprintf(g_current, sizeof g_current, "%s (target %s)", local.constData(),
                      target.Name);
        EXPECT_EQ(target.Run(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size())),
                  0)
            << path.toStdString();
        g_current[0] = '\0';
    }
    std::printf("[ fuzz     ] %s: %lld inputs\n", target.Name,
                static_cast<long long>(files.size()));
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(FuzzTargets()),
                         [](const ::testing::TestParamInfo<TFuzzTarget>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
