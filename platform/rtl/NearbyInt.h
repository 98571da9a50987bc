#pragma once
// std::nearbyint of a double in the default rounding mode (to nearest, ties
// to even), inline: where libm's nearbyint saves and restores the x87
// environment on every call (the i386 build), one addition and one
// subtraction of 2^52 in SSE2 arithmetic round the same, a few times faster
// in the loops that scale every row's amount to an integer.

#include <cmath>

inline double NearbyInt(double x) {
    constexpr double kTwo52 = 4503599627370496.0; // from here on every double is whole
    if (!(std::fabs(x) < kTwo52))
        return x; // whole already, infinite or NaN
    // x ± 2^52 lies where the spacing of doubles is 1: the addition rounds
    // to an integer, the subtraction is exact. The sign keeps -0.4 at -0.
    const double r = x >= 0 ? (x + kTwo52) - kTwo52 : (x - kTwo52) + kTwo52;
    return std::copysign(r, x);
}
