/*
 * Watches all events of the application through a filter and counts those that concern one widget
 * tree. Settle runs the event loop in rounds and reads the count that eventFilter leaves behind,
 * until a round adds nothing. The root is not owned and has to outlive the watcher's use.
 */
#include "LayoutActivity.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

LayoutActivity::LayoutActivity(QWidget* root) : FRoot(root) {
    qApp->installEventFilter(this);
}

LayoutActivity::~LayoutActivity() {
    qApp->removeEventFilter(this);
}

bool LayoutActivity::Settle() {
    for (int round = 0; round < 20; ++round) {
        FCount = 0;
        QCoreApplication::processEvents();
        // FSpun is never cleared, so after one runaway round later calls fail as well.
        if (FSpun)
            return false;
        if (FCount == 0)
            return true;
    }
    return false;
}

bool LayoutActivity::Inside(QObject* object) const {
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget == FRoot || FRoot->isAncestorOf(widget);
    QGraphicsScene* scene = qobject_cast<QGraphicsScene*>(object);
    if (auto* item = qobject_cast<QGraphicsObject*>(object))
        scene = item->scene();
    if (!scene)
        return false;
    // A scene belongs to the tree if at least one view showing it does, which the widget branch
    // above decides.
    for (QGraphicsView* view : scene->views())
        if (Inside(view))
            return true;
    return false;
}

bool LayoutActivity::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
    case QEvent::MetaCall:
    case QEvent::Timer:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::GraphicsSceneResize:
    case QEvent::GraphicsSceneMove:
        break;
    default:
        return false;
    }
    if (!Inside(watched))
        return false;
    if (++FCount <= 10000)
        return false;
    FSpun = true;
    // Geometry events still get through past the bound; the other counted kinds are swallowed,
    // which breaks the chain.
    return event->type() != QEvent::Resize && event->type() != QEvent::Move &&
           event->type() != QEvent::GraphicsSceneResize &&
           event->type() != QEvent::GraphicsSceneMove;
}
