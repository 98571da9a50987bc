#pragma once
// ShowNotice: a short notice that needs no click - a tool-tip-like label
// under a control, shown without taking the focus and closed by itself
// after a while (or with its control). Unlike QToolTip it stays when the
// window is activated or the mouse moves, so it can follow a modal dialog
// (a save dialog that just closed). A new notice at the same control
// replaces the one shown.

#include <QString>

class QWidget;

// The notice's object name, for finding it among the control's children.
inline constexpr const char* NoticeName = "lwNotice";

// Shows `text` under `anchor` for `milliseconds`. Nothing without an anchor.
void ShowNotice(QWidget* anchor, const QString& text, int milliseconds);
