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
    if (maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void StoreWindowPlace(const QWidget* window, const QString& settingsFile) {
    if (!window || settingsFile.isEmpty())
        return;
    const bool maximized = window->isMaximized();
    const QRect place = maximized ? window->normalGeometry() : window->geometry();
    if (place.isValid())
        WriteIniValue(settingsFile, Section(), PlaceKey,
                      Variant(QStringLiteral("%1,%2,%3,%4")
                                  .arg(place.left())
                                  .arg(place.top())
                                  .arg(place.width())
                                  .arg(place.height())));
    WriteIniValue(settingsFile, Section(), MaximizedKey, Variant(maximized));
}
