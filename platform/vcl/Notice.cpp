/*
 * Shows a small frameless window beneath a control and lets a timer close it. Both ShowNotice
 * overloads drop the notice already at that control, build the new window as a child of the
 * control and hand it to PlaceNotice, which names it, sizes it, positions it and starts its time.
 * The object name is the only record of a shown notice. With choices, the window also filters the
 * application's events to notice when the user moves on.
 */
#include "Notice.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include "Application.h"

namespace {

// Replaces any notice shown at `anchor`.
void DropNotice(QWidget* anchor) {
    const QString name = QString::fromLatin1(NoticeName);
    for (QWidget* old : anchor->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly))
        delete old;
}

// Dresses `notice` as a tool tip and shows it under `anchor`, kept on the
// anchor's screen, without taking the focus.
void PlaceNotice(QWidget* anchor, QWidget* notice, int milliseconds) {
    notice->setObjectName(QString::fromLatin1(NoticeName));
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setPalette(QToolTip::palette());
    notice->setFont(QToolTip::font());
    notice->setAutoFillBackground(true);
    // The size must be final before the position is worked out, and it depends on the font set
    // above.
    notice->adjustSize();

    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 2));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // With a screen spanning 0 to 1919 and a notice 300 wide, a left edge of 1800 becomes
        // 1619. The inner max keeps the clamp's bounds in order when the notice is wider than the
        // screen; it then starts at the left edge.
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - notice->width())));
        at.setY(
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - notice->height())));
    }
    notice->move(at);
    notice->show();
    // The notice is the timer's context, so a notice deleted earlier is not touched.
    QTimer::singleShot(milliseconds, notice, &QWidget::close);
}

// The window of a notice with choices: it closes at the user's next key
// press, or mouse press outside it, anywhere in the application.
class TChoiceNotice : public QFrame {
public:
    TChoiceNotice(QWidget* anchor) : QFrame(anchor, Qt::ToolTip | Qt::FramelessWindowHint) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool leave = false;
        if (event->type() == QEvent::KeyPress) {
            // A modifier key pressed alone does not count as moving on.
            const int key = static_cast<QKeyEvent*>(event)->key();
            leave = key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt &&
                    key != Qt::Key_Meta;
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto* widget = qobject_cast<QWidget*>(watched);
            leave = widget && widget != this && !isAncestorOf(widget);
        }
        // Closing waits for the event loop, so the press reaches its target first.
        if (leave)
            QTimer::singleShot(0, this, &QWidget::close);
        return QFrame::eventFilter(watched, event);
    }
};

} // namespace

void ShowNotice(QWidget* anchor, const QString& text, int milliseconds) {
    if (!anchor)
        return;
    // A child of the anchor (a window of its own): it goes with the anchor.
    DropNotice(anchor);
    auto* label = new QLabel(anchor, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setMargin(4);
    PlaceNotice(anchor, label, milliseconds);
}

void ShowNotice(QWidget* anchor, const QString& text, int milliseconds,
                const std::vector<TNoticeChoice>& choices) {
    if (!anchor)
        return;
    DropNotice(anchor);
    auto* notice = new TChoiceNotice(anchor);
    notice->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* layout = new QHBoxLayout(notice);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(notice);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    layout->addWidget(label);
    for (const TNoticeChoice& choice : choices) {
        auto* button = new QPushButton(choice.Caption, notice);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, notice, [notice, run = choice.Run] {
            // The local copy keeps the function alive even if the notice and this lambda go while
            // it runs.
            const std::function<void()> todo = run;
            notice->close();
            // No exception crosses into the event loop.
            if (todo)
                RunGuarded(todo);
        });
    }
    PlaceNotice(anchor, notice, milliseconds);
}
