#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// The widest side of a window frame taken for real, in pixels.
constexpr int MaxFrameSide = 100;

} // namespace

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
    // The frame counts once the window is shown (before that some window
    // systems answer nonsense); a frame of implausible width is ignored.
    const QWindow* handle = window->windowHandle();
    QMargins frame = handle && window->isVisible() ? handle->frameMargins() : QMargins();
    const auto plausible = [](int side) {
        return side >= 0 && side <= MaxFrameSide;
    };
    if (!plausible(frame.left()) || !plausible(frame.top()) || !plausible(frame.right()) ||
        !plausible(frame.bottom()))
        frame = QMargins();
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
