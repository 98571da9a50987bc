// TBaseListFrame: the find command (acFind) and the search behind the find
// dialog. See Base_ListFrame.h.
//
// FindEnabled is complete; the dialog and the search come with the find
// dialog itself (acFindExecute and DoFind do nothing yet).

#include "listframe/Base_ListFrame.h"

bool TBaseListFrame::FindEnabled() const {
    return static_cast<bool>(acFind->OnExecute);
}

void TBaseListFrame::SetFindEnabled(bool Value) {
    if (Value == FindEnabled())
        return;
    acFind->OnExecute = Value ? TNotifyEvent(this, &TBaseListFrame::acFindExecute) : nullptr;
}

void TBaseListFrame::acFindExecute(TObject*) {}

void TBaseListFrame::DoFind(TObject*) {}
