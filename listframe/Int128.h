#pragma once
// TInt128: a signed 128-bit integer (two's complement in two 64-bit halves)
// with what exact decimal sums and keys need: addition, subtraction,
// multiplication by a 64-bit factor, rounding division by powers of ten,
// comparison, conversion and decimal text. Written on 32-bit limbs, so that
// it works where the compiler has no 128-bit type (32-bit x86). Arithmetic
// wraps modulo 2^128 as the built-in types do; the callers stay far below.

#include <cmath>
#include <cstdint>
#include <string>

class TInt128 {
public:
    constexpr TInt128() = default;
    constexpr TInt128(std::int64_t v) // NOLINT: an integer converts as the built-ins do
        : FLo(static_cast<std::uint64_t>(v)), FHi(v < 0 ? ~std::uint64_t{0} : 0) {}

    std::uint64_t Low() const { return FLo; }
    std::uint64_t High() const { return FHi; }
    bool IsNegative() const { return (FHi >> 63) != 0; }

    friend TInt128 operator+(const TInt128& a, const TInt128& b) {
        TInt128 r;
        r.FLo = a.FLo + b.FLo;
        r.FHi = a.FHi + b.FHi + (r.FLo < a.FLo ? 1 : 0);
        return r;
    }
    friend TInt128 operator-(const TInt128& a) {
        TInt128 r;
        r.FLo = ~a.FLo + 1;
        r.FHi = ~a.FHi + (r.FLo == 0 ? 1 : 0);
        return r;
    }
    friend TInt128 operator-(const TInt128& a, const TInt128& b) { return a + -b; }
    TInt128& operator+=(const TInt128& b) { return *this = *this + b; }
    TInt128& operator-=(const TInt128& b) { return *this = *this - b; }
    friend bool operator==(const TInt128& a, const TInt128& b) = default;
    friend bool operator<(const TInt128& a, const TInt128& b) {
        if (a.FHi != b.FHi)
            return static_cast<std::int64_t>(a.FHi) < static_cast<std::int64_t>(b.FHi);
        return a.FLo < b.FLo;
    }

    friend TInt128 operator*(const TInt128& a, std::int64_t m) {
        const bool negative = a.IsNegative() != (m < 0);
        const std::uint64_t factor = m < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(m)
                                           : static_cast<std::uint64_t>(m);
        const TInt128 product = Abs(a).MultiplyMagnitude(factor);
        return negative ? -product : product;
    }

    // 10^n for n in 0..18.
    static constexpr std::int64_t PowerOfTen(int n) {
        constexpr std::int64_t powers[19] = {1,
                                             10,
                                             100,
                                             1000,
                                             10000,
                                             100000,
                                             1000000,
                                             10000000,
                                             100000000,
                                             1000000000,
                                             10000000000,
                                             100000000000,
                                             1000000000000,
                                             10000000000000,
                                             100000000000000,
                                             1000000000000000,
                                             10000000000000000,
                                             100000000000000000,
                                             1000000000000000000};
        return powers[n < 0 ? 0 : (n > 18 ? 18 : n)];
    }

    // This value divided by 10^n, rounded half away from zero.
    TInt128 DividedByPowerOfTen(int n) const {
        if (n <= 0)
            return *this;
        TInt128 q = Abs(*this);
        std::uint32_t last = 0; // the highest digit dropped
        for (int i = 0; i < n; ++i)
            last = q.DivideMagnitude(10);
        if (last >= 5)
            q += 1;
        return IsNegative() ? -q : q;
    }

    // The nearest integer of a finite value below 2^126 in magnitude (0
    // otherwise).
    static TInt128 FromLongDouble(long double v) {
        v = std::nearbyint(v);
        if (!(std::fabs(v) < 8.5e37L))
            return TInt128();
        if (std::fabs(v) < 9.2e18L)
            return TInt128(static_cast<std::int64_t>(v));
        const bool negative = v < 0;
        const long double m = std::fabs(v);
        const long double two64 = 18446744073709551616.0L;
        const long double high = std::floor(m / two64);
        TInt128 r;
        r.FHi = static_cast<std::uint64_t>(high);
        r.FLo = static_cast<std::uint64_t>(m - high * two64);
        return negative ? -r : r;
    }
    long double ToLongDouble() const {
        const TInt128 m = Abs(*this);
        const long double v = static_cast<long double>(m.FHi) * 18446744073709551616.0L +
                              static_cast<long double>(m.FLo);
        return IsNegative() ? -v : v;
    }

    std::string ToString() const {
        TInt128 m = Abs(*this);
        std::string digits;
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + m.DivideMagnitude(10)));
        } while (m.FHi != 0 || m.FLo != 0);
        return IsNegative() ? "-" + digits : digits;
    }

private:
    static TInt128 Abs(const TInt128& a) { return a.IsNegative() ? -a : a; }

    // The low 128 bits of this (as unsigned) times `m`.
    TInt128 MultiplyMagnitude(std::uint64_t m) const {
        const std::uint64_t a[4] = {FLo & 0xFFFFFFFFu, FLo >> 32, FHi & 0xFFFFFFFFu, FHi >> 32};
        const std::uint64_t b[2] = {m & 0xFFFFFFFFu, m >> 32};
        std::uint64_t r[4] = {0, 0, 0, 0};
        for (int j = 0; j < 2; ++j) {
            std::uint64_t carry = 0;
            for (int i = 0; i + j < 4; ++i) {
                const std::uint64_t t = a[i] * b[j] + r[i + j] + carry; // < 2^64
                r[i + j] = t & 0xFFFFFFFFu;
                carry = t >> 32;
            }
        }
        TInt128 out;
        out.FLo = r[0] | (r[1] << 32);
        out.FHi = r[2] | (r[3] << 32);
        return out;
    }
    // Divides this (as unsigned) by `d` in place; answers the remainder.
    std::uint32_t DivideMagnitude(std::uint32_t d) {
        std::uint64_t limbs[4] = {FHi >> 32, FHi & 0xFFFFFFFFu, FLo >> 32, FLo & 0xFFFFFFFFu};
        std::uint64_t rem = 0;
        for (std::uint64_t& limb : limbs) {
            const std::uint64_t cur = (rem << 32) | limb;
            limb = cur / d;
            rem = cur % d;
        }
        FHi = (limbs[0] << 32) | limbs[1];
        FLo = (limbs[2] << 32) | limbs[3];
        return static_cast<std::uint32_t>(rem);
    }

    std::uint64_t FLo = 0;
    std::uint64_t FHi = 0;
};
