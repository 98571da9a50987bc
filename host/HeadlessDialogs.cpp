/*
 * Turns shown dialogs and exceptions into stderr lines and counters. Both the application-wide
 * event filter and the OnException handler point to this object, so the destructor takes them out
 * again before it goes.
 */
#include "HeadlessDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <cstdio>

#include "rtl/SysUtils.h"
#include "vcl/Application.h"

THeadlessDialogs::THeadlessDialogs() {
    QCoreApplication::instance()->installEventFilter(this);
    // Without an Application object only dialogs are watched; the destructor tests it again, since
    // it may be gone by then.
    if (Application)
        Application->OnException =
            TExceptionEvent(Application, [this](TObject*, const std::exception& e) {
                const auto* own = dynamic_cast<const Exception*>(&e);
                Report(own ? own->Message() : QString::fromLocal8Bit(e.what()));
                ++FErrors;
            });
}

THeadlessDialogs::~THeadlessDialogs() {
    if (Application)
        Application->OnException = TExceptionEvent();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void THeadlessDialogs::Report(const QString& text) {
    QString line = text;
    // Line breaks inside a message become blanks to keep the report on one line.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fputs(("lwhost: " + line.toLocal8Bit() + "\n").constData(), stderr);
    std::fflush(stderr);
}

bool THeadlessDialogs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show)
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog)
        return false;
    QString text = dialog->windowTitle();
    bool error = true;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        text += QStringLiteral(": ") + box->text();
        error = box->icon() == QMessageBox::Warning || box->icon() == QMessageBox::Critical;
    }
    Report(text);
    ++FClosed;
    if (error)
        ++FErrors;
    // Closed once its own event loop runs.
    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    // Returning false passes the Show event on, so the dialog opens normally before the queued
    // reject reaches it.
    return false;
}
