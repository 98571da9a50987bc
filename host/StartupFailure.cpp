/*
 * Judges by Qt's platform name whether anyone could see a message box, and writes a failure to
 * stderr, flushed, before a box opens, so the text is already out while the box waits.
 */
#include "StartupFailure.h"

#include <QGuiApplication>
#include <cstdio>

#include "lwlib/lwMsgBox.h"

bool ShowsFailureBoxes(bool headless) {
    if (headless)
        return false;
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

void ReportStartupFailure(const QString& text, bool box) {
    std::fputs((QStringLiteral("lwhost: ") + text).toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (box)
        lwMsgBox(text, QStringLiteral("lwhost"), MB_OK | MB_ICONERROR);
}
