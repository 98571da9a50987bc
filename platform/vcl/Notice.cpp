/*
 * Shows a short text in a frameless label under a control. The label is found again by its object
 * name, so a second call at the same control deletes the first label before it builds, places and
 * shows its own.
 */
#include "Notice.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

void ShowNotice(QWidget* anchor, const QString& text, int milliseconds) {
    if (!anchor)
        return;
    const QString name = QString::fromLatin1(NoticeName);
    // A child of the anchor (a window of its own): it goes with the anchor.
    auto* label = anchor->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    if (label)
        delete label;
    label = new QLabel(anchor, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setObjectName(name);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setPalette(QToolTip::palette());
    label->setFont(QToolTip::font());
    label->setAutoFillBackground(true);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setMargin(4);
    label->adjustSize();

    // Under the anchor, kept on its screen.
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 2));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. With left 0, right 99 and a label 150 wide the bound is max(0, -51) = 0, so
        // the label starts at the left edge.
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - label->width())));
        at.setY(
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - label->height())));
    }
    label->move(at);
    label->show();
    // The label is the timer's context: once a newer notice has deleted it, its timeout does
    // nothing.
    QTimer::singleShot(milliseconds, label, &QWidget::close);
}
