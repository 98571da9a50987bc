#pragma once
// TModalWork: work that holds a window until it ends, such as an export that
// shows its progress in an application-modal dialog and lets the event loop
// run only to keep that dialog alive. While a TModalWork exists for a window
// nothing else runs in that window:
// - a message sent to one of its controls with Perform waits; each waiting
//   message is delivered, in the order sent, once the last work on the
//   window has ended and the event that ran the work is done (Perform
//   answers 0 for a message that waits; one for a control that has gone
//   since is dropped);
// - its forms refuse to close (Close, or a close request);
// - user input (keys such as F5, clicks on the filter bar, the tool bar or
//   the window's close box) is held back by the modal dialog itself, through
//   Qt's application modality.
//
// How the work shows its progress is the host's setting (ProgressSettings.h).
//
// Nests: works on the same window count; works on other windows are
// independent. Not thread-safe (the user-interface thread only).

#include <QPointer>
#include <QWidget>
#include <functional>

class TModalWork {
public:
    // Holds the window of `widget` (nullptr: holds nothing).
    explicit TModalWork(QWidget* widget);
    ~TModalWork();
    TModalWork(const TModalWork&) = delete;
    TModalWork& operator=(const TModalWork&) = delete;

    // Whether a work holds the window of `widget`.
    static bool Holds(const QWidget* widget);
    // Keeps `call` for `widget`'s window until its work ends; it then runs
    // unless `widget` has gone.
    static void Defer(QWidget* widget, std::function<void()> call);

private:
    QPointer<QWidget> FWindow;
};
