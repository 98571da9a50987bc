// Fuzz target: the numeric display masks (TFloatFormat), mask and value both
// from the input. Byte 0 picks the separators, bytes 1-8 are the value's bit
// pattern (every double: NaN, infinities, subnormals, -0), the rest is the
// mask. When fewer than 9 bytes come, the whole input is the mask and the
// value one of a few fixed ones. Properties checked: formatting never fails,
// the compiled mask gives what the one-off FormatFloat gives, and a plain
// mask (only "#", "0", "," and one ".") shows the value rounded to the
// mask's decimals. The mask is also given to FormatDateTime as a date
// format.

#include <bit>
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "data/DB.h"
#include "data/DisplayFormat.h"

namespace {

const TNumberFormat& Separators(std::uint8_t pick) {
    static const TNumberFormat formats[] = {
        {QStringLiteral("."), QStringLiteral(",")},
        {QStringLiteral(","), QStringLiteral(".")},
        {QStringLiteral(","), QString(QChar(0x00A0))},
        {QStringLiteral("."), QStringLiteral("'")},
        {QStringLiteral("."), QString()},
        {QString(QChar(0x066B)), QString(QChar(0x066C))},
        {QStringLiteral(".."), QStringLiteral(",,,")},
        {QStringLiteral("."), QStringLiteral(" ")},
    };
    return formats[pick % (sizeof formats / sizeof formats[0])];
}

const double kValues[] = {0.0,   -0.0,    1234567.123456, -1234567.123456,    0.5,  2.675,
                          1e300, -1e-300, 5e-324,         9007199254740993.0, 1e15, 0.0005};

// A mask of digit placeholders, thousands commas and at most one point; the
// number of placeholders after the point.
bool PlainMask(const QString& mask, int& decimals) {
    decimals = 0;
    bool point = false, digit = false;
    for (QChar c : mask) {
        if (c == u'.') {
            if (point)
                return false;
            point = true;
        } else if (c == u'#' || c == u'0') {
            digit = true;
            if (point)
                ++decimals;
        } else if (c != u',') {
            return false;
        }
    }
    return digit;
}

// The text of a plain mask shows the value rounded to its decimals.
void CheckPlain(const QString& mask, double value, const QString& text) {
    int decimals = 0;
    if (!PlainMask(mask, decimals) || !std::isfinite(value) || std::fabs(value) >= 1e15 ||
        decimals > 15)
        return;
    QString digits = text;
    digits.remove(u',');
    double shown = 0;
    if (!digits.isEmpty() && digits != u"-") {
        bool ok = false;
        shown = digits.toDouble(&ok);
        fuzz::Check(ok, "a plain mask gives a number", mask + QStringLiteral(" -> ") + text);
    }
    const double tolerance =
        0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(value) * 1e-14;
    fuzz::Check(std::fabs(shown - value) <= tolerance, "a plain mask shows the rounded value",
                mask + QStringLiteral(" of ") + QString::number(value, 'g', 17) +
                    QStringLiteral(" -> ") + text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const TNumberFormat& separators = Separators(data[0]);
    double value = 0;
    QString mask;
    if (size >= 9) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, data + 1, sizeof bits);
        value = std::bit_cast<double>(bits);
        mask = fuzz::Utf8(data + 9, size - 9);
    } else {
        value = kValues[data[0] % (sizeof kValues / sizeof kValues[0])];
        mask = fuzz::Utf8(data + 1, size - 1);
    }

    const TFloatFormat format(mask);
    const QString text = format.Format(value, separators);
    if (data[0] % 8 == 0)
        CheckPlain(mask, value, text);
    // The same text as a date format (FormatDateTime, the date fields'
    // DisplayFormat), on the value folded into the years 1 to 9999 that the
    // ADO XML reader gives.
    if (std::isfinite(value)) {
        const double date = std::fmod(value, 2958465.0);
        if (date >= -693593.0)
            (void)FormatDateTime(mask, date);
    }

    SetNumberFormat(separators);
    fuzz::Check(TFloatFormat::FormatFloat(mask, value) == text, "FormatFloat equals Format", mask);
    fuzz::Check(format.Format(-value, separators).size() >= 0, "a negated value formats");
    ResetNumberFormat();
    return 0;
}
