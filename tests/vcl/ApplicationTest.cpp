/*
 * Checks where an exception ends up: in one message box, in the OnException handler, or nowhere in
 * the case of EAbort. The exceptions start in click handlers, timers, widget events, idle updates
 * and a form's create and destroy handlers, while a ModalDialogWatcher counts the boxes and keeps
 * their texts. The last test covers the screen cursor, which works on Qt's process-wide override
 * stack. Application and Screen are shared between tests, so a test that changes them puts them
 * back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "ModalDialogWatcher.h"
#include "rtl/SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Screen.h"

namespace {

// One row of the table: raise throws, and boxes is the number of message boxes expected, 0 or 1.
// The text is compared only when a box is expected.
struct ThrowCase {
    const char* name;
    std::function<void()> raise;
    int boxes;
    QString text;
};

// A click handler runs as the platform's controls run theirs: through
// RunGuarded, from the button's clicked signal.
TEST(Application, AnExceptionInAClickHandlerGivesOneMessageBoxAndTheApplicationGoesOn) {
    // The int has no what() to show, so it gets a fixed text. EAbort ends the handler silently,
    // with no box.
    const ThrowCase cases[] = {
        {"Exception", [] { throw EDatabaseError("保存失败：磁盘已满"); }, 1, "保存失败：磁盘已满"},
        {"std::exception", [] { throw std::runtime_error("plain failure"); }, 1, "plain failure"},
        {"anything else", [] { throw 42; }, 1, "Unknown exception"},
        {"EAbort", [] { throw EAbort("silent"); }, 0, ""},
    };
    auto* form = Create<TForm>(nullptr);
    form->SetBounds(50, 50, 300, 200);
    auto* failing = new QPushButton("fail", form);
    failing->setGeometry(10, 10, 100, 30);
    auto* working = new QPushButton("work", form);
    working->setGeometry(10, 60, 100, 30);
    const ThrowCase* current = nullptr;
    int works = 0;
    // The slot reads current at the moment of the click, so one connection serves the whole table.
    // The guard has to be inside the slot, because Qt does not support exceptions that leave a
    // slot during signal delivery.
    QObject::connect(failing, &QPushButton::clicked,
                     [&] { RunGuarded([&] { current->raise(); }); });
    QObject::connect(working, &QPushButton::clicked, [&] { ++works; });
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    for (const ThrowCase& c : cases) {
        // Must be set before the click, as the slot dereferences it.
        current = &c;
        ModalDialogWatcher watcher;
        QTest::mouseClick(failing, Qt::LeftButton);
        // Stops the test on a wrong count, because the next lines index the first dialog.
        ASSERT_EQ(watcher.Count(), c.boxes) << c.name;
        if (c.boxes == 1) {
            const auto& box = watcher.Dialogs()[0];
            EXPECT_EQ(box.className, "QMessageBox") << c.name;
            EXPECT_EQ(box.text, c.text) << c.name;
            EXPECT_EQ(box.icon, QMessageBox::Critical) << c.name;
            EXPECT_EQ(box.title, Application->Title()) << c.name;
        }
        // The application goes on: the next click works and shows nothing.
        const int before = works;
        // The same watcher is still counting, so a late second box from the failing click would be
        // noticed here as well.
        QTest::mouseClick(working, Qt::LeftButton);
        EXPECT_EQ(works, before + 1) << c.name;
        EXPECT_EQ(watcher.Count(), c.boxes) << c.name;
    }
    form->Free();
}

// A widget whose event handler throws.
struct TThrowingWidget : QWidget {
    // Only the User event throws, which keeps the widget's ordinary events working. The exception
    // leaves event() itself, with no RunGuarded around it.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw Exception("event failure");
        return QWidget::event(e);
    }
};

// Both exceptions come out of the event loop, one from a timer and one from a posted event, so the
// test waits for the boxes instead of expecting them at once. One watcher sees both, hence the
// counts 1 and then 2.
TEST(Application, ExceptionsThatReachTheEventLoopAreReported) {
    ModalDialogWatcher watcher;
    QTimer::singleShot(0, [] { throw Exception("timer failure"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Count() == 1; }, 5000));
    EXPECT_EQ(watcher.Dialogs()[0].text, "timer failure");

    TThrowingWidget widget;
    // The event queue takes ownership of the event. The widget must live until the event has been
    // delivered.
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Count() == 2; }, 5000));
    EXPECT_EQ(watcher.Dialogs()[1].text, "event failure");
}

TEST(Application, ExceptionsFromTheIdleStepAreReported) {
    ModalDialogWatcher watcher;

    auto* form = Create<TForm>(nullptr);
    auto* list = new TActionList(form);
    auto* action = new TAction(list);
    bool thrown = false;
    action->OnUpdate = TNotifyEvent(action, [&](TObject*) {
        // The idle step comes round again and again, so the handler throws just once. The flag is
        // set before the throw; otherwise further boxes could follow and the count could pass 1.
        if (!thrown) {
            thrown = true;
            throw Exception("update failure");
        }
    });
    // The idle step looks at the actions of visible forms, so the update does not run until the
    // form is shown.
    form->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Count() == 1; }, 5000));
    EXPECT_EQ(watcher.Dialogs()[0].text, "update failure");
    form->Free();
}

TEST(Application, OnExceptionReplacesTheMessageBox) {
    QString heard;
    // The handler captures a local by reference while Application outlives the test, so it has to
    // be removed before the test ends.
    Application->OnException =
        TExceptionEvent(Application, [&](TObject*, const std::exception& e) { heard = e.what(); });
    ModalDialogWatcher watcher;
    QTimer::singleShot(0, [] { throw Exception("to the handler"); });
    // An expectation instead of an assertion, so that the handler is still removed after a
    // timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 5000));
    Application->OnException = nullptr;
    EXPECT_EQ(heard, "to the handler");
    EXPECT_EQ(watcher.Count(), 0);
}

// A failure in OnCreate is reported inside Create, which still returns the form, unlike an
// exception thrown by AfterConstruction. Both boxes are counted directly after the call that
// causes them, with no waiting.
TEST(Application, OnCreateAndOnDestroyFailuresAreReportedAndTheFormLives) {
    ModalDialogWatcher watcher;
    struct TFailingForm : TForm {
        explicit TFailingForm(TComponent* owner) : TForm(owner) {
            // Set in the constructor, so that the handler is in place when Create runs OnCreate
            // afterwards.
            OnCreate = TNotifyEvent(this, [](TObject*) { throw Exception("create failure"); });
            OnDestroy = TNotifyEvent(this, [](TObject*) { throw Exception("destroy failure"); });
        }
    };
    auto* form = Create<TFailingForm>(nullptr);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].text, "create failure");
    form->Free();
    ASSERT_EQ(watcher.Count(), 2);
    EXPECT_EQ(watcher.Dialogs()[1].text, "destroy failure");
}

TEST(Screen, TheHourglassShowsTheWaitCursorAndDefaultRestoresIt) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Screen->Cursor(), -11);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // If this call pushed a second cursor, the single crDefault below would leave one on the
    // stack.
    Screen->SetCursor(crHourGlass); // setting it again pushes nothing more
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Saving and restoring nests; nothing is left on Qt's override stack.
    {
        // A guard sets its cursor and puts the previous one back when its scope ends: the hand
        // gives way to the hourglass, and the hourglass to the default.
        TScreenCursor outer(crHourGlass);
        {
            TScreenCursor inner(crHandPoint);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        }
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
