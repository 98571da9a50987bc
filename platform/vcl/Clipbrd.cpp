/*
 * Passes plain text through one shared object; without a QClipboard, reading gives an empty string
 * and writing does nothing.
 */
#include "Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>

QString TClipboard::AsText() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void TClipboard::SetAsText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
