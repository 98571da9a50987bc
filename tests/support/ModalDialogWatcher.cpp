/*
 * Notices modal dialogs from a repeating timer, records what they showed and makes sure they get
 * closed, so that a blocking exec() in the tested code returns. Poll does the work at each tick:
 * it skips dialogs already handled, stores a Dialog entry, runs the handler and falls back to
 * CloseDialog. Timer events need a running event loop, which a modal dialog provides.
 */
#include "ModalDialogWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <algorithm>

ModalDialogWatcher::ModalDialogWatcher(Handler handler) : FHandler(std::move(handler)) {
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, &ModalDialogWatcher::Poll);
    FTimer.start();
}

ModalDialogWatcher::~ModalDialogWatcher() {
    FTimer.stop();
}

void ModalDialogWatcher::CloseDialog(QWidget* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        // Clicking a button, unlike reject(), lets the box report a clicked button to the code
        // that opened it.
        QAbstractButton* button = box->escapeButton();
        if (!button)
            button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button) {
            button->click();
            return;
        }
    }
    if (auto* d = qobject_cast<QDialog*>(dialog))
        d->reject();
    else
        dialog->close();
}

void ModalDialogWatcher::Poll() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    // A dialog that was closed and is opened again counts again.
    FSeen.erase(std::remove_if(FSeen.begin(), FSeen.end(),
                               [](const auto& p) { return !p || !p->isVisible(); }),
                FSeen.end());
    // A dialog that stays visible over several ticks is recorded and handled once.
    if (std::find(FSeen.begin(), FSeen.end(), dialog) != FSeen.end())
        return;
    FSeen.emplace_back(dialog);

    Dialog seen;
    seen.className = QString::fromLatin1(dialog->metaObject()->className());
    seen.title = dialog->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        seen.text = box->text();
        seen.icon = box->icon();
    }
    // Stored before the handler runs, which may change the dialog's texts or destroy it.
    FDialogs.push_back(seen);

    // The pointer turns null if the handler deletes the dialog, so the check below does not touch
    // a dead object.
    QPointer<QWidget> guard(dialog);
    if (FHandler)
        FHandler(dialog);
    if (guard && guard->isVisible())
        CloseDialog(guard);
}
