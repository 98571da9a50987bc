#pragma once
// Pending edits: a user's edit a control has taken but not yet announced.
// The date picker waits for a pause in typing before it raises OnChange (and
// the query that follows); while it waits, it registers its edit here.
//
// CommitPendingEdits() announces every registered edit, in the order they
// were registered, and empties the list. Actions run it before they execute
// (TAction::Execute, a tool button's or menu item's own click handler):
// tool buttons take no focus, so without it a command clicked while an edit
// waits would act on the values from before that edit.
//
// The list is the GUI thread's; a control removes its entry when its edit is
// announced by other means and when it is destroyed (entries of destroyed
// objects are skipped in any case).

#include <functional>

class QObject;

// Registers (or replaces) `control`'s pending edit; `commit` announces it.
void AddPendingEdit(QObject* control, std::function<void()> commit);
// Removes `control`'s pending edit, if any.
void RemovePendingEdit(QObject* control);
// Announces every pending edit, each once. An exception from one goes on to
// the caller; the edits not yet announced stay registered.
void CommitPendingEdits();
