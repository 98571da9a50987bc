#pragma once
// THeadlessDialogs: in a headless run no one can close a dialog, and a modal
// one would wait for ever. While an object of this class lives, every dialog
// that is shown (a message box of the module, for instance) is reported on
// stderr as one line "lwhost: CAPTION: TEXT" and closed at once, as if its
// Escape button had been pressed; an exception that reaches the application
// (Application->HandleException) is reported as one line "lwhost: MESSAGE".
// Built on an event filter on the application object and on the
// application's OnException.
//
// Errors() counts what a headless run must not exit 0 after: message boxes
// with a warning or error icon, other dialogs, and exceptions. A message box
// that only informs is reported but is no error.

#include <QObject>
#include <QString>

class THeadlessDialogs : public QObject {
    Q_OBJECT
public:
    THeadlessDialogs();
    ~THeadlessDialogs() override;

    // How many dialogs were closed.
    int Closed() const { return FClosed; }
    // How many errors were reported (see above).
    int Errors() const { return FErrors; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Report(const QString& text);

    int FClosed = 0;
    int FErrors = 0;
};
