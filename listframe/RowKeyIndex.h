#pragma once
// TRowKeyRule: the list frame's one rule for whether two row keys are the
// same row key, and TRowKeyIndex: the index of the selection list under it,
// so that asking whether a row key is selected costs the same with one
// selected key as with a million.
//
// The key rule: texts are equal without regard to case; Null equals only
// Null and Empty only Empty; numbers (integers, Currency, BCD read as Double,
// Double), dates and Booleans compare by value across their kinds. Where the
// key field has a scale (a numeric or currency field, an integer field) two
// numbers are equal when they are equal once both are rounded to that scale,
// so that a numeric(…, 2) key read as Currency 1.1 from the data set's field
// equals the same key read as Double 1.1 from the rows and BCD 1.10 (as
// Locate finds the row by either). Without a scale (float and date fields)
// numbers are equal when their Double values are. A text against a number is
// read as a number (as a date against a date, a Boolean against a Boolean)
// and compared as one; arrays element by element, each under the scale of its
// key field. Equal keys hash alike.
//
// The index answers the first entry of the list that is equal, as a search
// entry by entry would. It follows the list by its revision: the frame's own
// additions (Add) and removals (Remove) change it in place (a removal frees
// the entry's slot, no rehash); any other change, by the frame or by a host
// through SelectList, makes the next question rebuild it once. A key that
// could equal an entry of another kind at the same place (a text where the
// list holds numbers there, or the reverse) is searched entry by entry, so
// that such mixes answer as they always did.
#include <cstdint>
#include <vector>

#include "lwlib/lwVariantList.h"
#include "rtl/Variants.h"

class TRowKeyRule {
public:
    // Numbers by value, no scale at any place.
    TRowKeyRule() = default;
    // The scale of each key field in order (-1: none); a scalar key takes
    // the first.
    explicit TRowKeyRule(std::vector<int> scales);

    bool Same(const Variant& a, const Variant& b) const;
    // Equal keys hash equal; texts that read as numbers hash as texts (the
    // index searches such mixes entry by entry).
    std::uint32_t Hash(const Variant& key) const;

    const std::vector<int>& Scales() const { return FScales; }
    friend bool operator==(const TRowKeyRule&, const TRowKeyRule&) = default;

private:
    int ScaleAt(int place) const {
        return place >= 0 && place < static_cast<int>(FScales.size()) ? FScales[place] : -1;
    }
    bool SameScalar(const Variant& a, const Variant& b, int scale) const;
    std::uint32_t ScalarHash(const Variant& v, int scale) const;

    std::vector<int> FScales;
};

class TRowKeyIndex {
public:
    // The rule the index answers by; a different rule rebuilds it.
    void SetRule(const TRowKeyRule& rule);
    const TRowKeyRule& Rule() const { return FRule; }

    // The position in `list` of the first entry equal to `key`, -1 when none.
    int IndexOf(const TVariantList& list, const Variant& key);
    bool Contains(const TVariantList& list, const Variant& key) { return IndexOf(list, key) >= 0; }
    // Appends `key` to `list` and to the index.
    void Add(TVariantList& list, const Variant& key);
    // Deletes the entry at `position` of `list`; the index frees its slot
    // (later entries keep theirs).
    void Remove(TVariantList& list, int position);
    // Calls `found(position)` for every entry of `list` equal to `key`, in no
    // particular order.
    template <typename F> void ForEachEqual(const TVariantList& list, const Variant& key, F found);
    // Puts `key` at `position` of `list` in place of the entry there, which
    // it equals by the key rule: the index stays valid without a rebuild.
    void Replace(TVariantList& list, int position, const Variant& key);
    // Whether two entries of `list` may be equal by the key rule (false only
    // when the index knows that no two are).
    bool MayHoldEqualEntries(const TVariantList& list);
    // Makes room for `more` further Adds to `list`.
    void Reserve(const TVariantList& list, std::size_t more);
    // Files the keys added since the last question into the table (the next
    // question does it otherwise): a bulk selection calls it when done.
    void Complete(const TVariantList& list);
    // Forgets the list (call when it is freed or replaced).
    void Reset() { FValid = false; }

private:
    // What kinds of element the entries hold at a place (the key itself for
    // a scalar, an element's offset in an array).
    enum : std::uint8_t { kText = 1, kNumber = 2 };

    bool IsCurrent(const TVariantList& list) const {
        return FValid && FList == &list && FRevision == list.Revision();
    }
    // Rebuilds the index unless it follows `list` already.
    void Follow(const TVariantList& list) {
        if (!IsCurrent(list))
            Rebuild(list);
    }
    void Rebuild(const TVariantList& list);
    // The position of the entry of id `id` (ids grow with the position).
    int PositionOf(std::uint32_t id) const;
    // Notes a key appended to the list; Place files it into the table.
    void Insert(const Variant& key, std::uint32_t hash);
    // Files the entries from FPlaced on into the table, noting equal ones.
    void Place();
    // Notes the kinds of the key's places (and whether it defeats the index).
    void NoteKinds(const Variant& key);
    // Makes the table hold `entries` at half load at most, re-filing the
    // entries placed already.
    void Resize(std::size_t entries);
    // Whether the key could equal an entry of another kind at one of its
    // places (or holds an array inside).
    bool ClashesWithKinds(const Variant& key) const;

    TRowKeyRule FRule;
    const TVariantList* FList = nullptr;
    quint64 FRevision = 0;
    bool FValid = false;
    bool FMixed = false;        // some entries defeat the index: search entry by entry
    bool FEqualEntries = false; // two entries are equal
    // Open addressing with linear probing, a power of two long: each slot an
    // entry's id (kEmpty: none) with its hash, so that a probe reads one
    // place. Ids grow with the position and stay with their entry when an
    // earlier one is removed.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    struct TSlot {
        std::uint32_t Id = kEmpty;
        std::uint32_t Hash = 0;
    };
    std::vector<TSlot> FSlots;
    std::vector<std::uint32_t> FHashes; // the hash of each entry, by position
    std::vector<std::uint32_t> FIds;    // the id of each entry, by position (ascending)
    std::uint32_t FNextId = 0;
    std::size_t FPlaced = 0; // entries filed into FSlots
    std::vector<std::uint8_t> FScalarKinds = std::vector<std::uint8_t>(1, 0);
    std::vector<std::uint8_t> FArrayKinds; // by element offset
};

template <typename F>
void TRowKeyIndex::ForEachEqual(const TVariantList& list, const Variant& key, F found) {
    Follow(list);
    if (list.Count() == 0)
        return;
    if (FMixed || ClashesWithKinds(key)) {
        for (int i = 0; i < list.Count(); ++i)
            if (FRule.Same(list.Get(i), key))
                found(i);
        return;
    }
    Place();
    const std::uint32_t hash = FRule.Hash(key);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t s = hash & mask; FSlots[s].Id != kEmpty; s = (s + 1) & mask)
        if (FSlots[s].Hash == hash) {
            const int p = PositionOf(FSlots[s].Id);
            if (FRule.Same(list.Get(p), key))
                found(p);
        }
}
