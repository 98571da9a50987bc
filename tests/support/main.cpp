// Entry point of every test executable: the application on the offscreen
// platform, then GoogleTest. With the vcl part the application is the class
// library's TQtApplication (the exception guard, shortcut routing and the
// idle step), which also creates the Application and Screen objects and
// frees them at the end.
#include <QApplication>
#include <gtest/gtest.h>

#ifdef LW_HAVE_VCL
#include "vcl/Application.h"
#endif

int main(int argc, char** argv) {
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
