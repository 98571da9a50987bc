#pragma once
// lwhost remembers its window's size and place for the person who uses it:
// "WindowPlace=left,top,width,height" (the window's normal geometry, its
// frame not counted) and "WindowMaximized=0|1" in the [lwhost] section of
// the host's settings file. A remembered place is restored within the
// available area of the screen it lands on (the screen holding its centre,
// else the primary screen): moved as little as needed, and shrunk where it is
// larger. Like the module's settings, only a window shown to a person reads
// and stores it; a headless run leaves the file as it was.

#include <QRect>
#include <QString>

class QWidget;

// The section of the host's settings file that holds the place.
inline constexpr const char* WindowPlaceSection = "lwhost";

// Reads "left,top,width,height" with a positive size; false for anything
// else.
bool ParseWindowPlace(const QString& text, QRect& place);

// `place` moved and shrunk as little as needed to lie within the available
// area of the screen holding its centre (else the primary screen).
QRect PlaceOnScreen(const QRect& place);

// Gives `window` its remembered size and place from `settingsFile` (nothing
// without a file, or with nothing readable remembered).
void RestoreWindowPlace(QWidget* window, const QString& settingsFile);

// A window's size and place as remembered.
struct TWindowPlace {
    QRect Geometry; // the normal geometry, frame not counted
    bool Maximized = false;
};

// What `window` shows now (empty geometry without a window).
TWindowPlace WindowPlaceOf(const QWidget* window);

// Stores `place` into `settingsFile` (nothing without a file or a valid
// geometry). A failure to write raises the settings routines' exception.
void StoreWindowPlace(const TWindowPlace& place, const QString& settingsFile);
