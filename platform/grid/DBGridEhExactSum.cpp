#include "DBGridEhExactSum.h"

#include <algorithm>

namespace {

// Two compensated sums side by side in one vector register pair: the same
// TwoSum on both lanes (GCC/Clang vector extension), so that two rows go
// through one set of additions.
using TPair = double __attribute__((vector_size(16)));
using TLanes = std::int64_t __attribute__((vector_size(16)));

struct TExactPair {
    TPair S{0, 0};
    TPair C{0, 0};
    void Add(TPair x) {
        const TPair t = S + x;
        const TPair xPart = t - S;
        C += (S - (t - xPart)) + (x - xPart);
        S = t;
    }
    void AddTo(TExactSumEh& out) const {
        out.Add(S[0]);
        out.Add(S[1]);
        out.Add(C[0]);
        out.Add(C[1]);
    }
};

// The compensated sums of values[row] per wanted key of keys[row] (M of
// them), over rows[0..count) or, without rows, the first count stored rows.
// Branch-free; two rows a step, one in each lane.
template <int M, bool Indexed>
[[gnu::always_inline]] inline void SumByKeyOf(const double* values, const std::int64_t* keys,
                                              const std::int64_t* wanted, const std::uint32_t* rows,
                                              std::size_t count, TExactSumEh* out) {
    TExactPair sums[M];
    TLanes want[M];
    for (int j = 0; j < M; ++j)
        want[j] = TLanes{wanted[j], wanted[j]};
    std::size_t i = 0;
    for (; i + 1 < count; i += 2) {
        const std::size_t r0 = Indexed ? rows[i] : i;
        const std::size_t r1 = Indexed ? rows[i + 1] : i + 1;
        const TLanes x = (TLanes)TPair{values[r0], values[r1]};
        const TLanes k{keys[r0], keys[r1]};
        // Each key's lanes keep the amounts of its rows, 0 elsewhere: a mask,
        // no branch.
#pragma GCC unroll 4
        for (int j = 0; j < M; ++j)
            sums[j].Add((TPair)(x & (k == want[j])));
    }
    for (int j = 0; j < M; ++j) {
        out[j] = TExactSumEh();
        sums[j].AddTo(out[j]);
    }
    if (i < count) {
        const std::size_t r0 = Indexed ? rows[i] : i;
        for (int j = 0; j < M; ++j)
            if (keys[r0] == wanted[j])
                out[j].Add(values[r0]);
    }
}

// Two keys' pairs side by side in one 256-bit register pair (AVX): lanes
// 0-1 hold the first key's TExactPair, lanes 2-3 the second's, each lane
// through the same additions in the same order, so the sums are the same
// to the bit. Half the registers of two pairs: with eight vector registers
// (i386) two keys' sums stay in registers instead of on the stack.
using TQuad = double __attribute__((vector_size(32)));
using TQuadLanes = std::int64_t __attribute__((vector_size(32)));

struct TExactQuad {
    TQuad S{0, 0, 0, 0};
    TQuad C{0, 0, 0, 0};
    [[gnu::always_inline]] void Add(const TQuad& x) {
        const TQuad t = S + x;
        const TQuad xPart = t - S;
        C += (S - (t - xPart)) + (x - xPart);
        S = t;
    }
    // Key `half` (0 or 1) into `out`, as TExactPair::AddTo.
    void AddTo(TExactSumEh& out, int half) const {
        out.Add(S[2 * half]);
        out.Add(S[2 * half + 1]);
        out.Add(C[2 * half]);
        out.Add(C[2 * half + 1]);
    }
};

// SumByKeyOf for 2 * P keys (m of them, 2P - 1 <= m <= 2P; a missing last
// key repeats the one before and is not written), P quads a pass.
template <int P, bool Indexed>
[[gnu::always_inline]] inline void
SumByKeyPairsOf(int m, const double* values, const std::int64_t* keys, const std::int64_t* wanted,
                const std::uint32_t* rows, std::size_t count, TExactSumEh* out) {
    TExactQuad sums[P];
    TLanes want[2 * P];
    for (int j = 0; j < 2 * P; ++j)
        want[j] = TLanes{wanted[std::min(j, m - 1)], wanted[std::min(j, m - 1)]};
    std::size_t i = 0;
    for (; i + 1 < count; i += 2) {
        const std::size_t r0 = Indexed ? rows[i] : i;
        const std::size_t r1 = Indexed ? rows[i + 1] : i + 1;
        const TLanes x2 = (TLanes)TPair{values[r0], values[r1]};
        const TLanes k{keys[r0], keys[r1]};
        const TQuadLanes x = __builtin_shufflevector(x2, x2, 0, 1, 0, 1);
#pragma GCC unroll 4
        for (int j = 0; j < P; ++j) {
            const TLanes first = k == want[2 * j], second = k == want[2 * j + 1];
            sums[j].Add((TQuad)(x & __builtin_shufflevector(first, second, 0, 1, 2, 3)));
        }
    }
    for (int j = 0; j < m; ++j) {
        out[j] = TExactSumEh();
        sums[j / 2].AddTo(out[j], j % 2);
    }
    if (i < count) {
        const std::size_t r0 = Indexed ? rows[i] : i;
        for (int j = 0; j < m; ++j)
            if (keys[r0] == wanted[j])
                out[j].Add(values[r0]);
    }
}

// Keys a quad pass takes: four where sixteen vector registers hold two
// quads' sums and their work, two with the eight of i386.
constexpr int kQuadPassKeys = sizeof(void*) == 8 ? 4 : 2;

template <bool Indexed>
[[gnu::always_inline]] inline void
SumByKeyQuads(int m, const double* values, const std::int64_t* keys, const std::int64_t* wanted,
              const std::uint32_t* rows, std::size_t count, TExactSumEh* out) {
    for (int k = 0; k < m; k += kQuadPassKeys) {
        const int n = std::min(kQuadPassKeys, m - k);
        if (n == 1)
            SumByKeyOf<1, Indexed>(values, keys, wanted + k, rows, count, out + k);
        else if (n == 2)
            SumByKeyPairsOf<1, Indexed>(n, values, keys, wanted + k, rows, count, out + k);
        else
            SumByKeyPairsOf<2, Indexed>(n, values, keys, wanted + k, rows, count, out + k);
    }
}

} // namespace

// The passes, compiled twice: for processors with AVX (VEX-coded, so that
// they run at full speed right after code that used the wide registers, as
// Qt's painting does) and for all others; the loader picks one.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__ELF__)
#define LW_FOOTER_CLONES __attribute__((target_clones("avx", "default")))
#define LW_FOOTER_AVX 1
#else
#define LW_FOOTER_CLONES
#define LW_FOOTER_AVX 0
#endif

#if LW_FOOTER_AVX
namespace {

// The sums by key with AVX: the keys two at a time in 256-bit quads.
[[gnu::target("avx")]] void ExactSumByKeyAvx(int m, const double* values, const std::int64_t* keys,
                                             const std::int64_t* wanted, const std::uint32_t* rows,
                                             std::size_t count, TExactSumEh* out) {
    if (rows)
        SumByKeyQuads<true>(m, values, keys, wanted, rows, count, out);
    else
        SumByKeyQuads<false>(m, values, keys, wanted, rows, count, out);
}

// Read once at load; the features are read first, since the loader may run
// this before the run-time library's own initialiser.
const bool kHaveAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

} // namespace
#endif

void ExactSumByKey(int m, const double* values, const std::int64_t* keys,
                   const std::int64_t* wanted, const std::uint32_t* rows, std::size_t count,
                   TExactSumEh* out) {
#if LW_FOOTER_AVX
    if (kHaveAvx)
        return ExactSumByKeyAvx(m, values, keys, wanted, rows, count, out);
#endif
    switch (m) {
    case 1:
        return rows ? SumByKeyOf<1, true>(values, keys, wanted, rows, count, out)
                    : SumByKeyOf<1, false>(values, keys, wanted, rows, count, out);
    case 2:
        return rows ? SumByKeyOf<2, true>(values, keys, wanted, rows, count, out)
                    : SumByKeyOf<2, false>(values, keys, wanted, rows, count, out);
    case 3:
        return rows ? SumByKeyOf<3, true>(values, keys, wanted, rows, count, out)
                    : SumByKeyOf<3, false>(values, keys, wanted, rows, count, out);
    default:
        return rows ? SumByKeyOf<4, true>(values, keys, wanted, rows, count, out)
                    : SumByKeyOf<4, false>(values, keys, wanted, rows, count, out);
    }
}

LW_FOOTER_CLONES void ExactSumAll(const double* values, const std::uint32_t* rows,
                                  std::size_t count, TExactSumEh& out) {
    TExactPair sum;
    std::size_t i = 0;
    for (; i + 1 < count; i += 2)
        sum.Add(rows ? TPair{values[rows[i]], values[rows[i + 1]]}
                     : TPair{values[i], values[i + 1]});
    out = TExactSumEh();
    sum.AddTo(out);
    if (i < count)
        out.Add(values[rows ? rows[i] : i]);
}
