/*
 * Converts the text of one cell into a typed value and appends it to a column. TValueKind::Of
 * works out a type's storage and integer range, and AppendValue then picks a parser by that
 * storage. The parsers report failure by returning false, and a value is appended only after its
 * whole text has been accepted, so a refused text leaves the column as it was. No state is kept
 * between calls.
 */
#include "AdoXmlValues.h"

#include <QByteArray>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "rtl/DateUtils.h"

namespace AdoXml {

namespace {

// The unsigned from_chars takes no minus sign, so "-1" fails. Values are stored as signed 64-bit
// integers, so 9223372036854775808 and above are refused instead of wrapping to negative.
bool ParseUInt64(std::string_view v, std::int64_t& out) {
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    std::uint64_t u = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), u);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty() ||
        u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    out = static_cast<std::int64_t>(u);
    return true;
}

// from_chars does not accept a leading plus, so it is removed first. The end pointer must reach
// the end of the text, which refuses "1.5x". The texts "inf" and "nan" are accepted, as from_chars
// reads them.
bool ParseReal(std::string_view v, double& out) {
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && !v.empty();
}

// A currency text as its amount scaled by 10000, exactly: [+-]digits[.digits]
// with four decimals kept and the fifth rounding half away from zero (an
// exponent form goes through a double); false beyond the Currency range.
bool ParseCurrencyText(std::string_view v, std::int64_t& out) {
    // The whole part of the largest signed 64-bit integer divided by 10000. Checking units against
    // it after each digit keeps both the next multiplication by ten and the later scaling within
    // 64 unsigned bits.
    constexpr std::uint64_t kMaxUnits = 922337203685477ULL;
    constexpr std::uint64_t kMaxPositive = 9223372036854775807ULL;
    if (v.find_first_of("eE") != std::string_view::npos) {
        double d = 0;
        if (!ParseReal(v, d) || !std::isfinite(d))
            return false;
        const double scaled = std::round(d * 10000.0);
        // The upper bound is exclusive because 2^63 is exact as a double but does not fit the
        // signed result. A cast from outside this range would be undefined.
        if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
            return false;
        out = static_cast<std::int64_t>(scaled);
        return true;
    }
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    std::uint64_t units = 0, fraction = 0;
    int decimals = 0;
    bool digits = false, roundUp = false;
    std::size_t i = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        units = units * 10 + static_cast<unsigned>(v[i] - '0');
        if (units > kMaxUnits)
            return false;
        digits = true;
    }
    if (i < v.size() && v[i] == '.') {
        // Digits after the fifth are checked but do not count. "1.23456" gives units 1, fraction
        // 2345 and a round up, so 12346.
        for (++i; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++decimals) {
            if (decimals < 4)
                fraction = fraction * 10 + static_cast<unsigned>(v[i] - '0');
            else if (decimals == 4)
                roundUp = v[i] >= '5';
            digits = true;
        }
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, while "", "-"
    // and "." do not.
    if (!digits || i != v.size())
        return false;
    // Pads short fractions to four places: "12.5" has fraction 5 and one decimal, becomes 5000,
    // and the amount is 125000.
    for (int d = decimals; d < 4; ++d)
        fraction *= 10;
    // Rounding is done on the magnitude, so it goes away from zero for both signs and carries into
    // the units: "1.99995" gives 10000 + 9999 + 1 = 20000.
    const std::uint64_t magnitude = units * 10000 + fraction + (roundUp ? 1 : 0);
    // The negative side reaches one step further, to -922337203685477.5808.
    if (magnitude > kMaxPositive + (negative ? 1 : 0))
        return false;
    // Negating while still unsigned avoids signed overflow for the lowest value, whose magnitude
    // has no positive signed counterpart.
    out =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

bool HexValue(char c, int& v) {
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return false;
    return true;
}

constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

// The default range is the full signed one. It serves the wider integer types and currency, and is
// also filled in for types that are not integers, where AppendValue does not look at it.
void IntegerRange(DataTypeEnum type, std::int64_t& lo, std::int64_t& hi) {
    switch (type) {
    case adTinyInt:
        lo = -128, hi = 127;
        break;
    case adSmallInt:
        lo = -32768, hi = 32767;
        break;
    case adInteger:
        lo = std::numeric_limits<std::int32_t>::min(),
        hi = std::numeric_limits<std::int32_t>::max();
        break;
    case adUnsignedTinyInt:
        lo = 0, hi = 255;
        break;
    case adUnsignedSmallInt:
        lo = 0, hi = 65535;
        break;
    case adUnsignedInt:
        lo = 0, hi = std::numeric_limits<std::uint32_t>::max();
        break;
    case adUnsignedBigInt:
        lo = 0, hi = kI64Max;
        break;
    default:
        lo = kI64Min, hi = kI64Max;
        break;
    }
}

} // namespace

// The result points into text, which must outlive it. The casts to unsigned char matter where char
// is signed: UTF-8 bytes from 0x80 up would otherwise be negative and be trimmed as blanks.
std::string_view Trimmed(const char* text) {
    std::string_view v(text);
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ')
        v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ')
        v.remove_suffix(1);
    return v;
}

bool ParseInt(std::string_view v, std::int64_t& out) {
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && !v.empty();
}

// Only these exact spellings count, so "tRUE" is refused, and value is left alone on failure.
bool ReadFlag(std::string_view t, bool& value) {
    if (t == "true" || t == "True" || t == "TRUE" || t == "1" || t == "-1") {
        value = true;
        return true;
    }
    if (t == "false" || t == "False" || t == "FALSE" || t == "0") {
        value = false;
        return true;
    }
    return false;
}

TValueKind TValueKind::Of(DataTypeEnum type, bool base64) {
    TValueKind kind;
    kind.Type = type;
    kind.Storage = StorageOfType(type);
    kind.Base64 = base64;
    IntegerRange(type, kind.Lo, kind.Hi);
    return kind;
}

bool AppendValue(const TValueKind& c, const char* text, TColumnData& col) {
    switch (c.Storage) {
    case TColumnStorage::Integer: {
        std::int64_t v = 0;
        const std::string_view t = Trimmed(text);
        const bool ok = c.Type == adCurrency         ? ParseCurrencyText(t, v)
                        : c.Type == adUnsignedBigInt ? ParseUInt64(t, v)
                                                     : ParseInt(t, v);
        // The parsers know only 64-bit limits; the narrower range of the type is applied here, so
        // "300" parses but is refused for adUnsignedTinyInt.
        if (!ok || v < c.Lo || v > c.Hi)
            return false;
        col.AppendInt(v);
        break;
    }
    case TColumnStorage::Float: {
        double v = 0;
        if (!ParseReal(Trimmed(text), v))
            return false;
        col.AppendReal(v);
        break;
    }
    case TColumnStorage::Date: {
        double v = 0;
        const std::string_view t = Trimmed(text);
        bool ok = false;
        if (c.Type == adDBTime) {
            // A time of day: one that rounds up to midnight is none.
            qint64 ms = 0;
            ok = ParseISOTime(t, ms) && ms < MSecsPerDay;
            // A time is stored as a fraction of a day, so six hours become 0.25. The cast comes
            // before the division, which would otherwise truncate to zero.
            v = static_cast<double>(ms) / MSecsPerDay;
        } else {
            ok = ParseISODateTime(t, v);
        }
        if (!ok)
            return false;
        col.AppendReal(v);
        break;
    }
    case TColumnStorage::Boolean: {
        bool v = false;
        if (!ReadFlag(Trimmed(text), v))
            return false;
        col.AppendBool(v);
        break;
    }
    case TColumnStorage::Text:
        col.AppendUtf8(text, std::strlen(text));
        break;
    case TColumnStorage::Binary: {
        if (c.Base64) {
            const QByteArray in(text);
            // Without the abort option Qt skips invalid characters and would accept a damaged text
            // as different bytes.
            const auto decoded =
                QByteArray::fromBase64Encoding(in, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return false;
            col.AppendBytes(decoded.decoded.constData(),
                            static_cast<std::size_t>(decoded.decoded.size()));
            break;
        }
        const std::size_t n = std::strlen(text);
        // Two digits make one byte, so an odd length cannot be a value. An empty text passes and
        // gives zero bytes.
        if (n % 2 != 0)
            return false;
        std::string bytes(n / 2, '\0');
        for (std::size_t i = 0; i < n; i += 2) {
            int hi = 0, lo = 0;
            if (!HexValue(text[i], hi) || !HexValue(text[i + 1], lo))
                return false;
            // The first digit of a pair is the high half: "1f" gives 1 * 16 + 15 = 31.
            bytes[i / 2] = static_cast<char>(hi * 16 + lo);
        }
        col.AppendBytes(bytes.data(), bytes.size());
        break;
    }
    }
    return true;
}

const char* ValueTypeName(DataTypeEnum type) {
    // Currency is stored as a scaled integer, so it must be tested before the storage switch,
    // which would call it "integer".
    if (type == adCurrency)
        return "number";
    switch (StorageOfType(type)) {
    case TColumnStorage::Integer:
        return "integer";
    case TColumnStorage::Float:
        return "number";
    case TColumnStorage::Date:
        return type == adDBDate ? "date" : (type == adDBTime ? "time" : "date and time");
    case TColumnStorage::Boolean:
        return "Boolean";
    case TColumnStorage::Text:
        return "text";
    case TColumnStorage::Binary:
        return "hexadecimal binary";
    }
    return "value";
}

} // namespace AdoXml
