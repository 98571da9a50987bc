/*
 * Writes ledger rows as tab-separated text and as an HTML table in one pass, then three footer
 * rows from sums kept on the way. Each row's date and amount are formatted once, into the text,
 * and copied from there into the HTML, so a row's text must be written first. The helpers append
 * to the string they are given and never clear it.
 */
#include "TableCopyLimit.h"

#include "CivilDays.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

void PutUtf8(std::string& out, const char16_t* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        // A surrogate pair is joined into one code point, and ++i consumes its second half: D83D
        // DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+8D26 goes out as E8 B4 A6.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// The same, with HTML's special characters escaped.
void PutHtml(std::string& out, const char16_t* s, std::size_t n) {
    // Start of the plain run not yet written. Runs are cut at the four special characters alone,
    // which are no surrogates, so a pair is never split between two PutUtf8 calls.
    std::size_t from = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char* entity = s[i] == u'<'   ? "&lt;"
                             : s[i] == u'>' ? "&gt;"
                             : s[i] == u'&' ? "&amp;"
                             : s[i] == u'"' ? "&quot;"
                                            : nullptr;
        if (!entity)
            continue;
        PutUtf8(out, s + from, i - from);
        out += entity;
        from = i + 1;
    }
    PutUtf8(out, s + from, n - from);
}

void PutDouble(std::string& out, double v) {
    char digits[32];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // with a decimal point whatever the locale; 32 characters are enough for that.
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// Digits of a non-negative whole number, thousands grouped with ",".
void PutGrouped(std::string& out, long long v) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    const auto n = static_cast<std::size_t>(end - digits);
    for (std::size_t d = 0; d < n; ++d) {
        // n - d digits are still to come, and a comma goes in when they form whole groups: 1234567
        // gets one at d = 1 and d = 4. The test d > 0 keeps 123456 from starting with a comma.
        if (d > 0 && (n - d) % 3 == 0)
            out += ',';
        out += digits[d];
    }
}

// An amount of whole cents: "#,##0.00".
void PutMoney(std::string& out, long long cents) {
    // The sign goes first because / and % of a negative number would give negative digits; it also
    // survives a whole part of 0: -5 becomes -0.05.
    if (cents < 0) {
        out += '-';
        cents = -cents;
    }
    PutGrouped(out, cents / 100);
    out += '.';
    out += static_cast<char>('0' + cents / 10 % 10);
    out += static_cast<char>('0' + cents % 10);
}

// "yyyy-mm-dd" of whole days since 1899-12-30.
void PutDate(std::string& out, double date) {
    const lwlimits::TCivilDate c = lwlimits::CivilOfDateTime(date);
    const auto y = static_cast<unsigned>(c.Year);
    const unsigned m = c.Month;
    const unsigned d = c.Day;
    // Exactly ten characters without a terminator, which needs a year of 0 to 9999. WriteCopyLimit
    // relies on this width when it copies the date.
    char s[10] = {static_cast<char>('0' + y / 1000),
                  static_cast<char>('0' + y / 100 % 10),
                  static_cast<char>('0' + y / 10 % 10),
                  static_cast<char>('0' + y % 10),
                  '-',
                  static_cast<char>('0' + m / 10),
                  static_cast<char>('0' + m % 10),
                  '-',
                  static_cast<char>('0' + d / 10),
                  static_cast<char>('0' + d % 10)};
    out.append(s, 10);
}

} // namespace

void WriteCopyLimit(const TCopyLimitInput& in, std::string& text, std::string& html) {
    // Room for the rows as they come out at most.
    text.clear();
    // Both strings are emptied, so their earlier content is lost; they must be two different
    // objects.
    html.clear();
    text.reserve(in.Rows * 72 + 4096);
    html.reserve(in.Rows * 200 + 4096);

    static const char kTitles[] = "账套\t日期\t类型\t金额\t备注\n";
    static const char kHtmlStart[] =
        "<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<style>.c1{mso-number-format:'yyyy-mm-dd'}.c3{mso-number-format:'#,##0.00'}"
        "</style></head><body><table border=\"1\">\n"
        "<tr><th>账套</th><th>日期</th><th>类型</th><th>金额</th><th>备注</th></tr>\n";
    // Indexed by the kind itself, as sums is, so a kind must lie in 0..2; the empty entry fills
    // the unused place 0.
    static const char* const kKinds[] = {"", "计提", "回补"};
    text += kTitles;
    html += kHtmlStart;

    std::string book;
    long long sums[3] = {0, 0, 0};
    for (std::size_t r = 0; r < in.Rows; ++r) {
        const std::u16string& name = in.BookNames[static_cast<std::size_t>(in.Book[r])];
        const auto kind = static_cast<std::size_t>(in.Kind[r]);
        // Rounded to whole cents before summing, so the footer totals equal the sum of the amounts
        // as shown.
        const long long cents = std::llround(in.Amount[r] * 100);
        sums[kind] += cents;
        const char16_t* note = in.NoteChars + in.NoteOffsets[r];
        // A note ends where the next one starts, so the last row reads the extra entry
        // NoteOffsets[Rows].
        const std::size_t noteSize = in.NoteOffsets[r + 1] - in.NoteOffsets[r];

        PutUtf8(text, name.data(), name.size());
        text += '\t';
        // Positions are kept instead of pointers, since an append may move the string's buffer.
        const std::size_t dateAt = text.size();
        PutDate(text, in.Date[r]);
        text += '\t';
        text += kKinds[kind];
        text += '\t';
        const std::size_t moneyAt = text.size();
        PutMoney(text, cents);
        const std::size_t moneyEnd = text.size();
        text += '\t';
        PutUtf8(text, note, noteSize);
        text += '\n';

        html += "<tr><td>";
        PutHtml(html, name.data(), name.size());
        html += "</td><td class=\"c1\" x:num=\"";
        // The cell carries the raw day number and the class c1 shows it as a date: 45292 stands
        // for 2024-01-01.
        PutDouble(html, in.Date[r]);
        html += "\">";
        // 10 is the fixed length PutDate writes.
        html.append(text, dateAt, 10);
        html += "</td><td>";
        html += kKinds[kind];
        html += "</td><td class=\"c3\" x:num=\"";
        PutDouble(html, in.Amount[r]);
        html += "\">";
        // The range ends before the tab, so the HTML shows the same grouped amount as the text.
        html.append(text, moneyAt, moneyEnd - moneyAt);
        html += "</td><td>";
        PutHtml(html, note, noteSize);
        html += "</td></tr>\n";
    }

    // The footer: the row count, then the accruals, the write-backs and the
    // net with their names.
    const char* const labels[] = {"计提合计", "回补合计", "净额"};
    // The net is kind 1 minus kind 2; sums[0] enters no total.
    const long long totals[] = {sums[1], sums[2], sums[1] - sums[2]};
    for (int f = 0; f < 3; ++f) {
        std::string count;
        if (f == 0) {
            count = "共 ";
            PutGrouped(count, static_cast<long long>(in.Rows));
            count += " 行";
        }
        std::string money;
        PutMoney(money, totals[f]);
        // The count stays empty in the second and third footer rows, but its tab is still written,
        // so all rows have five columns.
        text += count + "\t\t" + labels[f] + '\t' + money + "\t\n";
        html += "<tr>";
        if (f == 0) {
            // The format's own quotes are written as entities because they stand inside a quoted
            // attribute. The words around the count come from the format, so the value itself
            // stays a plain number.
            html +=
                "<td style=\"mso-number-format:'&quot;共 &quot;#,##0 &quot;行&quot;'\" x:num=\"";
            PutDouble(html, static_cast<double>(in.Rows));
            html += "\">" + count + "</td>";
        } else {
            html += "<td></td>";
        }
        html += "<td></td><td>";
        html += labels[f];
        html += "</td><td style=\"mso-number-format:'#,##0.00'\" x:num=\"";
        // Back from cents to the amount for the cell's value: 123456 is written as 1234.56, while
        // the shown text is 1,234.56.
        PutDouble(html, static_cast<double>(totals[f]) / 100);
        html += "\">" + money + "</td><td></td></tr>\n";
    }
    html += "</table></body></html>\n";
}
