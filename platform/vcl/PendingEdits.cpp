#include "PendingEdits.h"

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

struct TPendingEdit {
    QObject* Key;
    QPointer<QObject> Control;
    std::function<void()> Commit;
};

std::vector<TPendingEdit>& PendingEdits() {
    static std::vector<TPendingEdit> edits;
    return edits;
}

} // namespace

void AddPendingEdit(QObject* control, std::function<void()> commit) {
    auto& edits = PendingEdits();
    for (TPendingEdit& edit : edits)
        if (edit.Key == control) {
            edit.Commit = std::move(commit);
            return;
        }
    edits.push_back({control, control, std::move(commit)});
}

void RemovePendingEdit(QObject* control) {
    auto& edits = PendingEdits();
    edits.erase(std::remove_if(edits.begin(), edits.end(),
                               [&](const TPendingEdit& edit) { return edit.Key == control; }),
                edits.end());
}

void CommitPendingEdits() {
    // A commit may add or remove entries: take the first one each round, as
    // many rounds as there were entries (an edit added meanwhile waits for
    // the next call).
    auto& edits = PendingEdits();
    for (std::size_t rounds = edits.size(); rounds > 0 && !edits.empty(); --rounds) {
        TPendingEdit edit = std::move(edits.front());
        edits.erase(edits.begin());
        if (edit.Control && edit.Commit)
            edit.Commit();
    }
}
