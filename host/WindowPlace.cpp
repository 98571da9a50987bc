/*
 * Carries a window's geometry between the settings file and the screen. Restoring parses the
 * stored text, enlarges it to the window's minimum size, fits it to a screen and only then applies
 * it. Storing works from a snapshot taken by WindowPlaceOf, so the file can still be written after
 * the window is gone.
 */
#include "WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "lwlib/lwIni.h"
#include "rtl/SysUtils.h"
#include "rtl/Variants.h"
#include "vcl/WindowPlacement.h"

namespace {

const QString PlaceKey = QStringLiteral("WindowPlace");
const QString MaximizedKey = QStringLiteral("WindowMaximized");

QString Section() {
    return QString::fromLatin1(WindowPlaceSection);
}

} // namespace

// `place` is written only on success. "-5, 20,800,600" passes, as parts are trimmed and left and
// top may be negative; "10,20,800", "10,20,0,600" and an empty text fail.
bool ParseWindowPlace(const QString& text, QRect& place) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return false;
    place = QRect(values[0], values[1], values[2], values[3]);
    return true;
}

QRect PlaceOnScreen(const QRect& place) {
    QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? FitRectToArea(place, screen->availableGeometry()) : place;
}

void RestoreWindowPlace(QWidget* window, const QString& settingsFile) {
    if (!window || settingsFile.isEmpty())
        return;
    QString text;
    bool maximized = false;
    try {
        ReadIniValue(settingsFile, Section(), PlaceKey, text);
        ReadIniValue(settingsFile, Section(), MaximizedKey, maximized);
    } catch (const Exception&) {
        return; // a settings file that cannot be read remembers nothing
    }
    QRect place;
    if (!ParseWindowPlace(text, place))
        return;
    // Within the smallest size the window allows, then on its screen.
    place.setSize(place.size().expandedTo(window->minimumSize()));
    window->setGeometry(PlaceOnScreen(place));
    // Set after the geometry, so that leaving the maximized state has the restored place to return
    // to; the OR keeps the window's other state flags.
    if (maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

TWindowPlace WindowPlaceOf(const QWidget* window) {
    TWindowPlace place;
    if (!window)
        return place;
    place.Maximized = window->isMaximized();
    // While maximized, geometry() is the maximized area; storing that would lose the size the
    // window returns to.
    place.Geometry = place.Maximized ? window->normalGeometry() : window->geometry();
    return place;
}

void StoreWindowPlace(const TWindowPlace& place, const QString& settingsFile) {
    // The default TWindowPlace that WindowPlaceOf gives for a null window has an invalid
    // rectangle, so it leaves the stored place untouched.
    if (settingsFile.isEmpty() || !place.Geometry.isValid())
        return;
    const QRect& r = place.Geometry;
    WriteIniValue(settingsFile, Section(), PlaceKey,
                  Variant(QStringLiteral("%1,%2,%3,%4")
                              .arg(r.left())
                              .arg(r.top())
                              .arg(r.width())
                              .arg(r.height())));
    WriteIniValue(settingsFile, Section(), MaximizedKey, Variant(place.Maximized));
}
