#pragma once
// Placing a top-level window on its screen: a form keeps its position where
// the whole window (frame included) fits the screen's available area (the
// screen less task bars and docks); otherwise it moves just enough to lie
// within that area, and where it is wider or taller than the area it is
// shrunk to it. TForm does this every time it shows a top-level window, and
// once more when the window system reports the frame around it.

#include <QMargins>
#include <QRect>

class QWidget;

// `outer` (the window with its frame) moved as little as possible to lie
// within `area`, and shrunk to `area` where larger. An empty area changes
// nothing.
QRect FitRectToArea(const QRect& outer, const QRect& area);

// The frame the window system has put around the shown `window`; empty
// while the window is hidden, the frame is unknown or implausibly wide.
QMargins WindowFrame(const QWidget* window);

// Fits the top-level `window` into the available area of the screen that
// holds the centre of the window (else the window's own screen): its frame
// is counted in once the window is shown and the window system has reported
// it. A maximized, full
// screen or minimized window, and a child widget, are left alone.
void FitWindowToScreen(QWidget* window);
