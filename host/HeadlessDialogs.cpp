#include "HeadlessDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <cstdio>

THeadlessDialogs::THeadlessDialogs() {
    QCoreApplication::instance()->installEventFilter(this);
}

THeadlessDialogs::~THeadlessDialogs() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool THeadlessDialogs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show)
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog)
        return false;
    QString text = dialog->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        text += QStringLiteral(": ") + box->text();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fputs(("lwhost: " + text.toLocal8Bit() + "\n").constData(), stderr);
    ++FClosed;
    // Closed once its own event loop runs.
    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    return false;
}
