#pragma once
// TPackedVariants: an ordered sequence of variants kept as their bytes, packed
// one after another in large blocks, so that a long list of small values
// (row keys of a few fields) takes a few dozen bytes an entry instead of a
// variant object, its array and the array's element objects.
//
// An entry reads back as a variant equal in every respect to the one stored:
// the same type tag, the same value, an array with the same bounds, element
// type and elements. Reading builds that variant anew, so callers get
// values, not references. Entries that pack larger than a quarter of a block
// (long texts) are kept as variants beside the blocks.
//
// Appending costs its bytes; Insert and Remove move the entries' positions
// (not their bytes); a removed or replaced entry's bytes are reclaimed when
// they outweigh the entries still held.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Variants.h"

class TPackedVariants {
public:
    int Count() const { return static_cast<int>(FPlaces.size()); }
    bool IsEmpty() const { return FPlaces.empty(); }
    // No bounds checks: the caller checks the index.
    Variant Get(int index) const;
    // Get into `out`, reusing its storage where it can (for walks).
    void GetInto(int index, Variant& out) const;
    void Append(const Variant& value);
    void Insert(int index, const Variant& value);
    void Remove(int index);
    void Replace(int index, const Variant& value);
    // Makes room for `count` entries in all (their bytes are not foreseen).
    void Reserve(int count) { FPlaces.reserve(static_cast<std::size_t>(count)); }
    void Clear();

private:
    static constexpr std::size_t kBlock = std::size_t(1) << 16;
    // An entry's place keeps its offset within the block in 16 bits.
    static_assert(kBlock <= (std::size_t(1) << 16), "a block offset must fit in 16 bits");

    // Where an entry's bytes start: block number in the high 16 bits, offset
    // in the low ones.
    std::uint32_t Store(const Variant& value);
    // Counts the bytes at `place` as reclaimable.
    void Discard(std::uint32_t place);
    void Compact();

    std::vector<std::unique_ptr<unsigned char[]>> FBlocks;
    std::size_t FUsed = kBlock; // bytes used in the last block
    std::vector<std::uint32_t> FPlaces;
    std::vector<Variant> FLarge; // entries too large for a block
    std::size_t FLive = 0;       // bytes of the entries held
    std::size_t FDead = 0;       // bytes of entries removed or replaced
};
