/*
 * Keeps a top-level window within its screen's available area. The client geometry is widened by
 * the frame, fitted as a plain rectangle and narrowed again before it is applied. While the frame
 * is unknown it counts as zero, so a call before showing fits the client area alone.
 */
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
    // The size is cut first so that the upper bounds below never fall under the lower ones, as
    // std::clamp requires. With an area from 0 to 1000, a window 300 wide at 900 moves to 700.
    const int width = std::min(outer.width(), area.width());
    const int height = std::min(outer.height(), area.height());
    const int left = std::clamp(outer.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(outer.top(), area.top(), area.top() + area.height() - height);
    return QRect(left, top, width, height);
}

QMargins WindowFrame(const QWidget* window) {
    // Only a shown window's frame: before that some window systems answer
    // nonsense.
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || !window->isVisible())
        return {};
    const QMargins frame = handle->frameMargins();
    const auto plausible = [](int side) {
        return side >= 0 && side <= MaxFrameSide;
    };
    // One implausible side discards the whole frame.
    if (!plausible(frame.left()) || !plausible(frame.top()) || !plausible(frame.right()) ||
        !plausible(frame.bottom()))
        return {};
    return frame;
}

void FitWindowToScreen(QWidget* window) {
    if (!window || !window->isWindow() ||
        (window->windowState() &
         (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QRect client = window->geometry();
    const QMargins frame = WindowFrame(window);
    const QRect outer = client.marginsAdded(frame);
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect fitted = FitRectToArea(outer, screen->availableGeometry()).marginsRemoved(frame);
    // An unchanged window is not touched, so repeated calls cause no needless geometry changes.
    if (fitted != client)
        window->setGeometry(fitted);
}
