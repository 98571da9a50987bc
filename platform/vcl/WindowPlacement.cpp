#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

QRect FitRectToArea(const QRect& outer, const QRect& area) {
    if (area.isEmpty())
        return outer;
    const int width = std::min(outer.width(), area.width());
    const int height = std::min(outer.height(), area.height());
    const int left = std::clamp(outer.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(outer.top(), area.top(), area.top() + area.height() - height);
    return QRect(left, top, width, height);
}

void FitWindowToScreen(QWidget* window) {
    if (!window || !window->isWindow() ||
        (window->windowState() &
         (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QRect client = window->geometry();
    const QWindow* handle = window->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    const QRect outer = client.marginsAdded(frame);
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect fitted = FitRectToArea(outer, screen->availableGeometry()).marginsRemoved(frame);
    if (fitted != client)
        window->setGeometry(fitted);
}
