#include "listframe/RowSelection.h"

#include <algorithm>
#include <iterator>
#include <vector>

TRowSelection::TRowSelection() : FList(std::make_unique<TVariantList>()) {}

bool TRowSelection::Remove(const Variant& key) {
    const int i = IndexOf(key);
    if (i < 0)
        return false;
    FIndex.Remove(*FList, i);
    return true;
}

bool TRowSelection::Toggle(const Variant& key) {
    if (Remove(key))
        return false;
    Add(key);
    return true;
}

void TRowSelection::Validate(TKeyRows* rows, const TAllowed& allowed) {
    const int count = FList->Count();
    if (count == 0)
        return;
    // One walk over the rows: each row's key marks every entry equal to it;
    // the first row of an entry gives it its current value.
    // found: 0 not found, 1 found with the row's key in current, 2 found
    // holding exactly the row's key already.
    std::vector<Variant> current(static_cast<std::size_t>(count));
    std::vector<char> found(static_cast<std::size_t>(count), 0);
    if (rows) {
        // Rows in the order of the list (as select-all leaves it) are
        // matched against the next entry in place, without building their
        // keys, when no two entries can be equal (so that no other entry
        // equals that row).
        const bool inPlace = !FIndex.MayHoldEqualEntries(*FList);
        int next = 0; // the entry the next row is likely to hold
        Variant key, stored;
        while (rows->Next()) {
            if (inPlace && next < count && !found[static_cast<std::size_t>(next)] &&
                (FList->GetInto(next, stored), rows->IsExactly(stored))) {
                found[static_cast<std::size_t>(next++)] = 2;
                continue;
            }
            rows->Read(key);
            int first = -1;
            FIndex.ForEachEqual(*FList, key, [&](int i) {
                const auto at = static_cast<std::size_t>(i);
                if (!found[at]) {
                    found[at] = 1;
                    current[at] = key;
                }
                if (first < 0 || i < first)
                    first = i;
            });
            if (first >= 0)
                next = first + 1;
        }
    }
    // The host's veto, from the last entry to the first.
    if (allowed)
        for (int i = count - 1; i >= 0; --i) {
            const auto at = static_cast<std::size_t>(i);
            if (found[at] && !allowed(found[at] == 2 ? FList->Get(i) : current[at]))
                found[at] = 0;
        }
    // Every key kept: each takes its row's value in place. Otherwise the
    // kept ones make the list anew, in their order.
    if (std::all_of(found.begin(), found.end(), [](char f) { return f != 0; })) {
        for (int i = 0; i < count; ++i)
            if (found[static_cast<std::size_t>(i)] == 1)
                FIndex.Replace(*FList, i, current[static_cast<std::size_t>(i)]);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (found[static_cast<std::size_t>(i)] == 2)
            current[static_cast<std::size_t>(i)] = FList->Get(i);
    FList->Clear();
    for (int i = 0; i < count; ++i)
        if (found[static_cast<std::size_t>(i)])
            FIndex.Add(*FList, current[static_cast<std::size_t>(i)]);
}

int TRowSelection::Recall(quint64 fields, std::int64_t row) {
    if (FRows.Fields != fields || fields == 0 || FRows.Revision != FList->Revision()) {
        FRows.Fields = fields;
        FRows.Revision = FList->Revision();
        std::fill(std::begin(FRows.Rows), std::end(FRows.Rows), -1);
        return -1;
    }
    const std::size_t slot = static_cast<std::size_t>(row) % std::size(FRows.Rows);
    return row >= 0 && FRows.Rows[slot] == row ? (FRows.Selected[slot] ? 1 : 0) : -1;
}

void TRowSelection::Remember(quint64 fields, std::int64_t row, bool selected) {
    if (row < 0 || FRows.Fields != fields || FRows.Revision != FList->Revision())
        return;
    const std::size_t slot = static_cast<std::size_t>(row) % std::size(FRows.Rows);
    FRows.Rows[slot] = row;
    FRows.Selected[slot] = selected;
}
