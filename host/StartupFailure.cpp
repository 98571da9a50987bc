/*
 * Both reporters go through one routine that writes the stderr line first and opens the box
 * afterwards; they differ only in the icon, and the caller decides beforehand whether there is a
 * box.
 */
#include "StartupFailure.h"

#include <QGuiApplication>
#include <cstdio>

#include "lwlib/lwMsgBox.h"

bool ShowsFailureBoxes(bool headless) {
    if (headless)
        return false;
    const QString platform = QGuiApplication::platformName();
    // The name is empty while no QGuiApplication exists, and a box needs one.
    return !platform.isEmpty() && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

namespace {

void Report(const QString& text, bool box, int icon) {
    std::fputs((QStringLiteral("lwhost: ") + text).toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (box)
        lwMsgBox(text, QStringLiteral("lwhost"), MB_OK | icon);
}

} // namespace

void ReportStartupFailure(const QString& text, bool box) {
    Report(text, box, MB_ICONERROR);
}

void ReportStartupWarning(const QString& text, bool box) {
    Report(text, box, MB_ICONWARNING);
}
