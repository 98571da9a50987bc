#include "listframe/RowSelection.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "data/RowStore.h"

TRowSelection::TRowSelection() : FList(std::make_unique<TVariantList>()) {}

void TRowSelection::Add(const Variant& key, std::int64_t row) {
    const bool current = TotalsCurrent() && row >= 0;
    const bool counted = current && Contains(key);
    FIndex.Add(*FList, key);
    if (!current)
        return;
    if (!counted)
        FTotals.AddRow(static_cast<std::uint32_t>(row));
    TotalsFollow();
}

void TRowSelection::AddWalked(const Variant& key, std::uint32_t row) {
    const bool current = TotalsCurrent();
    FIndex.Add(*FList, key);
    if (current) {
        FTotals.AddRow(row);
        TotalsFollow();
    }
}

bool TRowSelection::Remove(const Variant& key) {
    const int i = IndexOf(key);
    if (i < 0)
        return false;
    FIndex.Remove(*FList, i);
    return true;
}

TSelectedRows* TRowSelection::Held() {
    if (FHeld && FList->Source() != FHeld.get())
        FHeld.reset();
    return FHeld.get();
}

void TRowSelection::SelectRows(std::shared_ptr<const RowStore> store, std::vector<int> columns,
                               std::vector<std::uint32_t> rows, bool unique) {
    auto held = std::make_shared<TSelectedRows>(store, std::move(columns), std::move(rows), unique);
    if (FTotals.Declared()) {
        FTotals.Clear();
        if (FTotals.Rows() == store.get())
            FTotals.AddRows(held->Rows().data(), held->Rows().size());
        else
            FTotals.Invalidate();
    }
    FHeld = held;
    FList->Defer(std::move(held));
    if (FTotals.Valid())
        TotalsFollow();
}

int TRowSelection::RowSelected(const RowStore* store, std::int64_t row) {
    const TSelectedRows* held = Held();
    if (!held || held->Store() != store || row < 0)
        return -1;
    if (held->Has(static_cast<std::uint32_t>(row)))
        return 1;
    return held->Unique() ? 0 : -1;
}

bool TRowSelection::Toggle(const Variant& key, std::int64_t row) {
    // Held rows of unique keys: the entry equal to the key is the row's own,
    // when the key is exactly the row's.
    if (TSelectedRows* held = Held();
        held && held->Unique() && row >= 0 &&
        static_cast<std::size_t>(row) < held->Store()->RowCount() &&
        held->Reader().SameAsStored(key, static_cast<std::uint32_t>(row))) {
        const auto at = static_cast<std::uint32_t>(row);
        const bool current = TotalsCurrent();
        const bool added = !held->Has(at);
        if (added)
            held->Append(at);
        else
            held->Remove(at);
        FList->SourceChanged();
        if (current) {
            if (added)
                FTotals.AddRow(at);
            else
                FTotals.RemoveRow(at);
            TotalsFollow();
        }
        return added;
    }
    const bool current = TotalsCurrent() && row >= 0;
    const bool added = !Remove(key);
    if (added)
        FIndex.Add(*FList, key);
    if (!current)
        return added;
    if (added)
        FTotals.AddRow(static_cast<std::uint32_t>(row));
    else if (!Contains(key))
        FTotals.RemoveRow(static_cast<std::uint32_t>(row));
    TotalsFollow();
    return added;
}

void TRowSelection::Clear() {
    FList->Clear();
    FHeld.reset();
    if (FTotals.Declared()) {
        FTotals.Clear();
        TotalsFollow();
    }
}

void TRowSelection::DeclareTotals(std::vector<TAmountSum> sums, TKeyRows& rows) {
    FTotals.Declare(rows.Store(), std::move(sums));
    RecountTotals(rows);
}

void TRowSelection::RecountTotals(TKeyRows& rows) {
    if (!FTotals.Declared())
        return;
    std::shared_ptr<const RowStore> store = rows.Store();
    if (!store) {
        FTotals.Invalidate();
        return;
    }
    const TSelectedRows* held = Held();
    const bool byPlace = held && held->Unique() && held->Store() == store.get();
    FTotals.Rebind(std::move(store));
    if (byPlace) {
        FTotals.AddRows(held->Rows().data(), held->Rows().size());
    } else if (FList->Count() > 0) {
        Variant key;
        while (rows.Next()) {
            rows.Read(key);
            if (Contains(key))
                FTotals.AddRow(static_cast<std::uint32_t>(rows.Row()));
        }
    }
    TotalsFollow();
}

void TRowSelection::RebindTotals(const TKeyRows* rows) {
    if (!FTotals.Declared())
        return;
    if (!rows) {
        FTotals.Clear();
        TotalsFollow();
    } else if (std::shared_ptr<const RowStore> store = rows->Store()) {
        FTotals.Rebind(std::move(store));
        TotalsFollow();
    } else {
        FTotals.Invalidate();
    }
}

bool TRowSelection::ValidateHeld(TKeyRows* rows, const TAllowed& allowed, bool unique) {
    TSelectedRows* held = Held();
    if (!held || !held->Unique() || allowed || !rows)
        return false;
    const TRowKeyReader* reader = rows->StoredReader();
    std::shared_ptr<const RowStore> store = rows->Store();
    if (!reader || !store)
        return false;
    // The new rows against the old stored rows, both in the stored order:
    // each new row must be exactly an old row at or after the last one
    // matched (old rows passed over are gone). As no two old rows are equal,
    // a new row equal to an old row equals no other one, so that each kept
    // entry's first equal row is the row matching it, and an entry whose row
    // is not matched equals no new row.
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    const std::size_t oldCount = held->Store()->RowCount();
    std::vector<std::uint32_t> newOf(oldCount, kNone);
    std::size_t p = 0;
    while (rows->Next()) {
        const auto row = static_cast<std::uint32_t>(rows->Row());
        while (p < oldCount &&
               !reader->SameCells(row, held->Reader(), static_cast<std::uint32_t>(p)))
            ++p;
        if (p == oldCount) {
            rows->Restart();
            return false;
        }
        newOf[p++] = row;
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(held->Rows().size());
    for (const std::uint32_t old : held->Rows())
        if (newOf[old] != kNone)
            kept.push_back(newOf[old]);
    const bool same = kept.size() == held->Rows().size();
    auto rebound =
        std::make_shared<TSelectedRows>(store, reader->Columns(), std::move(kept), unique);
    FHeld = rebound;
    if (same)
        FList->Rehome(std::move(rebound));
    else
        FList->Defer(std::move(rebound));
    RebindTotals(rows);
    if (TotalsCurrent() && FTotals.Rows() == FHeld->Store())
        FTotals.AddRows(FHeld->Rows().data(), FHeld->Rows().size());
    return true;
}

void TRowSelection::Validate(TKeyRows* rows, const TAllowed& allowed, bool unique) {
    if (ValidateHeld(rows, allowed, unique))
        return;
    // The keys from here on.
    FList->Materialize();
    const int count = FList->Count();
    if (count == 0) {
        RebindTotals(rows);
        return;
    }
    // The rows the totals will count, with the entry each first equals.
    const bool totals = FTotals.Declared() && rows && rows->Store();
    std::vector<std::pair<std::uint32_t, int>> counted;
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
                if (totals)
                    counted.emplace_back(static_cast<std::uint32_t>(rows->Row()), next);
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
            if (first >= 0) {
                next = first + 1;
                if (totals)
                    counted.emplace_back(static_cast<std::uint32_t>(rows->Row()), first);
            }
        }
    }
    // The host's veto, from the last entry to the first.
    if (allowed)
        for (int i = count - 1; i >= 0; --i) {
            const auto at = static_cast<std::size_t>(i);
            if (found[at] && !allowed(found[at] == 2 ? FList->Get(i) : current[at]))
                found[at] = 0;
        }
    const auto countKept = [&] {
        RebindTotals(rows);
        if (!totals)
            return;
        for (const auto& [row, entry] : counted)
            if (found[static_cast<std::size_t>(entry)])
                FTotals.AddRow(row);
    };
    // Every key kept: each takes its row's value in place. Otherwise the
    // kept ones make the list anew, in their order.
    if (std::all_of(found.begin(), found.end(), [](char f) { return f != 0; })) {
        for (int i = 0; i < count; ++i)
            if (found[static_cast<std::size_t>(i)] == 1)
                FIndex.Replace(*FList, i, current[static_cast<std::size_t>(i)]);
        countKept();
        return;
    }
    for (int i = 0; i < count; ++i)
        if (found[static_cast<std::size_t>(i)] == 2)
            current[static_cast<std::size_t>(i)] = FList->Get(i);
    FList->Clear();
    for (int i = 0; i < count; ++i)
        if (found[static_cast<std::size_t>(i)])
            FIndex.Add(*FList, current[static_cast<std::size_t>(i)]);
    countKept();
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
