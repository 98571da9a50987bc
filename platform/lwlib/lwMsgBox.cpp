/*
 * Builds a QMessageBox on the stack, lets IconOf turn the flags into its icon, and blocks in
 * exec() until the user closes it.
 */
#include "lwMsgBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon IconOf(int flags) {
    // The mask drops the low four bits, so 0x31 becomes 0x30 and still gives the warning icon.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int lwMsgBox(const QString& text, const QString& caption, int flags) {
    QMessageBox box(QApplication::activeWindow());
    // This blocks the application's other windows even when activeWindow() returned null and the
    // box has no parent.
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconOf(flags));
    box.setWindowTitle(caption);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return IDOK;
}
