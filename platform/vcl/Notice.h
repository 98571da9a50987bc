#pragma once
// ShowNotice: a short notice that needs no click - a tool-tip-like label
// under a control, shown without taking the focus and closed by itself
// after a while (or with its control). Unlike QToolTip it stays when the
// window is activated or the mouse moves, so it can follow a modal dialog
// (a save dialog that just closed). A new notice at the same control
// replaces the one shown.
//
// A notice with choices holds a button per choice beside its text: a click
// on one closes the notice and runs the choice. It stays until the next
// thing the user does elsewhere (a key press, a mouse press outside it) or
// until its time is up.

#include <QString>
#include <functional>
#include <vector>

class QWidget;

// The notice's object name, for finding it among the control's children.
inline constexpr const char* NoticeName = "lwNotice";

// Shows `text` under `anchor` for `milliseconds`. Nothing without an anchor.
void ShowNotice(QWidget* anchor, const QString& text, int milliseconds);

// One button of a notice with choices.
struct TNoticeChoice {
    QString Caption;
    std::function<void()> Run;
};

// Shows `text` with a button per choice under `anchor`, at most for
// `milliseconds`. The notice is a window named NoticeName among the anchor's
// children, its text a label in it. Nothing without an anchor.
void ShowNotice(QWidget* anchor, const QString& text, int milliseconds,
                const std::vector<TNoticeChoice>& choices);
