#pragma once
// TApplication (global `Application`) and TQtApplication: the class library's
// application object on QApplication.
//
// TApplication reproduces:
// - the owner of top-level forms created with it as owner; freeing it at
//   shutdown frees them (Free(), so every OnDestroy runs);
// - ExeName, Title, ProcessMessages;
// - the idle step: once the events at hand are handled, the visible forms
//   update their actions (their action lists and the actions bound to their
//   visible controls). The first event delivered after an idle step arms a
//   zero timer, which Qt runs after the events already queued, so the step
//   runs once per burst of events, inside the exception guard; the events
//   the step itself causes arm nothing. Tests may call DoIdle() directly;
// - HandleException: an exception that reaches the application is shown in a
//   modal message box (its message as plain text, an OK button, the error
//   icon, the application title as caption), or handed to OnException when
//   one is installed. EAbort is silent.
//
// TQtApplication is the QApplication of a process that uses this class
// library. Its notify() is the exception guard of last resort: every event Qt
// delivers (input, paint, timers, and the signals and handlers run from them)
// passes through it, and any exception that reaches it is handed to
// Application->HandleException; nothing crosses into Qt's event loop.
// Qt's GUI and widget modules are built without exception support, though:
// an exception unwinding through their frames skips their clean-ups (leaked
// event copies, guards left set). So code that Qt calls and that runs
// handlers of the class library or the module - slots connected to Qt
// signals, event handler overrides - runs them through RunGuarded, which
// reports the exception right there, through the same
// Application->HandleException.
// notify() also routes key presses to the shortcut lists of the forms the
// receiving widget lies in before that widget sees them (see TForm). It
// creates Application and Screen when they do not exist and frees those it
// created when it goes.

#include <QApplication>
#include <QObject>
#include <QString>
#include <QTimer>
#include <exception>

#include "Component.h"
#include "rtl/Method.h"

class QKeyEvent;
class QWidget;

using TExceptionEvent = TMethod<void(TObject* Sender, const std::exception& E)>;

class TApplication : public QObject, public TComponent {
    Q_OBJECT
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;
    QObject* AsQObject() override { return this; }

    // The full path of the executable.
    QString ExeName() const;
    // The caption of the application's message boxes; the application name
    // unless set.
    QString Title() const;
    void SetTitle(const QString& title) { FTitle = title; }

    // Handles the events pending now.
    void ProcessMessages();

    // The idle step (see above).
    void DoIdle();
    // Updates the actions of every visible form.
    void UpdateVisibleActions();

    // Reports an exception: OnException, or ShowException.
    void HandleException(const std::exception& E);
    // The message box of HandleException.
    void ShowException(const std::exception& E);
    TExceptionEvent OnException;

    // Offers a key event (KeyPress or ShortcutOverride) that `receiver` is
    // about to get to the forms it lies in; answers whether it was consumed.
    bool DispatchShortCut(QWidget* receiver, QKeyEvent* event);

private:
    friend class TQtApplication;
    void NoteEvent(const QObject* receiver, const QEvent* event);
    void IdleTimeout();

    QString FTitle;
    QTimer FIdleTimer;
    bool FInIdle = false;
};

extern TApplication* Application;

// Inside a catch block: reports the exception being handled through
// Application->HandleException (an exception that is no std::exception is
// reported as an unknown one). Never throws.
void HandleCurrentException();

// Runs `f`; an exception it throws is reported with HandleCurrentException
// and goes no further. Answers whether `f` finished normally.
//   connect(button, &QToolButton::clicked, this, [this] { RunGuarded([this] { Click(); }); });
template <typename F> bool RunGuarded(F&& f) {
    try {
        f();
        return true;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

class TQtApplication : public QApplication {
    Q_OBJECT
public:
    TQtApplication(int& argc, char** argv);
    ~TQtApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    bool FOwnsApplication = false;
    bool FOwnsScreen = false;
};
