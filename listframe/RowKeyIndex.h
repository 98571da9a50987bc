#pragma once
// TRowKeyIndex: the list frame's index of its selection list, so that asking
// whether a row key is selected costs the same with one selected key as with
// a million.
//
// Keys are equal by the frame's key rule, the rule by which a refresh finds a
// row again (VarSameValueText): texts without regard to case, numbers, dates
// and Booleans by value across their kinds, a text against a number as the
// number it reads as, arrays element by element. The index answers the first
// entry of the list that is equal, as a search entry by entry would.
//
// The index follows the list by its revision: the frame's own additions
// (Add) extend it in place; any other change, by the frame or by a host
// through SelectList, makes the next question rebuild it once. A key that
// could equal an entry of another kind at the same place (a text where the
// list holds numbers there, or the reverse) is searched entry by entry, so
// that such mixes answer as they always did.
#include <cstdint>
#include <vector>

#include "lwlib/lwVariantList.h"
#include "rtl/Variants.h"

class TRowKeyIndex {
public:
    // The position in `list` of the first entry equal to `key`, -1 when none.
    int IndexOf(const TVariantList& list, const Variant& key);
    bool Contains(const TVariantList& list, const Variant& key) { return IndexOf(list, key) >= 0; }
    // Appends `key` to `list` and to the index.
    void Add(TVariantList& list, const Variant& key);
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

    // The hash of `key` under the key rule (equal keys hash equal; texts that
    // read as numbers hash as texts, see the header).
    static std::uint32_t Hash(const Variant& key);

private:
    // What kinds of element the entries hold at a place (the key itself for
    // a scalar, an element's offset in an array).
    enum : std::uint8_t { kText = 1, kNumber = 2 };

    void Rebuild(const TVariantList& list);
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

    const TVariantList* FList = nullptr;
    quint64 FRevision = 0;
    bool FValid = false;
    bool FMixed = false;        // some entries defeat the index: search entry by entry
    bool FEqualEntries = false; // two entries are equal
    // Open addressing, a power of two long: each slot an entry's position
    // (-1: empty) with its hash, so that a probe reads one place.
    struct TSlot {
        std::int32_t Position = -1;
        std::uint32_t Hash = 0;
    };
    std::vector<TSlot> FSlots;
    std::vector<std::uint32_t> FHashes; // the hash of each entry, by position
    std::size_t FPlaced = 0;            // entries filed into FSlots
    std::vector<std::uint8_t> FScalarKinds = std::vector<std::uint8_t>(1, 0);
    std::vector<std::uint8_t> FArrayKinds; // by element offset
};
