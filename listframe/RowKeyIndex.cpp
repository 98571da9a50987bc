/*
 * Answers where a key stands in a list through an open-addressing hash table over the list's
 * entries, and falls back to a search entry by entry where hashing cannot decide. Each question
 * first compares the list's address and revision with those last seen and rebuilds on a
 * difference. Added keys are hashed and noted at once but filed into the slots later, so FHashes
 * may run ahead of FPlaced until Place catches up. The kinds noted per place tell when a text and
 * a number could be equal although their hashes differ.
 */
#include "listframe/RowKeyIndex.h"

#include <QHash>
#include <bit>
#include <cmath>
#include <cstring>

#include "rtl/StrUtils.h"

namespace {

bool IsNumberKind(TVarType t) {
    switch (t) {
    case varSmallint:
    case varInteger:
    case varInt64:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
        return true;
    default:
        return false;
    }
}

std::uint32_t Mix(std::uint32_t h, std::uint32_t v) {
    h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}

// Brings the number kinds to one double first, because equal values of different kinds must hash
// alike: an Integer 2 and a Double 2.0 end up with the same bits.
std::uint32_t NumberHash(const Variant& v) {
    const TVarType t = v.Type();
    double d = 0;
    if (t == varBoolean || t == varSmallint || t == varInteger || t == varInt64)
        d = static_cast<double>(v.AsInt64());
    else if (t == varCurrency)
        d = static_cast<double>(static_cast<long double>(v.AsCurrency().Value) / Currency::Scale);
    else
        d = v.AsDouble();
    if (d == 0)
        d = 0; // -0 is 0
    // NaN has many bit patterns; one fixed hash stands for them.
    if (std::isnan(d))
        return 0x7FF80000u;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    bits ^= bits >> 29;
    bits *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(bits ^ (bits >> 32));
}

std::uint32_t ScalarHash(const Variant& v) {
    if (v.IsEmpty())
        return 0x1234567u;
    if (v.IsNull())
        return 0x2345678u;
    if (v.IsString())
        return static_cast<std::uint32_t>(qHash(AnsiCaseFolded(v.AsString())));
    if (IsNumberKind(v.Type()))
        return NumberHash(v);
    // The remaining kinds hash by type alone, so their values collide and the comparison in the
    // probe decides.
    return v.Type();
}

// 1: a text, 2: a number, a date or a Boolean, 0: anything else.
std::uint8_t KindOf(const Variant& v) {
    if (v.IsString())
        return 1;
    return IsNumberKind(v.Type()) ? 2 : 0;
}

// Spreads every bit of h over all bits (the index takes the low ones).
std::uint32_t Avalanche(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

} // namespace

std::uint32_t TRowKeyIndex::Hash(const Variant& key) {
    if (!key.IsArray())
        return Avalanche(ScalarHash(key));
    const int low = key.LowBound(), count = key.ElementCount();
    // The bounds go into the hash, so arrays with the same elements but another low bound hash
    // apart.
    std::uint32_t h = Mix(0xA5A5A5A5u, static_cast<std::uint32_t>(low));
    h = Mix(h, static_cast<std::uint32_t>(count));
    for (int i = low; i < low + count; ++i) {
        const Variant& e = key[i];
        h = Mix(h, e.IsArray() ? Hash(e) : ScalarHash(e));
    }
    return Avalanche(h);
}

bool TRowKeyIndex::ClashesWithKinds(const Variant& key) const {
    // A text may equal a number and the reverse: where the entries hold the
    // other kind at the same place, the index cannot answer.
    if (!key.IsArray()) {
        // With integers in the list FScalarKinds[0] is 2; the text "7" has kind 1, meets the
        // number bit and is searched entry by entry.
        const std::uint8_t k = KindOf(key);
        return (k == kText && (FScalarKinds[0] & kNumber)) ||
               (k == kNumber && (FScalarKinds[0] & kText));
    }
    for (int i = 0; i < key.ElementCount(); ++i) {
        const Variant& e = key[key.LowBound() + i];
        if (e.IsArray())
            return true;
        // No entry has an element at this offset, so nothing further on can clash.
        if (i >= static_cast<int>(FArrayKinds.size()))
            break;
        const std::uint8_t k = KindOf(e);
        if ((k == kText && (FArrayKinds[i] & kNumber)) ||
            (k == kNumber && (FArrayKinds[i] & kText)))
            return true;
    }
    return false;
}

// Doubles from 16 until twice the entries fit: 8 entries keep 16 slots, 9 need 18 and get 32. The
// power of two makes size - 1 a mask, and the free half guarantees that a probe meets an empty
// slot and ends. The first FPlaced hashes are filed again here; Place adds the rest.
void TRowKeyIndex::Resize(std::size_t entries) {
    std::size_t size = FSlots.empty() ? 16 : FSlots.size();
    while (size < entries * 2)
        size *= 2;
    if (size == FSlots.size())
        return;
    FSlots.assign(size, TSlot{});
    const std::size_t mask = size - 1;
    for (std::size_t p = 0; p < FPlaced; ++p) {
        std::size_t s = FHashes[p] & mask;
        while (FSlots[s].Position >= 0)
            s = (s + 1) & mask;
        FSlots[s] = TSlot{static_cast<std::int32_t>(p), FHashes[p]};
    }
}

// Compares each new entry with those of the same hash it passes on its way to a free slot. After
// the first equal pair the comparisons stop, as the flag holds until the next rebuild.
void TRowKeyIndex::Place() {
    const std::size_t n = FHashes.size();
    if (FPlaced == n)
        return;
    Resize(n);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t p = FPlaced; p < n; ++p) {
        const std::uint32_t hash = FHashes[p];
        std::size_t s = hash & mask;
        while (FSlots[s].Position >= 0) {
            if (!FEqualEntries && FSlots[s].Hash == hash &&
                VarSameValueText(FList->Get(FSlots[s].Position), FList->Get(static_cast<int>(p))))
                FEqualEntries = true;
            s = (s + 1) & mask;
        }
        FSlots[s] = TSlot{static_cast<std::int32_t>(p), hash};
    }
    FPlaced = n;
}

// The kind bits accumulate until a rebuild: a number and then a text at the same place give 2 | 1
// = 3, which sets FMixed. A nested array sets it too, since the kinds inside it are not noted.
void TRowKeyIndex::NoteKinds(const Variant& key) {
    const auto note = [this](std::uint8_t& kinds, const Variant& e) {
        kinds |= KindOf(e);
        if ((kinds & (kText | kNumber)) == (kText | kNumber) || e.IsArray())
            FMixed = true;
    };
    if (!key.IsArray()) {
        note(FScalarKinds[0], key);
        return;
    }
    const int low = key.LowBound(), count = key.ElementCount();
    if (FArrayKinds.size() < static_cast<std::size_t>(count))
        FArrayKinds.resize(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i)
        note(FArrayKinds[static_cast<std::size_t>(i)], key[low + i]);
}

void TRowKeyIndex::Insert(const Variant& key, std::uint32_t hash) {
    NoteKinds(key);
    FHashes.push_back(hash);
}

void TRowKeyIndex::Rebuild(const TVariantList& list) {
    FList = &list;
    FRevision = list.Revision();
    FValid = true;
    FMixed = false;
    FEqualEntries = false;
    FSlots.clear();
    FHashes.clear();
    FPlaced = 0;
    FScalarKinds.assign(1, 0);
    FArrayKinds.clear();
    FHashes.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        Insert(list.Get(i), Hash(list.Get(i)));
    Place();
}

int TRowKeyIndex::IndexOf(const TVariantList& list, const Variant& key) {
    if (!FValid || FList != &list || FRevision != list.Revision())
        Rebuild(list);
    // An empty list must leave here: it has no slots, and the mask below would be taken from a
    // size of 0.
    if (list.Count() == 0)
        return -1;
    if (FMixed || ClashesWithKinds(key)) {
        for (int i = 0; i < list.Count(); ++i)
            if (VarSameValueText(list.Get(i), key))
                return i;
        return -1;
    }
    Place();
    const std::uint32_t hash = Hash(key);
    const std::size_t mask = FSlots.size() - 1;
    int first = -1;
    for (std::size_t s = hash & mask; FSlots[s].Position >= 0; s = (s + 1) & mask) {
        const int p = FSlots[s].Position;
        // The stored hash spares the comparison for unrelated entries in the chain, and the
        // position test keeps the lowest of several equal ones.
        if (FSlots[s].Hash == hash && (first < 0 || p < first) &&
            VarSameValueText(list.Get(p), key))
            first = p;
    }
    return first;
}

void TRowKeyIndex::Add(TVariantList& list, const Variant& key) {
    // Must be read before the list changes, because afterwards the revision no longer tells
    // whether the index was current.
    const bool current = FValid && FList == &list && FRevision == list.Revision();
    list.Add(key);
    if (!current) {
        Rebuild(list);
        return;
    }
    FRevision = list.Revision();
    Insert(key, Hash(key));
}

// The old hash stays in place. If a text "5" replaces the number 5, that hash no longer fits the
// text, but NoteKinds then marks the list mixed and questions go to the linear search.
void TRowKeyIndex::Replace(TVariantList& list, int position, const Variant& key) {
    const bool current = FValid && FList == &list && FRevision == list.Revision();
    list.Put(position, key);
    if (!current) {
        FValid = false;
        return;
    }
    FRevision = list.Revision();
    NoteKinds(key);
}

bool TRowKeyIndex::MayHoldEqualEntries(const TVariantList& list) {
    if (!FValid || FList != &list || FRevision != list.Revision())
        Rebuild(list);
    Place();
    // A mixed list counts as possibly holding equal entries, since an equal text and number hash
    // apart and Place does not notice the pair.
    return FEqualEntries || FMixed;
}

void TRowKeyIndex::Reserve(const TVariantList& list, std::size_t more) {
    if (!FValid || FList != &list || FRevision != list.Revision())
        Rebuild(list);
    FHashes.reserve(FHashes.size() + more);
}

void TRowKeyIndex::Complete(const TVariantList& list) {
    if (FValid && FList == &list && FRevision == list.Revision())
        Place();
}
