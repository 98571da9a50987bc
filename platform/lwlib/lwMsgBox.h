#pragma once
// lwMsgBox: the maker's message box, a modal QMessageBox.
//
// The text is shown as plain text (Qt::PlainText: "<b>x</b>" shows as it is
// written, never as rich text), under the caption as window title, with an OK
// button only. The icon comes from the flags as in the Windows message box:
// MB_ICONERROR (16) an error icon, MB_ICONQUESTION (32) a question mark,
// MB_ICONWARNING (48) a warning icon, MB_ICONINFORMATION (64) an information
// icon, none otherwise. Button flags are ignored. The box is modal to the
// active window and returns when the user closes it, answering IDOK.

#include <QString>

constexpr int MB_OK = 0x00;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

int lwMsgBox(const QString& text, const QString& caption, int flags);
