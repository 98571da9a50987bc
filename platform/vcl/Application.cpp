/*
 * Events pass through TQtApplication::notify, which first lets NoteEvent arm the idle timer, then
 * offers keys to the enclosing forms, and only then delivers the event to its receiver. When the
 * timer fires, DoIdle updates the actions of the visible forms. Exceptions caught on either path
 * go to HandleCurrentException, which passes them to the global Application or, without one, to
 * the log. The globals Application and Screen may be null, so code here tests them before use.
 */
#include "Application.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "ActnList.h"
#include "Forms.h"
#include "Screen.h"
#include "rtl/SysUtils.h"

TApplication* Application = nullptr;

namespace {

// The library's Exception carries its text as a QString; the what() bytes of other exceptions are
// read in the local 8-bit encoding.
QString MessageOf(const std::exception& E) {
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

// Whether one of the form's actions has the shortcut (no update is run).
bool HasShortCut(const TForm* form, TShortCut shortcut) {
    // Disabled and hidden actions count as well, since only the shortcut code is compared.
    for (int i = 0; i < form->ActionListCount(); ++i)
        if (const TActionList* list = form->ActionLists(i))
            for (int j = 0; j < list->ActionCount(); ++j)
                if (list->Actions(j)->ShortCut() == shortcut)
                    return true;
    return false;
}

} // namespace

// ------------------------------------------------------------ TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
    // A single-shot timer is inactive again once it has fired, which lets NoteEvent arm it for the
    // next burst.
    FIdleTimer.setSingleShot(true);
    FIdleTimer.setInterval(0);
    connect(&FIdleTimer, &QTimer::timeout, this, &TApplication::IdleTimeout);
}

TApplication::~TApplication() {
    // The forms go while the application object is still whole.
    DestroyComponents();
    // Cleared only after the forms are gone, so an exception reported while they are destroyed
    // still finds Application. A second instance leaves the global alone.
    if (Application == this)
        Application = nullptr;
}

QString TApplication::ExeName() const {
    return QCoreApplication::applicationFilePath();
}

QString TApplication::Title() const {
    return FTitle.isEmpty() ? QCoreApplication::applicationName() : FTitle;
}

void TApplication::ProcessMessages() {
    // User input is included, so handlers, even the calling one, can be entered again before this
    // returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::NoteEvent(const QObject* receiver, const QEvent* event) {
    // Events that the idle step itself causes, and its own timer, do not
    // call for another idle step.
    if (FInIdle || FIdleTimer.isActive() ||
        (receiver == &FIdleTimer && event->type() == QEvent::Timer))
        return;
    // Later events of the same burst find the timer active and return above, so at most one idle
    // step is pending.
    FIdleTimer.start();
}

void TApplication::IdleTimeout() {
    try {
        DoIdle();
    } catch (...) {
        // Unwinding out of DoIdle has already reset FInIdle, so events handled while the report is
        // on screen can arm further idle steps.
        HandleCurrentException();
    }
}

void TApplication::DoIdle() {
    // The destructor resets the flag even when an update handler throws; left set, it would make
    // NoteEvent ignore every later event and end the idle steps.
    struct Flag {
        bool& f;
        explicit Flag(bool& f) : f(f) { f = true; }
        ~Flag() { f = false; }
    } inIdle(FInIdle);
    UpdateVisibleActions();
}

void TApplication::UpdateVisibleActions() {
    if (!Screen)
        return;
    // Update handlers may open or free forms and so change Screen's list; the snapshot keeps the
    // loop steady and its pointers turn null for freed forms.
    std::vector<QPointer<TForm>> forms;
    for (int i = 0; i < Screen->FormCount(); ++i)
        forms.emplace_back(Screen->Forms(i));
    for (const QPointer<TForm>& form : forms)
        if (form && !form->IsDestroying() && form->isVisible())
            form->UpdateActions();
}

void TApplication::HandleException(const std::exception& E) {
    // Tested first, so OnException does not see an EAbort either.
    if (dynamic_cast<const EAbort*>(&E))
        return;
    if (OnException)
        OnException(this, E);
    else
        ShowException(E);
}

void TApplication::ShowException(const std::exception& E) {
    QMessageBox box(QMessageBox::Critical, Title(), MessageOf(E), QMessageBox::Ok);
    // Keeps a message containing tags from being rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool TApplication::DispatchShortCut(QWidget* receiver, QKeyEvent* event) {
    const TShortCut shortcut = ShortCutFromQt(event->key(), event->modifiers());
    if (shortcut == 0)
        return false;
    // Qt sends a key first as ShortcutOverride and then as KeyPress, so this runs for both; only
    // the second executes anything.
    const std::vector<TForm*> forms = EnclosingForms(receiver);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key so that no Qt shortcut takes it; it comes back as a
        // key press, which runs the action.
        for (TForm* form : forms)
            if (HasShortCut(form, shortcut)) {
                event->accept();
                return true;
            }
        return false;
    }
    // An action may free forms, hence the guarded pointers. If the key was claimed but each
    // matching action proves disabled, the answer is false and the widget gets the key press after
    // all.
    std::vector<QPointer<TForm>> guarded(forms.begin(), forms.end());
    for (const QPointer<TForm>& form : guarded)
        if (form && form->IsShortCut(shortcut))
            return true;
    return false;
}

// Must be called while an exception is being handled: the bare throw below ends the program when
// there is none.
void HandleCurrentException() {
    auto report = [](const std::exception& e) {
        if (!Application) {
            qCritical("Unhandled exception: %s", e.what());
            return;
        }
        // A failure in OnException or in the message box is only logged, so callers can use this
        // in a catch block without a new exception escaping.
        try {
            Application->HandleException(e);
        } catch (const std::exception& inner) {
            qCritical("Exception while reporting an exception: %s", inner.what());
        } catch (...) {
            qCritical("Exception while reporting an exception");
        }
    };
    try {
        throw;
    } catch (const std::exception& e) {
        report(e);
    } catch (...) {
        report(Exception(QStringLiteral("Unknown exception")));
    }
}

// ---------------------------------------------------------- TQtApplication

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Only objects created here are marked as owned; the destructor leaves existing ones to their
    // creator.
    if (!Screen) {
        Screen = new TScreen(nullptr);
        FOwnsScreen = true;
    }
    if (!Application) {
        Application = new TApplication(nullptr);
        FOwnsApplication = true;
    }
}

TQtApplication::~TQtApplication() {
    // Application goes first, so the forms it owns are destroyed while Screen still exists. The
    // pointer is tested as well because ~TApplication clears it if the object was freed earlier.
    if (FOwnsApplication && Application)
        Application->Free();
    if (FOwnsScreen && Screen)
        Screen->Free();
}

bool TQtApplication::notify(QObject* receiver, QEvent* event) {
    try {
        if (Application) {
            Application->NoteEvent(receiver, event);
            // Key events also reach receivers that are no widgets, such as windows, so
            // isWidgetType() must come before the cast. A consumed key returns true without
            // reaching the receiver.
            const QEvent::Type type = event->type();
            if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
                receiver->isWidgetType() &&
                Application->DispatchShortCut(static_cast<QWidget*>(receiver),
                                              static_cast<QKeyEvent*>(event)))
                return true;
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
    }
    // The event was dealt with: its failure has been reported.
    return true;
}
