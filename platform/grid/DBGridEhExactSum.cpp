#include "DBGridEhExactSum.h"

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

} // namespace

// The passes, compiled twice: for processors with AVX (VEX-coded, so that
// they run at full speed right after code that used the wide registers, as
// Qt's painting does) and for all others; the loader picks one.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__ELF__)
#define LW_FOOTER_CLONES __attribute__((target_clones("avx", "default")))
#else
#define LW_FOOTER_CLONES
#endif

LW_FOOTER_CLONES void ExactSumByKey(int m, const double* values, const std::int64_t* keys,
                                    const std::int64_t* wanted, const std::uint32_t* rows,
                                    std::size_t count, TExactSumEh* out) {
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
