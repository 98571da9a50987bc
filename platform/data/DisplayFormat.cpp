#include "DisplayFormat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "rtl/StrUtils.h"

// --- separators --------------------------------------------------------------

TNumberFormat TNumberFormat::FromLocale(const QLocale& locale) {
    TNumberFormat f;
    f.DecimalSeparator = locale.decimalPoint();
    f.ThousandSeparator = locale.groupSeparator();
    return f;
}

namespace {

// Holds the one shared setting. An empty optional means that the format has not been set or read
// from the locale yet, or that it was reset.
std::optional<TNumberFormat>& CurrentFormat() {
    static std::optional<TNumberFormat> format;
    return format;
}

} // namespace

// The system locale is read once and cached, so a later locale change shows only after
// ResetNumberFormat. The reference points into the shared setting: SetNumberFormat changes the
// value behind it and ResetNumberFormat destroys that value, so take a copy if it must outlast
// either call.
const TNumberFormat& NumberFormat() {
    auto& f = CurrentFormat();
    if (!f)
        f = TNumberFormat::FromLocale(QLocale::system());
    return *f;
}

void SetNumberFormat(const TNumberFormat& format) {
    CurrentFormat() = format;
}
void ResetNumberFormat() {
    CurrentFormat().reset();
}

QString FloatToDisplayText(double value) {
    QString text = FloatToStr(value);
    const QString& sep = NumberFormat().DecimalSeparator;
    if (sep != QLatin1String("."))
        text.replace(u'.', sep);
    return text;
}

// --- compiling -----------------------------------------------------------------

namespace {

using Section = TFloatFormat::Section;
using Item = TFloatFormat::Item;

// Makes one pass that builds the item list and counts placeholders, then derives the minimum digit
// counts, the size estimate and the Simple flag that Format relies on. The text must still contain
// its quotes, because they are resolved here.
Section CompileSection(const QString& text) {
    Section s;
    s.Empty = text.isEmpty();
    bool afterPoint = false;
    int intZeroAt = -1, decLastZero = -1;
    // Joins neighbouring literal pieces into one item, so " 'kg'" becomes the single literal "
    // kg". The simple shape below accepts just one literal on each side and depends on this.
    const auto literal = [&](const QString& t) {
        if (!s.Items.empty() && s.Items.back().Kind == Item::Literal)
            s.Items.back().Text += t;
        else
            s.Items.push_back(Item{Item::Literal, t});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            literal(text.mid(i + 1, stop - i - 1));
            // Leaves i on the closing quote, which the loop's ++i then skips. Without a closing
            // quote the literal runs to the end of the section.
            i = stop;
        } else if (c == u'0' || c == u'#') {
            Item item{Item::Digit, {}};
            item.Zero = c == u'0';
            if (afterPoint) {
                if (item.Zero)
                    decLastZero = s.DecPlaceholders;
                ++s.DecPlaceholders;
            } else {
                if (item.Zero && intZeroAt < 0)
                    intZeroAt = s.IntPlaceholders;
                ++s.IntPlaceholders;
            }
            s.Items.push_back(item);
        } else if (c == u'.') {
            if (!afterPoint) {
                afterPoint = true;
                s.Items.push_back(Item{Item::Point, {}});
            }
        } else if (c == u',') {
            s.Thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < text.size() &&
                   (text[i + 1] == u'+' || text[i + 1] == u'-') && !s.Scientific) {
            // Without a sign after it, or after an earlier exponent, the letter is literal text
            // instead. It is stored so that the output keeps its case.
            Item item{Item::Exponent, c};
            item.ExponentSign = text[i + 1] == u'+';
            i += 2;
            while (i < text.size() && text[i] == u'0') {
                ++item.ExponentDigits;
                ++i;
            }
            // The inner loop stops one past the last zero; stepping back keeps the outer ++i from
            // skipping that character.
            --i;
            s.Scientific = true;
            s.Items.push_back(item);
        } else {
            literal(QString(c));
        }
    }
    // The common shape: [literal] digits [. digits] [literal].
    {
        // Walks the items in the order of the simple shape; reaching the end proves that the mask
        // holds nothing else. Prefix and Suffix can also be filled for a mask that fails the test,
        // such as "0-0", so they count only when Simple is set.
        std::size_t i = 0;
        const auto& items = s.Items;
        if (i < items.size() && items[i].Kind == Item::Literal)
            s.Prefix = items[i++].Text;
        while (i < items.size() && items[i].Kind == Item::Digit)
            ++i;
        if (i < items.size() && items[i].Kind == Item::Point)
            ++i;
        while (i < items.size() && items[i].Kind == Item::Digit)
            ++i;
        if (i < items.size() && items[i].Kind == Item::Literal)
            s.Suffix = items[i++].Text;
        s.Simple = i == items.size() && !s.Scientific && s.IntPlaceholders > 0;
    }
    for (const Item& item : s.Items)
        if (item.Kind == Item::Literal)
            s.LiteralChars += static_cast<int>(item.Text.size());
        else if (item.Kind == Item::Exponent)
            s.LiteralChars += item.ExponentDigits + 8;
    // The leftmost 0 forces itself and the integer placeholders to its right: "#0##" has 4
    // placeholders with its first 0 at index 1, so at least 4 - 1 = 3 digits are shown.
    s.MinIntDigits = intZeroAt < 0 ? 0 : s.IntPlaceholders - intZeroAt;
    // The rightmost 0 forces the decimals up to it, so "0.#0" gives 1 + 1 = 2; with no 0 after the
    // point, -1 + 1 gives 0.
    s.MinDecDigits = decLastZero + 1;
    return s;
}

// |value| × 10^decimals rounded half away from zero to a whole number,
// straight from the scaled value, when that is exactly what rounding its
// shortest decimal form at `decimals` places gives: the scaled value stays
// below 10^15 and is far enough from a tie that the shortest form (within
// half a unit in the last place of the double) lies on the same side of it
// (2.675 is not, and takes the slow path). False otherwise.
inline bool RoundedScaled(double value, int decimals, std::uint64_t& n) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    if (decimals < 0 || decimals > 18 || !std::isfinite(value))
        return false;
    // The powers are exact. The product lies within half a unit in its last
    // place (1.11e-16 of it) of the exact product, and the shortest form,
    // within half a unit in the last place of the double (1.11e-16 of it),
    // scaled lies as close again: 2.22e-16 of it in all, four times inside
    // the tolerance. Below 10^15 the product's fraction is exact.
    const double scaled = std::fabs(value) * kPow10[decimals];
    if (!(scaled < 1e15))
        return false;
    const double tolerance = scaled * 1e-15 + 1e-300;
    const auto whole = static_cast<std::uint64_t>(scaled);
    const double frac = scaled - static_cast<double>(whole);
    if (std::fabs(frac - 0.5) <= tolerance)
        return false;
    n = whole + (frac > 0.5 ? 1 : 0);
    return true;
}

// The shortest decimal form of |value| that reads back as the same double
// (at most 17 digits): value = 0.D × 10^PointPos.
struct DecimalDigits {
    char D[24];
    int Count = 0;
    // Counts from the first digit and may be negative: 123.4 is "1234" with 3, and 0.05 is "5"
    // with -1.
    int PointPos = 0;
    bool Zero = true;

    explicit DecimalDigits(double value) {
        value = std::fabs(value);
        if (value == 0 || !std::isfinite(value)) {
            Count = 0;
            return;
        }
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
        Read(buf, r.ptr);
        while (Count > 1 && D[Count - 1] == '0')
            --Count;
        Zero = false;
    }

    DecimalDigits() = default;

    // The digits of |value| rounded to `decimals` places straight from the
    // scaled value, when RoundedScaled can give them.
    bool ReadRounded(double value, int decimals) {
        std::uint64_t n = 0;
        if (!RoundedScaled(value, decimals, n))
            return false;
        if (n == 0) {
            Count = 0;
            Zero = true;
            return true;
        }
        const auto r = std::to_chars(D, D + sizeof D, n);
        Count = static_cast<int>(r.ptr - D);
        PointPos = Count - decimals;
        while (Count > 0 && D[Count - 1] == '0')
            --Count;
        Zero = false;
        return true;
    }

    // Reads "d.ddde+XX".
    void Read(const char* p, const char* end) {
        // Drops the point and moves it in front of the first digit, hence the + 1 on the exponent:
        // "1.2345e+04" becomes "12345" with PointPos 5.
        Count = 0;
        for (; p < end && *p != 'e'; ++p) {
            if (*p == '.')
                continue;
            D[Count++] = *p;
        }
        ++p; // 'e'
        const bool negative = *p == '-';
        ++p; // sign
        int exp = 0;
        for (; p < end; ++p)
            exp = exp * 10 + (*p - '0');
        PointPos = (negative ? -exp : exp) + 1;
    }

    // Rounds half away from zero, keeping `keep` digits (from the first).
    void RoundTo(int keep) {
        if (Zero || keep >= Count)
            return;
        // The value is below a tenth of the last place kept, so it cannot round up.
        if (keep < 0) {
            Count = 0;
            Zero = true;
            return;
        }
        const bool up = D[keep] >= '5';
        Count = keep;
        if (up) {
            int i = keep - 1;
            while (i >= 0 && D[i] == '9') {
                D[i] = '0';
                --i;
            }
            if (i >= 0) {
                ++D[i];
            } else {
                // All kept digits were nines, or none were kept, so the carry becomes a new first
                // digit. 9.995 to two decimals keeps "999", turns into "1000" with PointPos 2 and
                // is stripped to "1", which reads as 10.
                std::memmove(D + 1, D, static_cast<std::size_t>(Count));
                D[0] = '1';
                ++Count;
                ++PointPos;
            }
        }
        while (Count > 0 && D[Count - 1] == '0')
            --Count;
        Zero = Count == 0;
    }

    // Positions outside the stored digits read as zero. This makes stripping trailing zeros
    // harmless and supplies the zeros after the point in 0.05, whose decimals start at index -1.
    char DigitAt(int i) const { return i >= 0 && i < Count ? D[i] : '0'; }
};

// Writes straight into a QString sized beforehand.
struct Writer {
    // Next position to write. Nothing checks the end of the buffer, so the size computed in Format
    // must cover every append.
    char16_t* P;
    void append(char16_t c) { *P++ = c; }
};

void Append(Writer& out, const QString& s) {
    std::memcpy(out.P, s.utf16(), static_cast<std::size_t>(s.size()) * sizeof(char16_t));
    out.P += s.size();
}

// `out` sized to `size` characters, its storage reused when it is not shared
// and large enough.
char16_t* SizeText(QString& out, qsizetype size) {
    if (out.isDetached() && out.capacity() >= size)
        out.resize(size);
    else
        out = QString(size, Qt::Uninitialized);
    return reinterpret_cast<char16_t*>(out.data());
}

// The eight decimal digits of v < 10^8, leading zeros included, two at a
// time from a table.
inline void WriteEightDigits(std::uint32_t v, char* out) {
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                     "25262728293031323334353637383940414243444546474849"
                                     "50515253545556575859606162636465666768697071727374"
                                     "75767778798081828384858687888990919293949596979899";
    const std::uint32_t high = v / 10000, low = v % 10000;
    std::memcpy(out, kPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, kPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, kPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, kPairs + 2 * (low % 100), 2);
}

// The number of decimal digits of n > 0.
int DigitCount(std::uint64_t n) {
    static constexpr std::uint64_t kPow10[] = {1ULL,
                                               10ULL,
                                               100ULL,
                                               1000ULL,
                                               10000ULL,
                                               100000ULL,
                                               1000000ULL,
                                               10000000ULL,
                                               100000000ULL,
                                               1000000000ULL,
                                               10000000000ULL,
                                               100000000000ULL,
                                               1000000000000ULL,
                                               10000000000000ULL,
                                               100000000000000ULL,
                                               1000000000000000ULL,
                                               10000000000000000ULL,
                                               100000000000000000ULL,
                                               1000000000000000000ULL,
                                               10000000000000000000ULL};
    // bit_width × log10(2) is the count less one, or the count itself.
    const int t = (std::bit_width(n) * 1233) >> 12;
    return t + 1 - (n < kPow10[t] ? 1 : 0);
}

// The most decimals plus shown integer digits WriteSimpleScaled takes.
constexpr int kSimpleDigits = 48;

// The text of a Simple section for a value that RoundedScaled turned into
// n > 0 units of its last decimal place (n <= 10^15): the same text the
// digit-by-digit writer gives, written from the sixteen digits of n at
// once. `minus` puts a "-" in front.
void WriteSimpleScaled(const Section& s, bool minus, std::uint64_t n,
                       const TNumberFormat& separators, QString& out) {
    const int decimals = s.DecPlaceholders;
    // The digits right-aligned in a row of zeros, which pad the integer
    // part to its fewest digits and the decimals to their places.
    char digits[kSimpleDigits + 16];
    std::memset(digits, '0', sizeof digits);
    char* const end = digits + sizeof digits;
    WriteEightDigits(static_cast<std::uint32_t>(n / 100000000), end - 16);
    WriteEightDigits(static_cast<std::uint32_t>(n % 100000000), end - 8);
    const int shownInt = std::max(std::max(DigitCount(n) - decimals, 0), s.MinIntDigits);
    const char* const intDigits = end - decimals - shownInt;
    const char* const decDigits = end - decimals;
    int decShown = decimals;
    while (decShown > s.MinDecDigits && decDigits[decShown - 1] == '0')
        --decShown;

    const QString& thousand = separators.ThousandSeparator;
    const QString& point = separators.DecimalSeparator;
    const int groups = s.Thousands && shownInt > 0 ? (shownInt - 1) / 3 : 0;
    const qsizetype size = (minus ? 1 : 0) + s.Prefix.size() + shownInt + groups * thousand.size() +
                           (decShown > 0 ? point.size() + decShown : 0) + s.Suffix.size();
    Writer w{SizeText(out, size)};
    if (minus)
        w.append(u'-');
    if (!s.Prefix.isEmpty())
        Append(w, s.Prefix);
    // The first group holds one to three digits, then a separator before
    // each further three.
    int left = groups > 0 ? (shownInt - 1) % 3 + 1 : shownInt;
    for (int i = 0; i < shownInt; ++i) {
        if (left == 0) {
            if (thousand.size() == 1)
                w.append(thousand.front().unicode());
            else
                Append(w, thousand);
            left = 3;
        }
        w.append(static_cast<char16_t>(intDigits[i]));
        --left;
    }
    if (decShown > 0) {
        if (point.size() == 1)
            w.append(point.front().unicode());
        else
            Append(w, point);
        for (int i = 0; i < decShown; ++i)
            w.append(static_cast<char16_t>(decDigits[i]));
    }
    if (!s.Suffix.isEmpty())
        Append(w, s.Suffix);
}

} // namespace

// Quote characters stay in the sections for CompileSection to resolve; here they only keep a
// quoted semicolon from splitting. A null quote means the scan is outside quotes.
QStringList SplitMaskSections(const QString& mask) {
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    while (sections.size() > 3)
        sections.removeLast();
    return sections;
}

TFloatFormat::TFloatFormat(const QString& mask) : FMask(mask) {
    // No sections at all is how Format recognises the general format; splitting an empty mask
    // would yield one empty section instead.
    if (mask.isEmpty())
        return;
    for (const QString& section : SplitMaskSections(mask))
        FSections.push_back(CompileSection(section));
}

QString TFloatFormat::FormatFloat(const QString& mask, double value) {
    return TFloatFormat(mask).Format(value);
}

QString TFloatFormat::Format(double value, const TNumberFormat& separators) const {
    QString text;
    Format(value, separators, text);
    return text;
}

void TFloatFormat::Format(double value, const TNumberFormat& separators, QString& out) const {
    if (FSections.empty()) {
        out = FloatToStr(value);
        if (separators.DecimalSeparator != QLatin1String("."))
            out.replace(u'.', separators.DecimalSeparator);
        return;
    }
    if (std::isnan(value)) {
        out = QStringLiteral("NAN");
        return;
    }
    if (std::isinf(value)) {
        out = value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
        return;
    }

    // Round with the first section to learn whether the value is zero.
    const Section* section = &FSections[0];
    const bool negative = value < 0;
    bool minus = false;
    if (negative && FSections.size() >= 2 && !FSections[1].Empty) {
        section = &FSections[1];
    } else if (negative) {
        minus = true;
    }
    // The common case: a Simple section and a value RoundedScaled rounds to
    // a nonzero whole number of units.
    if (section->Simple && section->DecPlaceholders + section->MinIntDigits <= kSimpleDigits) {
        std::uint64_t scaled = 0;
        if (RoundedScaled(value, section->DecPlaceholders, scaled) && scaled != 0) {
            WriteSimpleScaled(*section, minus, scaled, separators, out);
            return;
        }
    }
    DecimalDigits digits;
    if (section->Scientific || !digits.ReadRounded(value, section->DecPlaceholders)) {
        digits = DecimalDigits(value);
        if (section->Scientific)
            digits.RoundTo(std::max(1, section->IntPlaceholders + section->DecPlaceholders));
        else
            digits.RoundTo(digits.PointPos + section->DecPlaceholders);
    }
    if (digits.Zero) {
        minus = false;
        if (FSections.size() >= 3 && !FSections[2].Empty)
            section = &FSections[2];
        else if (negative)
            section = &FSections[0];
        digits = DecimalDigits(0.0);
    }
    const Section& s = *section;

    // The integer digits to show and the exponent.
    int exponent = 0;
    int intCount = 0; // number of integer digits (before padding)
    int intStart = 0; // index in digits.D of the first integer digit
    if (s.Scientific) {
        const int ip = std::max(1, s.IntPlaceholders);
        exponent = digits.Zero ? 0 : digits.PointPos - ip;
        intCount = digits.Zero ? 0 : ip;
        intStart = 0;
    } else {
        intCount = std::max(0, digits.PointPos);
        intStart = 0;
    }
    const int decStart = s.Scientific ? intCount : digits.PointPos; // D index of 1st decimal
    const int shownInt = std::max(intCount, s.MinIntDigits);
    // Digit of integer position p (0 = units), padded with zeros.
    const auto intDigit = [&](int p) -> char16_t {
        const int idx = intStart + intCount - 1 - p;
        return p < intCount ? static_cast<char16_t>(digits.DigitAt(idx)) : u'0';
    };
    const bool thousands = s.Thousands && !s.Scientific;
    const qsizetype bound = s.LiteralChars + 1 +
                            shownInt * (1 + (thousands ? separators.ThousandSeparator.size() : 0)) +
                            separators.DecimalSeparator.size() + s.DecPlaceholders + 16;
    // A reused string keeps its storage; a new one is allocated at its size.
    if (out.isDetached() && out.capacity() >= bound)
        out.resize(bound);
    else
        out = QString(bound, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    Writer w{begin};
    if (minus)
        w.append(u'-');
    const auto emitInt = [&](int p) {
        w.append(intDigit(p));
        if (thousands && p > 0 && p % 3 == 0)
            Append(w, separators.ThousandSeparator);
    };

    // How many decimals are shown: trailing zeros dropped down to the minimum.
    int decShown = s.DecPlaceholders;
    while (decShown > s.MinDecDigits && digits.DigitAt(decStart + decShown - 1) == '0')
        --decShown;

    if (s.Simple) {
        // Literal prefix, integer digits, decimals, literal suffix.
        if (!s.Prefix.isEmpty())
            Append(w, s.Prefix);
        const QString& ts = separators.ThousandSeparator;
        const bool oneCharSep = ts.size() == 1;
        const char16_t sep = oneCharSep ? ts.front().unicode() : u',';
        for (int p = shownInt - 1; p >= 0; --p) {
            w.append(intDigit(p));
            if (thousands && p > 0 && p % 3 == 0) {
                if (oneCharSep)
                    w.append(sep);
                else
                    Append(w, ts);
            }
        }
        if (decShown > 0) {
            Append(w, separators.DecimalSeparator);
            for (int i = 0; i < decShown; ++i)
                w.append(static_cast<char16_t>(digits.DigitAt(decStart + i)));
        }
        if (!s.Suffix.isEmpty())
            Append(w, s.Suffix);
        out.truncate(w.P - begin);
        return;
    }

    int intPh = 0; // integer placeholders seen
    int decPh = 0; // decimal placeholders seen
    bool intDone = false;
    bool pointSeen = false;
    const auto flushInt = [&]() {
        // Integer digits beyond the placeholders go in front of the first one.
        if (intDone)
            return;
        intDone = true;
        for (int p = shownInt - 1; p >= s.IntPlaceholders; --p)
            emitInt(p);
    };
    for (const Item& item : s.Items) {
        switch (item.Kind) {
        case Item::Literal:
            Append(w, item.Text);
            break;
        case Item::Digit:
            if (!pointSeen) {
                flushInt();
                const int p = s.IntPlaceholders - 1 - intPh; // its integer position
                ++intPh;
                if (p < shownInt)
                    emitInt(p);
            } else {
                if (decPh < decShown)
                    w.append(static_cast<char16_t>(digits.DigitAt(decStart + decPh)));
                ++decPh;
            }
            break;
        case Item::Point:
            flushInt();
            pointSeen = true;
            if (decShown > 0)
                Append(w, separators.DecimalSeparator);
            break;
        case Item::Exponent: {
            flushInt();
            w.append(item.Text.front().unicode());
            if (exponent < 0)
                w.append(u'-');
            else if (item.ExponentSign)
                w.append(u'+');
            char buf[16];
            const auto r = std::to_chars(buf, buf + sizeof buf, std::abs(exponent));
            for (int pad = static_cast<int>(r.ptr - buf); pad < item.ExponentDigits; ++pad)
                w.append(u'0');
            for (const char* q = buf; q < r.ptr; ++q)
                w.append(static_cast<char16_t>(*q));
            break;
        }
        }
    }
    out.truncate(w.P - begin);
}
