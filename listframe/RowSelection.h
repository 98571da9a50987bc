#pragma once
// TRowSelection: the list frame's multiple selection: the selected row keys
// in the order they were added (the list a host sees through SelectList),
// their index under the frame's key rule, the anchor of Shift ranges and the
// recent answers for painted rows.
//
// Every change the frame makes goes through this class, which keeps the
// index current in place: Add and Remove cost O(1) in the index (a removal
// frees the entry's slot, no rehash; the list itself still closes the gap
// in its packed entries). A host may change the list itself; the index then
// rebuilds once at the next question.
//
// Validate keeps the selection consistent with new rows, in one pass over
// them. An entry is kept when some row's key equals it by the key rule and
// the veto allows it (asked from the last entry to the first); every entry
// that equals a row is kept, also two entries that equal the same row but not
// each other (a text "1.10" and a text "1.1" against a numeric key 1.1).
// Behaviours a host can see:
// - A kept entry is replaced by its row's current key: an entry "row1" whose
//   row now holds "Row1" reads "Row1" afterwards (the first row that equals
//   it, in the recordset's stored order, gives the value; the veto is asked
//   with it).
// - The kept entries keep their order.
//
// Totals (SelectionTotals.h), once declared, follow the rows the selection
// is told of: Toggle and AddWalked with the row, Clear, and Validate, which
// works them out again over the new rows in its pass. Rows are told by their
// place in the stored rows; a key names one row (rows with equal keys count
// as they were told of). A change without a row, or one made to the list
// beside this class, leaves them out of date (TotalsCurrent false) until the
// next Clear or Validate.
//
// Bulk selections (SelectRows) hold the list as stored rows (SelectedRows.h):
// no key is built until a host reads an entry, a painted row is answered by
// its place (RowSelected), a tick of a row toggles its place, and Validate
// matches the new rows against the held ones cell by cell, all while the
// list reads as it would have read with every key added. Any change that
// this does not cover (a host's edit, a key looked up by value) goes through
// the keys, built once.

#include <cstdint>
#include <functional>
#include <memory>

#include "listframe/RowKeyIndex.h"
#include "listframe/RowKeys.h"
#include "listframe/SelectedRows.h"
#include "listframe/SelectionTotals.h"
#include "lwlib/lwVariantList.h"
#include "rtl/Variants.h"

class TRowSelection {
public:
    TRowSelection();
    TRowSelection(const TRowSelection&) = delete;
    TRowSelection& operator=(const TRowSelection&) = delete;

    // The list of selected keys, in the order they were added.
    TVariantList& List() { return *FList; }
    const TVariantList& List() const { return *FList; }
    int Count() const { return FList->Count(); }

    // The key rule (from the key fields of the rows shown).
    void SetRule(const TRowKeyRule& rule) { FIndex.SetRule(rule); }
    const TRowKeyRule& Rule() const { return FIndex.Rule(); }

    // The position of the first entry equal to `key`, -1 when none.
    int IndexOf(const Variant& key) { return FIndex.IndexOf(*FList, key); }
    bool Contains(const Variant& key) { return IndexOf(key) >= 0; }
    // Appends the key (the caller decides whether it may be there already)
    // of stored row `row`, which counts unless an entry equal to the key was
    // there; without a row (-1) the totals are left out of date.
    void Add(const Variant& key, std::int64_t row = -1);
    // Appends the key of stored row `row`, one row of a walk over distinct
    // rows that began with Clear (select-all, a range): the row counts.
    void AddWalked(const Variant& key, std::uint32_t row);
    // Removes the first entry equal to `key`; false when none is. The totals
    // are left out of date.
    bool Remove(const Variant& key);
    // Removes the first entry equal to `key`, or appends the key when none
    // is; true when it was added. `row` (-1: unknown) is the row whose key
    // it is: it stops counting once no entry equals the key, or counts when
    // added.
    bool Toggle(const Variant& key, std::int64_t row = -1);
    void Clear();
    // Makes room for `more` Adds; Complete files them into the index at once
    // (a bulk selection calls it when done).
    void Reserve(std::size_t more) { FIndex.Reserve(*FList, more); }
    void Complete() { FIndex.Complete(*FList); }
    // Replaces the selection by stored rows `rows` of `store` (distinct, in
    // the list's order; none with a Null key), whose key fields are
    // `columns`; `unique`: no two rows of `store` have equal keys. The
    // totals, when declared over `store`, count the rows in one pass.
    void SelectRows(std::shared_ptr<const RowStore> store, std::vector<int> columns,
                    std::vector<std::uint32_t> rows, bool unique);
    // Whether stored row `row` of `store` is selected (1 or 0), where that
    // is known without its key; -1 otherwise.
    int RowSelected(const RowStore* store, std::int64_t row);

    // Whether the key may enter or stay in the list (the host's veto).
    using TAllowed = std::function<bool(const Variant& key)>;
    // Keeps the entries that a row of `rows` equals and `allowed` (when set)
    // allows, with their rows' keys; `rows` null: there are no rows.
    // `unique`: the caller knows that no two stored rows `rows` walks have
    // equal keys (so that rows kept as rows stay answered by their place).
    void Validate(TKeyRows* rows, const TAllowed& allowed, bool unique = false);
    // Whether the list is held as stored rows of `store`.
    bool HoldsRowsOf(const RowStore* store) {
        const TSelectedRows* held = Held();
        return held && held->Store() == store;
    }
    // Whether the list is held as stored rows.
    bool HoldsRows() { return Held() != nullptr; }

    // Declares totals over the stored rows that `rows` walks and counts the
    // rows selected now, in one pass; they are kept up from then on (and
    // re-bound to the new rows by Validate). `rows` must walk stored rows.
    void DeclareTotals(std::vector<TAmountSum> sums, TKeyRows& rows);
    // Works declared totals out again over `rows` (one pass), as after a
    // change the totals did not take in.
    void RecountTotals(TKeyRows& rows);
    // No totals to keep up.
    void ForgetTotals() { FTotals.Forget(); }
    const TSelectionTotals& Totals() const { return FTotals; }
    // Whether Totals hold the totals of the rows selected now.
    bool TotalsCurrent() const { return FTotals.Valid() && FTotalsRevision == FList->Revision(); }

    // The record number Shift ranges start from, -1 when none.
    int Anchor() const { return FAnchor; }
    void SetAnchor(int recNo) { FAnchor = recNo; }

    // Recent answers of "is this painted row selected" by stored row, valid
    // while the data set's fields (their generation `fields`) and the list
    // stay as they were: Recall answers -1 when it does not know.
    int Recall(quint64 fields, std::int64_t row);
    void Remember(quint64 fields, std::int64_t row, bool selected);
    void ForgetRows() { FRows.Fields = 0; }

private:
    // The totals follow the list as it is now (after a change they took in).
    void TotalsFollow() { FTotalsRevision = FList->Revision(); }
    // Re-binds the totals to the walk's rows (or leaves them out of date).
    void RebindTotals(const TKeyRows* rows);
    // The rows the list is held as, nullptr when it holds keys (the rows are
    // let go once a change through the list has built the keys).
    TSelectedRows* Held();
    // Validate over held rows of unique keys, where each new row is exactly
    // an old stored row, in the old stored order; false (nothing done, the
    // walk started again) otherwise.
    bool ValidateHeld(TKeyRows* rows, const TAllowed& allowed, bool unique);

    std::unique_ptr<TVariantList> FList;
    std::shared_ptr<TSelectedRows> FHeld;
    TRowKeyIndex FIndex;
    TSelectionTotals FTotals;
    quint64 FTotalsRevision = 0; // the list's revision the totals follow
    int FAnchor = -1;
    struct {
        quint64 Fields = 0;
        quint64 Revision = 0;
        std::int64_t Rows[64];
        bool Selected[64];
    } FRows{};
};
