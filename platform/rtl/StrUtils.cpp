/*
 * Converts between text and numbers or booleans, and compares, trims and changes the case of
 * texts. Each parser has a Try form that does the work, reports failure by its result and leaves
 * the output untouched then; the raising and the defaulting forms are built on it. Integers pass
 * through the 64-bit parser, and booleans fall back on the floating-point one. Floating-point
 * output tries a fast layout of the shortest digits first and turns to Qt's formatting for what
 * that declines.
 */
#include "StrUtils.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "SysUtils.h"

namespace {

// Control characters and NUL count as blanks; a no-break space (U+00A0) does not.
bool IsBlank(QChar c) {
    return c.unicode() <= 0x20;
}

QChar AsciiUpper(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}

QChar AsciiLower(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c;
}

} // namespace

QString UpperCase(const QString& S) {
    QString r = S;
    for (QChar& c : r)
        c = AsciiUpper(c);
    return r;
}

QString LowerCase(const QString& S) {
    QString r = S;
    for (QChar& c : r)
        c = AsciiLower(c);
    return r;
}

// Unlike UpperCase this covers all of Unicode, and the result may be longer than the input: "ß"
// becomes "SS".
QString AnsiUpperCase(const QString& S) {
    return S.toUpper();
}

QString AnsiLowerCase(const QString& S) {
    return S.toLower();
}

// Compares code units after raising ASCII letters to capitals, so "_" (0x5F) sorts after every
// letter. When one text is the beginning of the other, the shorter comes first.
int CompareText(const QString& S1, const QString& S2) {
    const qsizetype n = std::min(S1.size(), S2.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = AsciiUpper(S1[i]).unicode();
        const char16_t b = AsciiUpper(S2[i]).unicode();
        if (a != b)
            return a < b ? -1 : 1;
    }
    return S1.size() == S2.size() ? 0 : (S1.size() < S2.size() ? -1 : 1);
}

bool SameText(const QString& S1, const QString& S2) {
    // Texts of different length can't be equal here, so the size check spares the comparison.
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

int AnsiCompareText(const QString& S1, const QString& S2) {
    return QString::compare(S1, S2, Qt::CaseInsensitive);
}

// Every code unit as QString::compare with Qt::CaseInsensitive sees it: each code point case
// folded, a folded supplementary character standing as its low surrogate
// after the unchanged high one.
QString AnsiCaseFolded(const QString& S) {
    // Texts without capitals (digits, most keys) come back shared, unchanged.
    qsizetype first = 0;
    const char16_t* units = reinterpret_cast<const char16_t*>(S.constData());
    while (first < S.size() && units[first] < 0x80 &&
           !(units[first] >= u'A' && units[first] <= u'Z'))
        ++first;
    if (first == S.size())
        return S;
    // Folding goes unit by unit, so the result has the length of the input and positions in both
    // correspond.
    QString out(S.size(), Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(S.constData());
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    char16_t last = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t ch = in[i];
        if (ch < 0x80) {
            to[i] = ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 0x20) : ch;
        } else {
            char32_t ucs4 = ch;
            // A low surrogate is folded together with the high one before it. The high one was
            // already written unchanged in the previous round, since alone it has no folding.
            if (QChar::isLowSurrogate(ch) && QChar::isHighSurrogate(last))
                ucs4 = QChar::surrogateToUcs4(last, ch);
            const char32_t folded = QChar::toCaseFolded(ucs4);
            to[i] = folded > 0xFFFF ? QChar::lowSurrogate(folded) : static_cast<char16_t>(folded);
        }
        // Keeps the unit as read, not as folded, for recognising a pair in the next round.
        last = ch;
    }
    return out;
}

bool AnsiSameText(const QString& S1, const QString& S2) {
    return AnsiCompareText(S1, S2) == 0;
}

QString TrimLeft(const QString& S) {
    qsizetype i = 0;
    while (i < S.size() && IsBlank(S[i]))
        ++i;
    return S.mid(i);
}

QString TrimRight(const QString& S) {
    qsizetype n = S.size();
    while (n > 0 && IsBlank(S[n - 1]))
        --n;
    return S.left(n);
}

QString Trim(const QString& S) {
    return TrimLeft(TrimRight(S));
}

QString IntToStr(int Value) {
    return QString::number(Value);
}

QString IntToStr(qint64 Value) {
    return QString::number(Value);
}

// Accepts an optional sign, then "$" or "0x" for hexadecimal, then digits: "-$1F" is -31, while
// "$-1F" and a lone "$" fail.
bool TryStrToInt64(const QString& S, qint64& Value) {
    QString t = Trim(S);
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    for (QChar c : t) // no second sign, no blanks inside
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c))) ||
            c.unicode() > 0x7F)
            return false;
    bool ok = false;
    const quint64 magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return false;
    // The negative range reaches one further: 9223372036854775808 is accepted only with a minus
    // sign.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    if (magnitude > limit)
        return false;
    // Negated as an unsigned number, where wrapping is defined; negating the lowest value as a
    // signed one would overflow.
    Value = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    return true;
}

// The range check is on the signed 64-bit value, so "$FFFFFFFF" is 4294967295 and fails rather
// than becoming -1.
bool TryStrToInt(const QString& S, int& Value) {
    qint64 v = 0;
    if (!TryStrToInt64(S, v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    Value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& S) {
    int v = 0;
    if (!TryStrToInt(S, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(S));
    return v;
}

qint64 StrToInt64(const QString& S) {
    qint64 v = 0;
    if (!TryStrToInt64(S, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(S));
    return v;
}

int StrToIntDef(const QString& S, int Default) {
    int v = 0;
    return TryStrToInt(S, v) ? v : Default;
}

qint64 StrToInt64Def(const QString& S, qint64 Default) {
    qint64 v = 0;
    return TryStrToInt64(S, v) ? v : Default;
}

namespace {

// FloatToStr of a finite non-zero value through Qt's 15-digit general
// format.
QString GeneralText(double Value) {
    QString text = QString::number(Value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    // Qt writes "1e+20" and "1e-05"; the class library writes "1E20", "1E-5".
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
    if (exponent.startsWith(u'-') || exponent.startsWith(u'+'))
        exponent.remove(0, 1);
    // Stops at the last digit, so an exponent never becomes empty.
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) +
           exponent;
}

} // namespace

// Returns the number of characters written, without a terminating NUL, or -1 when the caller must
// use GeneralText. `out` needs room for 48 characters.
int FloatToChars(double Value, char* out) {
    const auto copy = [out](const char* text) {
        const auto n = static_cast<int>(std::strlen(text));
        std::memcpy(out, text, static_cast<std::size_t>(n));
        return n;
    };
    if (std::isnan(Value))
        return copy("NAN");
    if (std::isinf(Value))
        return copy(Value > 0 ? "INF" : "-INF");
    // Negative zero compares equal to 0 too, so it loses its sign.
    if (Value == 0)
        return copy("0");
    // The shortest text that reads back as a normal Value, when it has at
    // most 15 digits, is Value rounded to 15 digits: the general format's
    // digits, laid out here. Longer ones (and subnormal values, whose
    // shortest text has fewer digits than their 15-digit rounding) take
    // Qt's way, which rounds an exact tie away from zero.
    char sci[32];
    const char* const end =
        std::to_chars(sci, sci + sizeof sci, Value, std::chars_format::scientific).ptr;
    const char* p = sci;
    char digits[24];
    int count = 0;
    if (*p == '-')
        ++p;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    // 0.1 + 0.2 needs 17 digits (0.30000000000000004) and is declined here; GeneralText then gives
    // "0.3".
    if (count > 15 || std::fabs(Value) < std::numeric_limits<double>::min())
        return -1;
    ++p; // 'e'
    const bool negativeExponent = *p == '-';
    int exponent = 0;
    // The scientific format always writes a sign after the "e", so the first step skips it: "e-05"
    // gives 5, negated below.
    for (++p; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
        exponent = -exponent;

    int n = 0;
    if (Value < 0)
        out[n++] = '-';
    // 1E14 is still written out as "100000000000000"; 1E15 has exponent 15 and becomes "1E15".
    if (exponent < -4 || exponent >= 15) { // "1.5E-5", "1E20"
        out[n++] = digits[0];
        if (count > 1) {
            out[n++] = '.';
            for (int i = 1; i < count; ++i)
                out[n++] = digits[i];
        }
        out[n++] = 'E';
        if (exponent < 0)
            out[n++] = '-';
        n = static_cast<int>(
            std::to_chars(out + n, out + 48, exponent < 0 ? -exponent : exponent).ptr - out);
    } else if (exponent >= 0) {
        // The integer part takes exponent + 1 digits, padded with zeros when there are fewer: 1500
        // has digits "15" and exponent 3, giving "1500". For 1234.5 the digit left over follows
        // the point.
        for (int i = 0; i <= exponent; ++i)
            out[n++] = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            out[n++] = '.';
            for (int i = exponent + 1; i < count; ++i)
                out[n++] = digits[i];
        }
    } else {
        out[n++] = '0';
        out[n++] = '.';
        // 0.00015 has digits "15" and exponent -4, so three zeros come between the point and the
        // digits.
        for (int i = 0; i < -exponent - 1; ++i)
            out[n++] = '0';
        for (int i = 0; i < count; ++i)
            out[n++] = digits[i];
    }
    return n;
}

QString FloatToStr(double Value) {
    char out[48];
    const int n = FloatToChars(Value, out);
    return n >= 0 ? QString::fromLatin1(out, n) : GeneralText(Value);
}

bool TryStrToFloat(const QString& S, double& Value) {
    const QString t = Trim(S);
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

double StrToFloat(const QString& S) {
    double v = 0;
    if (!TryStrToFloat(S, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(S));
    return v;
}

double StrToFloatDef(const QString& S, double Default) {
    double v = 0;
    return TryStrToFloat(S, v) ? v : Default;
}

QString BoolToStr(bool B, bool UseBoolStrs) {
    if (UseBoolStrs)
        return B ? QStringLiteral("True") : QStringLiteral("False");
    return B ? QStringLiteral("-1") : QStringLiteral("0");
}

// Takes the words in any ASCII case, otherwise any number, where all but zero is true. Both forms
// BoolToStr writes therefore read back, and "0.5" is true. Blank text fails.
bool TryStrToBool(const QString& S, bool& Value) {
    const QString t = Trim(S);
    if (SameText(t, QStringLiteral("true"))) {
        Value = true;
        return true;
    }
    if (SameText(t, QStringLiteral("false"))) {
        Value = false;
        return true;
    }
    double d = 0;
    if (!TryStrToFloat(t, d))
        return false;
    Value = d != 0;
    return true;
}

bool StrToBool(const QString& S) {
    bool v = false;
    if (!TryStrToBool(S, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(S));
    return v;
}

bool StrToBoolDef(const QString& S, bool Default) {
    bool v = false;
    return TryStrToBool(S, v) ? v : Default;
}
