// Entry point of every test executable: the application on the offscreen
// platform, then GoogleTest. With the vcl part the application is the class
// library's TQtApplication (the exception guard, shortcut routing and the
// idle step), which also creates the Application and Screen objects and
// frees them at the end. Without XDG_RUNTIME_DIR the run gets a runtime
// folder of its own (mode 0700, removed at the end), so that Qt does not
// fall back to a shared default and say so on every run.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#ifdef LW_HAVE_VCL
#include "vcl/Application.h"
#endif

int main(int argc, char** argv) {
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace(QDir::tempPath() + QStringLiteral("/lwtest-runtime-XXXXXX"));
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
#ifdef LW_HAVE_VCL
    TQtApplication app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
