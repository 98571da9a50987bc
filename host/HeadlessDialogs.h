#pragma once
// THeadlessDialogs: in a headless run no one can close a dialog, and a modal
// one would wait for ever. While an object of this class lives, every dialog
// that is shown (a message box of the module, for instance) is reported on
// stderr as one line "lwhost: CAPTION: TEXT" and closed at once, as if its
// Escape button had been pressed. Built on an event filter on the
// application object.

#include <QObject>

class THeadlessDialogs : public QObject {
    Q_OBJECT
public:
    THeadlessDialogs();
    ~THeadlessDialogs() override;

    // How many dialogs were closed.
    int Closed() const { return FClosed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FClosed = 0;
};
