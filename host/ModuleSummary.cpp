/*
 * Opens the summary by executing an action found in the component tree, and turns that window's
 * chart into a PNG file. OpenSummaryWindow comes first, since SaveSummaryChart works on the form
 * it answers. Both let pending events and layout finish through Settle before the form is used
 * further.
 */
#include "ModuleSummary.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QMetaObject>
#include <QTabWidget>
#include <QWidget>

#include "rtl/TargetFile.h"
#include "vcl/ActnList.h"
#include "vcl/Component.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace {

// The first action of that name whose owner is a visible widget of
// `window`, else the first one at all (depth first, in creation order).
TAction* FindAction(TComponent* owner, const QString& name, QWidget* window, TAction*& any) {
    // Several frames can own an action of the same name. If the first one's frame is hidden and
    // the second one's is visible, the first is only noted in `any` and the second is answered;
    // `any` is shared by the whole recursion, so it keeps the first match.
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        if (auto* action = dynamic_cast<TAction*>(component);
            action && action->Name().compare(name, Qt::CaseInsensitive) == 0) {
            if (!any)
                any = action;
            auto* widget = dynamic_cast<QWidget*>(owner);
            if (widget && widget->isVisibleTo(window))
                return action;
        }
        if (TAction* found = FindAction(component, name, window, any))
            return found;
    }
    return nullptr;
}

void Settle(TForm* form) {
    // Handling one event can post others, so a single round might leave some waiting; the controls
    // are aligned after the last round.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TControl::AlignControls(form);
}

} // namespace

TForm* OpenSummaryWindow(TForm* window, QString& error) {
    TAction* any = nullptr;
    TAction* action =
        window ? FindAction(window, QStringLiteral("acSummary"), window, any) : nullptr;
    if (!action)
        action = any;
    if (!action) {
        error = QStringLiteral("the window offers no summary by account set");
        return nullptr;
    }
    // Whether this worked is judged by the form found next, not by Execute's result.
    action->Execute();
    auto* summary =
        dynamic_cast<TForm*>(window->FindComponent(QStringLiteral("lwReserveSummaryForm")));
    if (!summary) {
        error = QStringLiteral("the summary window did not open");
        return nullptr;
    }
    Settle(summary);
    return summary;
}

bool SaveSummaryChart(TForm* summary, const QString& file, const QSize& size, QString& error) {
    auto* chart = summary->findChild<QWidget*>(QStringLiteral("ReserveChart"));
    // Searched for only when there is a chart, so a null `pages` stands for either one missing.
    auto* pages = chart ? summary->findChild<QTabWidget*>(QStringLiteral("Pages")) : nullptr;
    if (!pages) {
        error = QStringLiteral("the summary window shows no chart");
        return false;
    }
    // The chart page is drawn once it is the page shown.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(chart))
            pages->setCurrentIndex(i);
    Settle(summary);
    QImage image;
    // A direct call runs at once in this thread, so `image` is filled on return; a chart without
    // an invokable RenderImage of this signature makes it false.
    if (!QMetaObject::invokeMethod(chart, "RenderImage", Qt::DirectConnection,
                                   Q_RETURN_ARG(QImage, image), Q_ARG(QSize, size)) ||
        image.isNull()) {
        error = QStringLiteral("the chart could not be rendered");
        return false;
    }
    // The PNG is encoded in memory first, so a failed encoding leaves the target file untouched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        error =
            QStringLiteral("the chart could not be encoded as PNG: %1").arg(writer.errorString());
        return false;
    }
    return WriteTargetFile(file, png, error);
}
