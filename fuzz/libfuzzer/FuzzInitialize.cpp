// Start-up of every libFuzzer program: the application object on Qt's
// offscreen platform (codecs, locale, and the widgets that the list-frame
// targets create), made once before the first input and kept for the run.
#include <QApplication>
#include <cstdint>

#include "vcl/Application.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to argc and argv; libFuzzer's own stay valid for
    // the whole run.
    static TQtApplication* application = new TQtApplication(*argc, *argv);
    (void)application;
    return 0;
}
