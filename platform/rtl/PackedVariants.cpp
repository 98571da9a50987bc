/*
 * Packs variants into byte entries laid end to end in 64 KiB blocks and rebuilds them on demand. A
 * new entry's size is computed first, room is taken in the last block, and the codec then writes
 * exactly that many bytes. The list itself holds only 32-bit places, so reordering touches places
 * and leaves the bytes where they are. Sizing, writing, reading and skipping walk the same layout
 * and must change together. Removal only moves byte counts from live to dead, until enough is dead
 * for the whole list to be packed afresh.
 */
#include "PackedVariants.h"

#include <cstring>

#include "SysUtils.h"

// An entry's bytes: the type tag (2 bytes), which of the variant's stores
// holds the value (1 byte), then the value: nothing (Empty, Null), a byte
// (Boolean), a zigzag varint (integers, Currency), 8 bytes (Double, Date,
// Single), a varint length and the UTF-16 units or bytes (texts), or for an
// array its low bound, element count and elements. A large entry is the tag
// kLargeTag and the 4-byte number of its variant in FLarge.

namespace {

// Stands where other entries have their type tag, so a variant whose own type is 0xFFFF could not
// be told from a large entry.
constexpr std::uint16_t kLargeTag = 0xFFFF;

enum : std::uint8_t { kNone, kBool, kInt, kDouble, kText, kBytes, kArray };

// Seven bits go into each byte: 127 takes one byte, 128 takes two, and a full 64-bit value takes
// ten. Zero still takes one.
std::size_t VarintSize(std::uint64_t v) {
    std::size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Moves the sign to the lowest bit so that small negative numbers stay short as varints: 0, -1, 1,
// -2 become 0, 1, 2, 3. For a negative v, v >> 63 is all ones and flips the shifted bits.
std::uint64_t ZigZag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

// The low bit gives a mask of all ones or zero: 3 becomes 1 ^ -1, which is -2.
std::int64_t UnZigZag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// Low bits go first, with the top bit set on every byte but the last: 300 is written as AC 02.
// Returns the position after the number.
unsigned char* PutVarint(unsigned char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<unsigned char>(v);
    return p;
}

// Leaves p just past the number, which callers rely on to find what follows. AC 02 reads as 44 +
// (2 << 7) = 300. There is no end check, so p must stand at a varint that PutVarint wrote.
std::uint64_t GetVarint(const unsigned char*& p) {
    std::uint64_t v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= static_cast<std::uint64_t>(*p++ & 0x7F) << shift;
        shift += 7;
    }
    v |= static_cast<std::uint64_t>(*p++) << shift;
    return v;
}

} // namespace

// The codec reaches the variant's stores; it is a friend of Variant.
struct TVariantBytes {
    // Arrays are tested first because their contents are reached through bounds and indexing, not
    // through FData. A variant matching no alternative gets kNone and is kept as its type tag
    // alone.
    static std::uint8_t StoreOf(const Variant& v) {
        if (v.IsArray())
            return kArray;
        if (std::holds_alternative<bool>(v.FData))
            return kBool;
        if (std::holds_alternative<qint64>(v.FData))
            return kInt;
        if (std::holds_alternative<double>(v.FData))
            return kDouble;
        if (std::holds_alternative<QString>(v.FData))
            return kText;
        if (std::holds_alternative<QByteArray>(v.FData))
            return kBytes;
        return kNone;
    }

    // Must equal what Write produces to the byte, since Store reserves this much and Write checks
    // no limit. The 3 is the tag and store byte: the integer 5 takes 4 bytes, the text "abc" takes
    // 3 + 1 + 6 = 10.
    static std::size_t Size(const Variant& v) {
        std::size_t n = 3;
        switch (StoreOf(v)) {
        case kBool:
            return n + 1;
        case kInt:
            return n + VarintSize(ZigZag(std::get<qint64>(v.FData)));
        case kDouble:
            return n + 8;
        case kText: {
            const auto len = static_cast<std::size_t>(std::get<QString>(v.FData).size());
            return n + VarintSize(len) + 2 * len;
        }
        case kBytes: {
            const auto len = static_cast<std::size_t>(std::get<QByteArray>(v.FData).size());
            return n + VarintSize(len) + len;
        }
        case kArray: {
            const int low = v.LowBound(), count = v.ElementCount();
            n += VarintSize(ZigZag(low)) + VarintSize(static_cast<std::uint64_t>(count));
            // Elements are complete entries with their own 3-byte heads, so they may differ in
            // type. An array from 0 holding 5 and 7 takes 3 + 1 + 1 + 4 + 4 = 13 bytes.
            for (int i = 0; i < count; ++i)
                n += Size(v[low + i]);
            return n;
        }
        default:
            return n;
        }
    }

    // Returns the end of the entry, which is where the next array element goes. Entries start at
    // any offset, so multi-byte values are copied with memcpy rather than stored through a typed
    // pointer.
    static unsigned char* Write(unsigned char* p, const Variant& v) {
        const std::uint16_t type = v.FType;
        std::memcpy(p, &type, 2);
        const std::uint8_t store = StoreOf(v);
        p[2] = store;
        p += 3;
        switch (store) {
        case kBool:
            *p++ = std::get<bool>(v.FData) ? 1 : 0;
            break;
        case kInt:
            p = PutVarint(p, ZigZag(std::get<qint64>(v.FData)));
            break;
        case kDouble: {
            const double d = std::get<double>(v.FData);
            std::memcpy(p, &d, 8);
            p += 8;
            break;
        }
        case kText: {
            const QString& s = std::get<QString>(v.FData);
            const auto len = static_cast<std::size_t>(s.size());
            p = PutVarint(p, len);
            if (len)
                std::memcpy(p, s.constData(), 2 * len);
            p += 2 * len;
            break;
        }
        case kBytes: {
            const QByteArray& b = std::get<QByteArray>(v.FData);
            const auto len = static_cast<std::size_t>(b.size());
            p = PutVarint(p, len);
            if (len)
                std::memcpy(p, b.constData(), len);
            p += len;
            break;
        }
        case kArray: {
            const int low = v.LowBound(), count = v.ElementCount();
            p = PutVarint(p, ZigZag(low));
            p = PutVarint(p, static_cast<std::uint64_t>(count));
            for (int i = 0; i < count; ++i)
                p = Write(p, v[low + i]);
            break;
        }
        default:
            break;
        }
        return p;
    }

    // Advances p past the entry, so an array's elements can be read one after another by
    // recursion.
    static Variant Read(const unsigned char*& p) {
        std::uint16_t type = 0;
        std::memcpy(&type, p, 2);
        const std::uint8_t store = p[2];
        p += 3;
        if (store == kArray) {
            const auto low = static_cast<int>(UnZigZag(GetVarint(p)));
            const auto count = static_cast<int>(GetVarint(p));
            // The mask leaves the element type for creating the array, and the full stored tag is
            // put back afterwards. A count of 0 asks for a high bound one below the low one.
            Variant a = VarArrayCreate(low, low + count - 1, type & varTypeMask);
            a.FType = type;
            for (int i = 0; i < count; ++i)
                a[low + i] = Read(p);
            return a;
        }
        Variant v;
        // Set directly and for every store, because the tag is all that separates types sharing a
        // store, such as Empty and Null, or an integer and a Currency.
        v.FType = type;
        switch (store) {
        case kBool:
            v.FData = *p++ != 0;
            break;
        case kInt:
            v.FData = static_cast<qint64>(UnZigZag(GetVarint(p)));
            break;
        case kDouble: {
            double d = 0;
            std::memcpy(&d, p, 8);
            p += 8;
            v.FData = d;
            break;
        }
        case kText: {
            const auto len = static_cast<qsizetype>(GetVarint(p));
            QString s(len, Qt::Uninitialized);
            if (len)
                std::memcpy(s.data(), p, 2 * static_cast<std::size_t>(len));
            p += 2 * len;
            v.FData = std::move(s);
            break;
        }
        case kBytes: {
            const auto len = static_cast<qsizetype>(GetVarint(p));
            v.FData = QByteArray(reinterpret_cast<const char*>(p), len);
            p += len;
            break;
        }
        default:
            break;
        }
        return v;
    }

    // Read into `v`, reusing its array and text storage where it has the
    // same shape and is not shared: a walk reading entry after entry into
    // one variant allocates nothing.
    static void ReadInto(const unsigned char*& p, Variant& v) {
        std::uint16_t type = 0;
        std::memcpy(&type, p, 2);
        const std::uint8_t store = p[2];
        if (store == kArray) {
            // q runs ahead over the bounds while p stays at the head, so that Read can start the
            // entry over when the shape differs.
            const unsigned char* q = p + 3;
            const auto low = static_cast<int>(UnZigZag(GetVarint(q)));
            const auto count = static_cast<int>(GetVarint(q));
            if (v.FType != type || v.LowBound() != low || v.ElementCount() != count) {
                v = Read(p);
                return;
            }
            p = q;
            for (int i = 0; i < count; ++i)
                ReadInto(p, v[low + i]);
            return;
        }
        if (store == kText && std::holds_alternative<QString>(v.FData)) {
            p += 3;
            const auto len = static_cast<qsizetype>(GetVarint(p));
            QString& s = std::get<QString>(v.FData);
            s.resize(len);
            if (len)
                std::memcpy(s.data(), p, 2 * static_cast<std::size_t>(len));
            p += 2 * len;
            // The old text may have had another type tag, so reusing its storage still needs the
            // stored one.
            v.FType = type;
            return;
        }
        v = Read(p);
    }

    // The byte count of the entry at p, without building it.
    static std::size_t Skip(const unsigned char* p) {
        const unsigned char* q = p;
        SkipOne(q);
        return static_cast<std::size_t>(q - p);
    }

    // Follows the same layout as Write; the GetVarint calls whose result is dropped are there to
    // move p.
    static void SkipOne(const unsigned char*& p) {
        const std::uint8_t store = p[2];
        p += 3;
        switch (store) {
        case kBool:
            ++p;
            break;
        case kInt:
            GetVarint(p);
            break;
        case kDouble:
            p += 8;
            break;
        case kText:
            // The right side is evaluated first, so p already stands past the length when the
            // text's bytes are added.
            p += 2 * GetVarint(p);
            break;
        case kBytes:
            p += GetVarint(p);
            break;
        case kArray: {
            GetVarint(p);
            const std::uint64_t count = GetVarint(p);
            for (std::uint64_t i = 0; i < count; ++i)
                SkipOne(p);
            break;
        }
        default:
            break;
        }
    }
};

// Writes the bytes and returns their place, but leaves FPlaces to the caller.
std::uint32_t TPackedVariants::Store(const Variant& value) {
    std::size_t size = TVariantBytes::Size(value);
    // Over 16384 bytes, only the 6-byte reference goes into the block. This also keeps the unused
    // tail of a block below 16 KiB when an entry does not fit.
    const bool large = size > kBlock / 4;
    if (large)
        size = 2 + 4;
    // FUsed starts at kBlock, so the first entry opens a block here and FBlocks.back() below has
    // one to return.
    if (FUsed + size > kBlock) {
        // The block number has 16 bits in a place, which allows 65536 blocks.
        if (FBlocks.size() >= (std::size_t(1) << 16))
            throw EListError(QStringLiteral("Variant list is too large"));
        FBlocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlock));
        FUsed = 0;
    }
    unsigned char* p = FBlocks.back().get() + FUsed;
    if (large) {
        const auto n = static_cast<std::uint32_t>(FLarge.size());
        FLarge.push_back(value);
        std::memcpy(p, &kLargeTag, 2);
        std::memcpy(p + 2, &n, 4);
    } else {
        TVariantBytes::Write(p, value);
    }
    // Offset 10 in the third block gives (2 << 16) | 10 = 131082.
    const auto place = static_cast<std::uint32_t>(((FBlocks.size() - 1) << 16) | FUsed);
    FUsed += size;
    FLive += size;
    return place;
}

Variant TPackedVariants::Get(int index) const {
    const std::uint32_t place = FPlaces[static_cast<std::size_t>(index)];
    const unsigned char* p = FBlocks[place >> 16].get() + (place & 0xFFFF);
    std::uint16_t tag = 0;
    std::memcpy(&tag, p, 2);
    if (tag == kLargeTag) {
        std::uint32_t n = 0;
        std::memcpy(&n, p + 2, 4);
        return FLarge[n];
    }
    return TVariantBytes::Read(p);
}

void TPackedVariants::GetInto(int index, Variant& out) const {
    const std::uint32_t place = FPlaces[static_cast<std::size_t>(index)];
    const unsigned char* p = FBlocks[place >> 16].get() + (place & 0xFFFF);
    std::uint16_t tag = 0;
    std::memcpy(&tag, p, 2);
    if (tag == kLargeTag) {
        std::uint32_t n = 0;
        std::memcpy(&n, p + 2, 4);
        out = FLarge[n];
        return;
    }
    TVariantBytes::ReadInto(p, out);
}

void TPackedVariants::Append(const Variant& value) {
    FPlaces.push_back(0);
    FPlaces.back() = Store(value);
}

// The bytes go to the end of the last block whatever the index, so their order need not follow the
// list's.
void TPackedVariants::Insert(int index, const Variant& value) {
    const std::uint32_t place = Store(value);
    FPlaces.insert(FPlaces.begin() + index, place);
}

// The bytes themselves stay untouched; only the counts change. Call it once per place, or the
// entry is subtracted from FLive twice.
void TPackedVariants::Discard(std::uint32_t place) {
    const unsigned char* p = FBlocks[place >> 16].get() + (place & 0xFFFF);
    std::uint16_t tag = 0;
    std::memcpy(&tag, p, 2);
    std::size_t size = 6;
    if (tag == kLargeTag) {
        std::uint32_t n = 0;
        std::memcpy(&n, p + 2, 4);
        // Frees the variant's contents but keeps the slot, since other entries refer to FLarge by
        // number.
        FLarge[n] = Variant();
    } else {
        size = TVariantBytes::Skip(p);
    }
    FLive -= size;
    FDead += size;
}

void TPackedVariants::Remove(int index) {
    Discard(FPlaces[static_cast<std::size_t>(index)]);
    FPlaces.erase(FPlaces.begin() + index);
    // An empty list drops its blocks at once. Otherwise packing waits until the dead bytes exceed
    // both one block and the live bytes: 70000 dead against 100000 live stays as it is, against
    // 60000 it is packed.
    if (FPlaces.empty())
        Clear();
    else if (FDead > kBlock && FDead > FLive)
        Compact();
}

void TPackedVariants::Replace(int index, const Variant& value) {
    // The new value first: `value` may be read from this very list.
    const std::uint32_t place = Store(value);
    Discard(FPlaces[static_cast<std::size_t>(index)]);
    FPlaces[static_cast<std::size_t>(index)] = place;
    if (FDead > kBlock && FDead > FLive)
        Compact();
}

void TPackedVariants::Clear() {
    FBlocks.clear();
    // With no blocks left, this makes the next Store open one.
    FUsed = kBlock;
    FPlaces.clear();
    FPlaces.shrink_to_fit();
    FLarge.clear();
    FLive = 0;
    FDead = 0;
}

// Appending in list order keeps every index valid while places and large-entry numbers are
// assigned anew, which also drops the emptied FLarge slots. Old and new blocks exist together
// until the final move.
void TPackedVariants::Compact() {
    TPackedVariants fresh;
    fresh.FPlaces.reserve(FPlaces.size());
    for (int i = 0; i < Count(); ++i)
        fresh.Append(Get(i));
    *this = std::move(fresh);
}
