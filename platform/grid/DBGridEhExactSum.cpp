#include "DBGridEhExactSum.h"

namespace {

// Four compensated sums side by side in one wide vector register (GCC/Clang
// vector extension): the same TwoSum on every lane, so that four rows go
// through one set of additions. Every build uses four lanes, so that a
// total never depends on the processor; where the wide registers are
// missing the compiler splits each operation in two.
constexpr int kLanes = 4;
using TLane = double __attribute__((vector_size(8 * kLanes)));
using TKeyLane = std::int64_t __attribute__((vector_size(8 * kLanes)));

struct TExactLanes {
    TLane S{};
    TLane C{};
    void Add(TLane x) {
        const TLane t = S + x;
        const TLane xPart = t - S;
        C += (S - (t - xPart)) + (x - xPart);
        S = t;
    }
    void AddTo(TExactSumEh& out) const {
        for (int l = 0; l < kLanes; ++l)
            out.Add(S[l]);
        for (int l = 0; l < kLanes; ++l)
            out.Add(C[l]);
    }
};

// The compensated sums of values[row] per wanted key of keys[row] (M of
// them), over rows[0..count) or, without rows, the first count stored rows.
// Branch-free; four rows a step, one in each lane.
template <int M, bool Indexed>
[[gnu::always_inline]] inline void SumByKeyOf(const double* values, const std::int64_t* keys,
                                              const std::int64_t* wanted, const std::uint32_t* rows,
                                              std::size_t count, TExactSumEh* out) {
    TExactLanes sums[M];
    TKeyLane want[M];
    for (int j = 0; j < M; ++j)
        for (int l = 0; l < kLanes; ++l)
            want[j][l] = wanted[j];
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        TLane v;
        TKeyLane k;
#pragma GCC unroll 4
        for (int l = 0; l < kLanes; ++l) {
            const std::size_t r = Indexed ? rows[i + l] : i + l;
            v[l] = values[r];
            k[l] = keys[r];
        }
        const TKeyLane x = (TKeyLane)v;
        // Each key's lanes keep the amounts of its rows, 0 elsewhere: a mask,
        // no branch.
#pragma GCC unroll 4
        for (int j = 0; j < M; ++j)
            sums[j].Add((TLane)(x & (k == want[j])));
    }
    for (int j = 0; j < M; ++j) {
        out[j] = TExactSumEh();
        sums[j].AddTo(out[j]);
    }
    for (; i < count; ++i) {
        const std::size_t r = Indexed ? rows[i] : i;
        for (int j = 0; j < M; ++j)
            if (keys[r] == wanted[j])
                out[j].Add(values[r]);
    }
}

} // namespace

// The passes, compiled three times: for processors with AVX2 (the four
// lanes in one register, integer compares included), with AVX (VEX-coded,
// so that they run at full speed right after code that used the wide
// registers, as Qt's painting does) and for all others; the loader picks one.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__ELF__)
#define LW_FOOTER_CLONES __attribute__((target_clones("avx2", "avx", "default")))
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
    TExactLanes sum;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        TLane v;
#pragma GCC unroll 4
        for (int l = 0; l < kLanes; ++l)
            v[l] = values[rows ? rows[i + l] : i + l];
        sum.Add(v);
    }
    out = TExactSumEh();
    sum.AddTo(out);
    for (; i < count; ++i)
        out.Add(values[rows ? rows[i] : i]);
}
