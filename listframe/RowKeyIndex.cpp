/*
 * Decides whether two selected row keys are the same and finds a key's position in the selection
 * list through a hash table. TRowKeyRule's comparison and hash both send numbers through Scaled or
 * AsDoubleValue, which keeps them consistent with each other. TRowKeyIndex holds hashes and ids by
 * list position and files them into the slots only when a question needs them, so a run of
 * additions is cheap. A question first brings the index up to the list's revision, then files what
 * is pending, then probes; kinds that the hash cannot bring together are handled by walking the
 * list. Changes made through Add, Remove and Replace take over the new revision, and any other
 * change leaves the index stale until its next rebuild.
 */
#include "listframe/RowKeyIndex.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "listframe/Int128.h"
#include "rtl/DateUtils.h"
#include "rtl/NearbyInt.h"
#include "rtl/StrUtils.h"

namespace {

// Dates and Booleans count as numbers here, so they take the numeric path in both the comparison
// and the hash.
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

bool IsWholeKind(TVarType t) {
    return t == varSmallint || t == varInteger || t == varInt64 || t == varBoolean;
}

// The result depends on the order of the calls, so an array holding (1, 2) and one holding (2, 1)
// normally hash apart.
std::uint32_t Mix(std::uint32_t h, std::uint32_t v) {
    h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}

std::uint32_t Hash64(std::uint64_t bits) {
    // A Double that is a small whole number has its set bits at the top: 1.0 is
    // 0x3FF0000000000000, with the low half all zero. The shift brings those bits down before the
    // multiplication, which carries only upwards, and the last line folds the upper half back in.
    bits ^= bits >> 29;
    bits *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(bits ^ (bits >> 32));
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

// 1: a text, 2: a number, a date or a Boolean, 0: anything else.
std::uint8_t KindOf(const Variant& v) {
    // The answers must stay equal to the bits kText and kNumber, because NoteKinds ORs them into
    // the masks that ClashesWithKinds tests. Null and Empty give 0 and so never clash.
    if (v.IsString())
        return 1;
    return IsNumberKind(v.Type()) ? 2 : 0;
}

// Beyond this magnitude a number is compared by its Double value whatever
// the scale (a Currency never gets there).
constexpr double kScaledRange = 1e15;
// 10^18 is the largest power of ten that fits 64 bits, and PowerOfTen's table ends there. With
// magnitudes below 10^15 a scaled value stays below 10^33, well inside TInt128.
constexpr int kMaxScale = 18;

// The number rounded to `scale` decimals as an integer (value × 10^scale);
// false when it lies beyond the scaled range (or is no number). Doubles are
// first taken to four decimals as a Currency is, so that a Double and the
// Currency read from it round alike.
bool Scaled(const Variant& v, int scale, TInt128& out) {
    const TVarType t = v.Type();
    if (IsWholeKind(t)) {
        const qint64 i = v.AsInt64();
        if (!(std::fabs(static_cast<double>(i)) < kScaledRange))
            return false;
        out = scale == 0 ? TInt128(i) : TInt128(i) * TInt128::PowerOfTen(scale);
        return true;
    }
    TInt128 fourths; // the value × 10^4
    if (t == varCurrency) {
        fourths = v.AsCurrency().Value;
    } else {
        const double d = v.AsDouble();
        // The negated test also turns away NaN, for which every comparison is false;
        // FromLongDouble would otherwise make it 0 and so equal to a real zero.
        if (!(std::fabs(d) < kScaledRange))
            return false;
        // Going through four decimals would lose digits here: at scale 6, 0.123456 gives 123456
        // directly but 1235 and then 123500 by way of the fourths.
        if (scale > 4) {
            out = TInt128::FromLongDouble(static_cast<long double>(d) *
                                          static_cast<long double>(TInt128::PowerOfTen(scale)));
            return true;
        }
        fourths = static_cast<std::int64_t>(NearbyInt(d * Currency::Scale));
    }
    // At scale 2, 1.1 is 11000 fourths and becomes 110, while 1.005 is 10050 fourths and becomes
    // 101, the half going away from zero. At scale 6, 11000 is multiplied by 100 instead.
    out = scale >= 4 ? fourths * TInt128::PowerOfTen(scale - 4)
                     : fourths.DividedByPowerOfTen(4 - scale);
    return true;
}

double AsDoubleValue(const Variant& v) {
    if (IsWholeKind(v.Type()))
        return static_cast<double>(v.AsInt64());
    if (v.Type() == varCurrency)
        return v.AsCurrency().ToDouble();
    return v.AsDouble();
}

// A text read as the kind of `other` (a date, a Boolean, else a number), or
// Empty when it does not read.
Variant TextAsKindOf(const QString& text, const Variant& other) {
    if (other.Type() == varBoolean) {
        bool b = false;
        return TryStrToBool(text, b) ? Variant(b) : Variant();
    }
    // A text that is no ISO date is still tried as a number below, so it can match a date by its
    // numeric value. The Boolean case above has no such second try.
    if (other.Type() == varDate) {
        TDateTime d = 0;
        if (TryISOToDate(text, d))
            return Variant::FromDate(d);
    }
    qint64 i = 0;
    if (TryStrToInt64(text, i))
        return Variant(static_cast<long long>(i));
    double d = 0;
    if (TryStrToFloat(text, d))
        return Variant(d);
    return Variant();
}

} // namespace

// ------------------------------------------------------------------ key rule

TRowKeyRule::TRowKeyRule(std::vector<int> scales) : FScales(std::move(scales)) {
    // Every negative scale becomes -1, so that rules that act alike also compare equal in SetRule
    // and cause no needless rebuild.
    for (int& s : FScales)
        s = s < 0 ? -1 : std::min(s, kMaxScale);
}

bool TRowKeyRule::SameScalar(const Variant& a, const Variant& b, int scale) const {
    if (a.IsArray() || b.IsArray())
        return a.IsArray() && b.IsArray() && VarSameValueText(a, b);
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() && b.IsEmpty();
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    const bool sa = a.IsString(), sb = b.IsString();
    if (sa && sb)
        return QString::compare(a.AsString(), b.AsString(), Qt::CaseInsensitive) == 0;
    // The text is converted to the other side's kind and compared again under the same scale:
    // "1.10" against Currency 1.1 at scale 2 ends as 110 against 110. The second call gets no
    // text, so the recursion ends there.
    if (sa != sb) {
        const Variant& other = sa ? b : a;
        if (!IsNumberKind(other.Type()))
            return false;
        const Variant read = TextAsKindOf((sa ? a : b).AsString(), other);
        return !read.IsEmpty() && SameScalar(read, other, scale);
    }
    const TVarType ta = a.Type(), tb = b.Type();
    if (!IsNumberKind(ta) || !IsNumberKind(tb))
        return VarSameValueText(a, b);
    if (ta == varBoolean && tb == varBoolean)
        return a.AsBoolean() == b.AsBoolean();
    if (IsWholeKind(ta) && IsWholeKind(tb))
        return a.AsInt64() == b.AsInt64();
    if (ta == varCurrency && tb == varCurrency && scale < 0)
        return a.AsCurrency().Value == b.AsCurrency().Value;
    if (scale >= 0) {
        TInt128 x, y;
        const bool inA = Scaled(a, scale, x), inB = Scaled(b, scale, y);
        // When just one of the two lies in the scaled range they are unequal. When neither does,
        // the comparison goes on by value below, as ScalarHash also does when Scaled answers
        // false.
        if (inA || inB)
            return inA && inB && x == y;
    }
    // Integers exactly against Currency and against floats; any other mix by
    // its Double values (so that Currency 1.1 equals Double 1.1).
    if (IsWholeKind(ta) || IsWholeKind(tb)) {
        const Variant& whole = IsWholeKind(ta) ? a : b;
        const Variant& other = IsWholeKind(ta) ? b : a;
        // The product is formed in 128 bits because a large 64-bit integer times the Currency
        // scale would overflow; 3 against Currency 3 compares 30000 with 30000.
        if (other.Type() == varCurrency)
            return TInt128(whole.AsInt64()) * Currency::Scale == TInt128(other.AsCurrency().Value);
        return static_cast<long double>(whole.AsInt64()) ==
               static_cast<long double>(other.AsDouble());
    }
    const double x = AsDoubleValue(a), y = AsDoubleValue(b);
    // NaN equals NaN here, unlike in plain floating point, so that a NaN key can be found again in
    // the list.
    return x == y || (std::isnan(x) && std::isnan(y));
}

std::uint32_t TRowKeyRule::ScalarHash(const Variant& v, int scale) const {
    if (v.IsArray())
        return Hash(v);
    if (v.IsEmpty())
        return 0x1234567u;
    if (v.IsNull())
        return 0x2345678u;
    if (v.IsString())
        return static_cast<std::uint32_t>(qHash(AnsiCaseFolded(v.AsString())));
    if (!IsNumberKind(v.Type()))
        return v.Type();
    if (scale >= 0) {
        TInt128 x;
        if (Scaled(v, scale, x))
            return x.High() == (x.IsNegative() ? ~std::uint64_t{0} : 0)
                       ? Hash64(x.Low())
                       : Mix(Hash64(x.Low()), Hash64(x.High()));
    }
    // Large integers may share a Double and thus a hash. That costs only an extra comparison,
    // since Same has the last word on each hash match.
    double d = AsDoubleValue(v);
    if (d == 0)
        d = 0; // -0 is 0
    // NaN has many bit patterns, and since they all compare equal they need one common hash.
    if (std::isnan(d))
        return 0x7FF80000u;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return Hash64(bits);
}

bool TRowKeyRule::Same(const Variant& a, const Variant& b) const {
    if (!a.IsArray() || !b.IsArray())
        return SameScalar(a, b, ScaleAt(0));
    // The lower bound is part of the key: the same elements starting at 0 and at 1 make different
    // keys. Hash mixes in both bound and count to match.
    if (a.LowBound() != b.LowBound() || a.ElementCount() != b.ElementCount())
        return false;
    const int low = a.LowBound();
    for (int i = 0; i < a.ElementCount(); ++i) {
        const Variant& x = a[low + i];
        const Variant& y = b[low + i];
        if (x.IsArray() || y.IsArray() ? !VarSameValueText(x, y) : !SameScalar(x, y, ScaleAt(i)))
            return false;
    }
    return true;
}

std::uint32_t TRowKeyRule::Hash(const Variant& key) const {
    if (!key.IsArray())
        return Avalanche(ScalarHash(key, ScaleAt(0)));
    const int low = key.LowBound(), count = key.ElementCount();
    std::uint32_t h = Mix(0xA5A5A5A5u, static_cast<std::uint32_t>(low));
    h = Mix(h, static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const Variant& e = key[low + i];
        // An inner array gets a constant instead of a hash of its contents. Lists or keys with
        // such elements are searched entry by entry, so the constant never decides an answer.
        h = Mix(h, e.IsArray() ? 0x3456789u : ScalarHash(e, ScaleAt(i)));
    }
    return Avalanche(h);
}

// --------------------------------------------------------------------- index

void TRowKeyIndex::SetRule(const TRowKeyRule& rule) {
    if (rule == FRule)
        return;
    // The stored hashes and the note on equal entries hold for the old scales only: 1.11 and 1.14
    // are the same key at scale 1 and different ones at scale 2.
    FRule = rule;
    FValid = false;
}

bool TRowKeyIndex::ClashesWithKinds(const Variant& key) const {
    // A text may equal a number and the reverse: where the entries hold the
    // other kind at the same place, the index cannot answer.
    if (!key.IsArray()) {
        const std::uint8_t k = KindOf(key);
        return (k == kText && (FScalarKinds[0] & kNumber)) ||
               (k == kNumber && (FScalarKinds[0] & kText));
    }
    for (int i = 0; i < key.ElementCount(); ++i) {
        const Variant& e = key[key.LowBound() + i];
        if (e.IsArray())
            return true;
        // No entry has an element this far along, so no entry can equal the key from here on and
        // there is nothing to clash with.
        if (i >= static_cast<int>(FArrayKinds.size()))
            break;
        const std::uint8_t k = KindOf(e);
        if ((k == kText && (FArrayKinds[i] & kNumber)) ||
            (k == kNumber && (FArrayKinds[i] & kText)))
            return true;
    }
    return false;
}

int TRowKeyIndex::PositionOf(std::uint32_t id) const {
    // Removals leave gaps in the ids but keep them ascending: after position 1 of ids 0, 1, 2, 3
    // is deleted, id 3 is found at position 2. The id must belong to a present entry.
    return static_cast<int>(std::lower_bound(FIds.begin(), FIds.end(), id) - FIds.begin());
}

void TRowKeyIndex::Resize(std::size_t entries) {
    // The size stays a power of two so that the mask works, and at least half the slots stay
    // empty, which is what ends every probe loop. Nine entries need 18 slots and so get 32.
    std::size_t size = FSlots.empty() ? 16 : FSlots.size();
    while (size < entries * 2)
        size *= 2;
    if (size == FSlots.size())
        return;
    FSlots.assign(size, TSlot{});
    const std::size_t mask = size - 1;
    for (std::size_t p = 0; p < FPlaced; ++p) {
        std::size_t s = FHashes[p] & mask;
        while (FSlots[s].Id != kEmpty)
            s = (s + 1) & mask;
        FSlots[s] = TSlot{FIds[p], FHashes[p]};
    }
}

void TRowKeyIndex::Place() {
    const std::size_t n = FHashes.size();
    // An empty list leaves the table without any slots; ForEachEqual returns before it would
    // compute a mask from them.
    if (FPlaced == n)
        return;
    Resize(n);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t p = FPlaced; p < n; ++p) {
        const std::uint32_t hash = FHashes[p];
        std::size_t s = hash & mask;
        while (FSlots[s].Id != kEmpty) {
            // Equal entries share a hash and therefore a probe chain, so walking the chain to its
            // end meets any earlier equal entry. Once one pair is known the comparisons stop, and
            // the flag stays set until a rebuild, even if one of the pair is removed.
            if (!FEqualEntries && FSlots[s].Hash == hash &&
                FRule.Same(FList->Get(PositionOf(FSlots[s].Id)), FList->Get(static_cast<int>(p))))
                FEqualEntries = true;
            s = (s + 1) & mask;
        }
        FSlots[s] = TSlot{FIds[p], hash};
    }
    FPlaced = n;
}

void TRowKeyIndex::NoteKinds(const Variant& key) {
    const auto note = [this](std::uint8_t& kinds, const Variant& e) {
        kinds |= KindOf(e);
        // With both kinds at one place, "5" and 5 may be equal and yet hash apart, so probing
        // could miss one. The kinds are never taken back on removal; at worst that costs a walk
        // through the list.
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
    FIds.push_back(FNextId++);
}

void TRowKeyIndex::Rebuild(const TVariantList& list) {
    FList = &list;
    FRevision = list.Revision();
    FValid = true;
    FMixed = false;
    FEqualEntries = false;
    FSlots.clear();
    FHashes.clear();
    FIds.clear();
    FNextId = 0;
    FPlaced = 0;
    FScalarKinds.assign(1, 0);
    FArrayKinds.clear();
    FHashes.reserve(static_cast<std::size_t>(list.Count()));
    FIds.reserve(static_cast<std::size_t>(list.Count()));
    Variant key;
    for (int i = 0; i < list.Count(); ++i) {
        list.GetInto(i, key);
        Insert(key, FRule.Hash(key));
    }
    Place();
}

int TRowKeyIndex::IndexOf(const TVariantList& list, const Variant& key) {
    int first = -1;
    ForEachEqual(list, key, [&first](int p) {
        // Probing meets equal entries in slot order, so the smallest position has to be picked
        // out.
        if (first < 0 || p < first)
            first = p;
    });
    return first;
}

void TRowKeyIndex::Add(TVariantList& list, const Variant& key) {
    // Asked before the list changes, since afterwards its revision could no longer show whether
    // the index had been up to date. Remove and Replace do the same.
    const bool current = IsCurrent(list);
    list.Add(key);
    if (!current) {
        Rebuild(list);
        return;
    }
    FRevision = list.Revision();
    Insert(key, FRule.Hash(key));
}

void TRowKeyIndex::Remove(TVariantList& list, int position) {
    const bool current = IsCurrent(list);
    list.Delete(position);
    if (!current) {
        FValid = false;
        return;
    }
    FRevision = list.Revision();
    const auto at = static_cast<std::size_t>(position);
    // Entries from FPlaced on have no slot yet, so only their hash and id need to go.
    if (at < FPlaced) {
        // Frees the entry's slot by backward shifting, so that every probe
        // chain stays whole.
        const std::uint32_t id = FIds[at];
        const std::size_t mask = FSlots.size() - 1;
        std::size_t hole = FHashes[at] & mask;
        while (FSlots[hole].Id != id)
            hole = (hole + 1) & mask;
        for (std::size_t j = (hole + 1) & mask; FSlots[j].Id != kEmpty; j = (j + 1) & mask) {
            const std::size_t home = FSlots[j].Hash & mask;
            // The entry at j may move into the hole when its home does not
            // lie cyclically in (hole, j].
            const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (!stays) {
                FSlots[hole] = FSlots[j];
                hole = j;
            }
        }
        FSlots[hole] = TSlot{};
        --FPlaced;
    }
    FHashes.erase(FHashes.begin() + static_cast<std::ptrdiff_t>(at));
    FIds.erase(FIds.begin() + static_cast<std::ptrdiff_t>(at));
}

void TRowKeyIndex::Replace(TVariantList& list, int position, const Variant& key) {
    const bool current = IsCurrent(list);
    list.Put(position, key);
    if (!current) {
        FValid = false;
        return;
    }
    FRevision = list.Revision();
    // The old hash can stay because equal keys hash alike. The exception is a text replacing the
    // number it reads as, or the reverse: noting its kind then sets FMixed, and the hashes are no
    // longer consulted.
    NoteKinds(key);
}

bool TRowKeyIndex::MayHoldEqualEntries(const TVariantList& list) {
    Follow(list);
    // Equal entries are noticed only while being filed, so pending ones must go into the table
    // before the flag is read.
    Place();
    return FEqualEntries || FMixed;
}

void TRowKeyIndex::Reserve(const TVariantList& list, std::size_t more) {
    Follow(list);
    FHashes.reserve(FHashes.size() + more);
    FIds.reserve(FIds.size() + more);
}

void TRowKeyIndex::Complete(const TVariantList& list) {
    // A stale index is left alone, because Place reads keys from the list by position and those
    // positions may no longer match the stored hashes.
    if (IsCurrent(list))
        Place();
}
