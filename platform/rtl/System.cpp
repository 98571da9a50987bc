/*
 * Cuts or rounds doubles to Int64 through one shared range check, and takes fractions.
 */
#include "System.h"

#include <cmath>

#include "SysUtils.h"

TObject::~TObject() = default;

namespace {

qint64 ToInt64(double r, double x) {
    // Negated so that NaN fails too; 2^63 itself is already too large.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw EConvertError(QStringLiteral("Invalid floating point operation: %1").arg(x));
    return static_cast<qint64>(r);
}

} // namespace

qint64 Trunc(double X) {
    return ToInt64(std::trunc(X), X);
}

qint64 Round(double X) {
    return ToInt64(std::nearbyint(X), X);
}

double Frac(double X) {
    return X - std::trunc(X);
}
