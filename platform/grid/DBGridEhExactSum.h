#pragma once
// The exact sums behind the grid's footer totals (private to the grid).
//
// A sum is compensated: every addition's rounding error is kept (Knuth's
// branch-free TwoSum) and added in at the end, so that a total agrees with
// the exact sum of the stored doubles rounded once, to far more digits than
// a ledger shows. Order does not change a total, so the passes run four rows
// at a time in vector lanes, without branches.

#include <cstddef>
#include <cstdint>

// S + C is the sum of the doubles added, C holding the rounding errors.
struct TExactSumEh {
    double S = 0;
    double C = 0;
    void Add(double x) {
        const double t = S + x;
        const double xPart = t - S;
        C += (S - (t - xPart)) + (x - xPart);
        S = t;
    }
    void Add(const TExactSumEh& other) {
        Add(other.S);
        Add(other.C);
    }
    double Value() const { return S + C; }
};

// The most keys one ExactSumByKey pass sums.
constexpr int ExactSumMaxKeys = 4;

// out[j] = the sum of values[r] over the rows r whose keys[r] is wanted[j],
// for j < keyCount (1..ExactSumMaxKeys). The rows are rows[0..count), or
// without rows (nullptr) the first count stored rows.
void ExactSumByKey(int keyCount, const double* values, const std::int64_t* keys,
                   const std::int64_t* wanted, const std::uint32_t* rows, std::size_t count,
                   TExactSumEh* out);

// out = the sum of values[r] over the same rows.
void ExactSumAll(const double* values, const std::uint32_t* rows, std::size_t count,
                 TExactSumEh& out);
