#include "ModuleSummary.h"

#include <QCoreApplication>
#include <QWidget>

#include "vcl/ActnList.h"
#include "vcl/Component.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace {

// The first action of that name whose owner is a visible widget of
// `window`, else the first one at all (depth first, in creation order).
TAction* FindAction(TComponent* owner, const QString& name, QWidget* window, TAction*& any) {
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
