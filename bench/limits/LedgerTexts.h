#pragma once
// The limit of the walks over the ledger's shown texts (every text of the
// grid, the find command): the texts of a ledger row written by hand from
// plain arrays into one UTF-8 buffer, with no string object per cell, and a
// find that tests every shown text (and a number's plain text) of each row
// for a UTF-8 needle.
//
// The texts: the account set's name by its number and the kind's name
// (tables given by the caller), the date as "yyyy-mm-dd", each amount with
// thousands separators and between its fewest and most decimals (its
// shortest round-trip decimal form rounded half up at the most, trailing
// zeros dropped down to the fewest).

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CivilDays.h"

namespace lwlimits {

// "yyyy-mm-dd" of a whole-day date counted in days from 1899-12-30.
inline char* WriteDate(double dateTime, char* out) {
    const TCivilDate c = CivilOfDateTime(dateTime);
    const auto y = static_cast<unsigned>(c.Year);
    const unsigned m = c.Month;
    const unsigned d = c.Day;
    const auto two = [](unsigned v, char* at) {
        at[0] = static_cast<char>('0' + v / 10);
        at[1] = static_cast<char>('0' + v % 10);
    };
    two(y / 100, out);
    two(y % 100, out + 2);
    out[4] = '-';
    two(m, out + 5);
    out[7] = '-';
    two(d, out + 8);
    return out + 10;
}

// `v` with thousands separators and `fewest` to `most` decimals.
inline char* WriteAmount(double v, int fewest, int most, char* out) {
    char digits[400];
    char* end =
        std::to_chars(digits, digits + sizeof digits, v < 0 ? -v : v, std::chars_format::fixed).ptr;
    char* point = digits;
    while (point < end && *point != '.')
        ++point;
    // The whole digits (with room for a carry) and the decimals, rounded.
    char whole[400];
    int wholeCount = 1;
    whole[0] = '0';
    for (const char* p = digits; p < point; ++p)
        whole[wholeCount++] = *p;
    char decimals[400];
    int decimalCount = 0;
    for (const char* p = point + (point < end ? 1 : 0); p < end; ++p)
        decimals[decimalCount++] = *p;
    if (decimalCount > most) {
        const bool up = point[1 + most] >= '5';
        decimalCount = most;
        if (up) {
            int i = decimalCount - 1;
            for (; i >= 0 && decimals[i] == '9'; --i)
                decimals[i] = '0';
            if (i >= 0) {
                ++decimals[i];
            } else {
                int w = wholeCount - 1;
                for (; whole[w] == '9'; --w)
                    whole[w] = '0';
                ++whole[w];
            }
        }
    }
    while (decimalCount > fewest && decimals[decimalCount - 1] == '0')
        --decimalCount;
    while (decimalCount < fewest)
        decimals[decimalCount++] = '0';
    const char* first = whole;
    int count = wholeCount;
    while (count > 1 && *first == '0') {
        ++first;
        --count;
    }
    bool zero = count == 1 && *first == '0';
    for (int i = 0; i < decimalCount && zero; ++i)
        zero = decimals[i] == '0';
    if (v < 0 && !zero)
        *out++ = '-';
    for (int i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            *out++ = ',';
        *out++ = first[i];
    }
    if (decimalCount > 0) {
        *out++ = '.';
        for (int i = 0; i < decimalCount; ++i)
            *out++ = decimals[i];
    }
    return out;
}

// An exact sum of amounts in units of 10^-8 (eight decimals), as whole
// units and a fraction apart, so that it holds any ledger's totals in 64-bit
// integers on every target (32-bit ones have no 128-bit integers).
struct TExactSum {
    static constexpr std::int64_t Unit = 100000000;
    std::int64_t Whole = 0, Fraction = 0; // Fraction within (-Unit, Unit)

    void Add(std::int64_t units) {
        Whole += units / Unit;
        Fraction += units % Unit;
        Whole += Fraction / Unit;
        Fraction %= Unit;
    }
    TExactSum operator-(const TExactSum& o) const {
        TExactSum d;
        d.Whole = Whole - o.Whole;
        d.Add(Fraction - o.Fraction);
        return d;
    }
    // The same sum with whole and fraction of one sign.
    TExactSum Normal() const {
        TExactSum n = *this;
        if (n.Whole > 0 && n.Fraction < 0) {
            --n.Whole;
            n.Fraction += Unit;
        } else if (n.Whole < 0 && n.Fraction > 0) {
            ++n.Whole;
            n.Fraction -= Unit;
        }
        return n;
    }
    double Value() const {
        const TExactSum n = Normal();
        return static_cast<double>(n.Whole) + static_cast<double>(n.Fraction) / Unit;
    }
};

// A ledger's rows as plain arrays: the account set's number, the date, the
// kind (1 or 2) and the amounts, each with its fewest and most decimals.
struct TLedgerColumns {
    std::size_t Rows = 0;
    const std::int64_t* Book = nullptr;
    const double* Date = nullptr;
    const std::int64_t* Kind = nullptr;
    std::vector<const double*> Amounts;
    std::vector<int> Fewest, Most;
    std::vector<std::string> BookNames; // by number, UTF-8
    std::string KindNames[2];           // UTF-8
};

// Writes the shown texts of row `r` into `out`, each ended by '\n';
// answers the end. With `plain`, each number's plain text follows its shown
// one (the find tests both). `out` holds at least 64 bytes a column more
// than the names' lengths.
inline char* WriteRow(const TLedgerColumns& c, std::size_t r, bool plain, char* out) {
    const std::string& book = c.BookNames[static_cast<std::size_t>(c.Book[r])];
    out += book.copy(out, book.size());
    *out++ = '\n';
    if (plain) {
        out = std::to_chars(out, out + 24, c.Book[r]).ptr;
        *out++ = '\n';
    }
    out = WriteDate(c.Date[r], out);
    *out++ = '\n';
    const std::string& kind = c.KindNames[c.Kind[r] == 2 ? 1 : 0];
    out += kind.copy(out, kind.size());
    *out++ = '\n';
    if (plain) {
        out = std::to_chars(out, out + 24, c.Kind[r]).ptr;
        *out++ = '\n';
    }
    for (std::size_t a = 0; a < c.Amounts.size(); ++a) {
        out = WriteAmount(c.Amounts[a][r], c.Fewest[a], c.Most[a], out);
        *out++ = '\n';
        if (plain) {
            out = std::to_chars(out, out + 400, c.Amounts[a][r]).ptr;
            *out++ = '\n';
        }
    }
    return out;
}

// The first row after `from` (wrapping past the last, `from` itself never
// tested) one of whose texts holds `needle`; `from` when none does.
inline std::size_t FindRow(const TLedgerColumns& c, std::string_view needle, std::size_t from) {
    std::vector<char> buffer(4096);
    for (std::size_t step = 1; step < c.Rows; ++step) {
        const std::size_t r = (from + step) % c.Rows;
        const char* end = WriteRow(c, r, true, buffer.data());
        const char* text = buffer.data();
        while (text < end) {
            const char* line = text;
            while (*text != '\n')
                ++text;
            if (std::string_view(line, static_cast<std::size_t>(text - line)).find(needle) !=
                std::string_view::npos)
                return r;
            ++text;
        }
    }
    return from;
}

} // namespace lwlimits
