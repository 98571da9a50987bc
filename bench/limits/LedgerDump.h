#pragma once
// The limit of `lwhost --dump` on a SQLite ledger: an independent writer of
// the identical bytes with the sqlite3 C API and std::to_chars. It reads the
// host's user, the account sets granted to it and their names (the
// dictionary "用户账套", shown "number_name"), runs the service's ledger
// query with the same bound parameters (the account sets, the user, the two
// dates) and writes, tab-separated, one line a row, UTF-8: the column
// titles, each row's shown texts (limits/LedgerTexts.h), then the footer's
// three lines (the row count, the 计提 and 回补 totals and the net of the
// amount, summed exactly in scaled integers).

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "LedgerTexts.h"

namespace lwlimits {

// `sum` with thousands separators and 2 to 8 decimals.
inline char* WriteSum(const TExactSum& sum, char* out) {
    const TExactSum n = sum.Normal();
    if (n.Whole < 0 || n.Fraction < 0)
        *out++ = '-';
    auto whole = static_cast<std::uint64_t>(n.Whole < 0 ? -n.Whole : n.Whole);
    auto fraction = static_cast<std::uint64_t>(n.Fraction < 0 ? -n.Fraction : n.Fraction);
    char digits[24];
    const int count = static_cast<int>(std::to_chars(digits, digits + 24, whole).ptr - digits);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            *out++ = ',';
        *out++ = digits[i];
    }
    char decimals[8];
    for (int i = 7; i >= 0; --i, fraction /= 10)
        decimals[i] = static_cast<char>('0' + fraction % 10);
    int shown = 8;
    while (shown > 2 && decimals[shown - 1] == '0')
        --shown;
    *out++ = '.';
    for (int i = 0; i < shown; ++i)
        *out++ = decimals[i];
    return out;
}

// Writes the dump of the ledger in `database` from `from` to `to`
// ("yyyy-mm-dd") into `out`; answers false with `error` set when SQLite
// fails.
inline bool WriteLedgerDump(const char* database, const char* from, const char* to, FILE* out,
                            std::string& error) {
    sqlite3* db = nullptr;
    const auto fail = [&](const char* what) {
        error = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database");
        sqlite3_close(db);
        return false;
    };
    if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail("open");
    const auto text = [](sqlite3_stmt* s, int c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
    };
    sqlite3_stmt* s = nullptr;
    std::string user;
    if (sqlite3_prepare_v2(db, "SELECT vc_value FROM lw_info WHERE vc_key = 'host_user'", -1, &s,
                           nullptr) != SQLITE_OK)
        return fail("prepare");
    if (sqlite3_step(s) == SQLITE_ROW)
        user = text(s, 0);
    sqlite3_finalize(s);
    // The granted account sets and the dictionary's names.
    std::vector<std::int64_t> books;
    if (sqlite3_prepare_v2(db,
                           "SELECT a.l_ztbh FROM lw_account_set a JOIN lw_user_grant g ON "
                           "g.l_ztbh = a.l_ztbh WHERE g.vc_user = ? ORDER BY a.l_order, a.l_ztbh",
                           -1, &s, nullptr) != SQLITE_OK)
        return fail("prepare");
    sqlite3_bind_text(s, 1, user.c_str(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW)
        books.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    TLedgerColumns names;
    if (sqlite3_prepare_v2(db,
                           "SELECT vc_code, vc_text FROM lw_dictionary WHERE vc_name = '用户账套' "
                           "ORDER BY l_order, vc_code",
                           -1, &s, nullptr) != SQLITE_OK)
        return fail("prepare");
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto code = static_cast<std::size_t>(std::stoll(text(s, 0)));
        if (names.BookNames.size() <= code)
            names.BookNames.resize(code + 1);
        names.BookNames[code] = text(s, 0) + '_' + text(s, 1);
    }
    sqlite3_finalize(s);

    std::string sql = "SELECT f.l_ztbh, f.d_rq, f.l_tzlb, f.en_jtqdwjz, f.en_jtjz, f.en_zcfe, "
                      "f.en_jtbl, f.en_je FROM lw_fxjjthbtz f JOIN lw_user_grant g ON g.l_ztbh = "
                      "f.l_ztbh WHERE f.l_ztbh IN (";
    for (std::size_t i = 0; i < books.size(); ++i)
        sql += i ? ", ?" : "?";
    sql += ") AND g.vc_user = ? AND f.d_rq >= ? AND f.d_rq <= ? ORDER BY f.l_ztbh, f.d_rq, "
           "f.l_tzlb";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        return fail("prepare");
    int p = 1;
    for (std::int64_t b : books)
        sqlite3_bind_int64(s, p++, b);
    sqlite3_bind_text(s, p++, user.c_str(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, p++, from, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, p++, to, -1, SQLITE_TRANSIENT);

    std::fputs("账套\t日期\t类型\t计提前单位净值\t计提基准\t信托份额\t计提比例(%)\t金额\n", out);
    const int fewest[] = {2, 2, 2, 2, 2}, most[] = {10, 4, 8, 10, 8};
    const std::string kinds[] = {"计提", "回补"};
    TExactSum sums[2];
    std::size_t rows = 0;
    std::vector<char> line(4096);
    int step = 0;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        char* at = line.data();
        const auto book = static_cast<std::size_t>(sqlite3_column_int64(s, 0));
        const std::string& name = book < names.BookNames.size() ? names.BookNames[book] : kinds[0];
        at += name.copy(at, name.size());
        *at++ = '\t';
        // The day "yyyy-mm-dd", read and written again.
        const auto* d = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const auto num = [d](int i, int n) {
            int v = 0;
            for (int k = i; k < i + n; ++k)
                v = v * 10 + (d[k] - '0');
            return v;
        };
        const double day =
            static_cast<double>(DaysFromCivil(num(0, 4), static_cast<unsigned>(num(5, 2)),
                                              static_cast<unsigned>(num(8, 2))) -
                                DaysFromCivil(1899, 12, 30));
        at = WriteDate(day, at);
        *at++ = '\t';
        const int kind = sqlite3_column_int(s, 2) == 2 ? 1 : 0;
        at += kinds[kind].copy(at, kinds[kind].size());
        for (int a = 0; a < 5; ++a) {
            *at++ = '\t';
            if (sqlite3_column_type(s, 3 + a) == SQLITE_NULL)
                continue;
            const double v = sqlite3_column_double(s, 3 + a);
            at = WriteAmount(v, fewest[a], most[a], at);
            if (a == 4)
                sums[kind].Add(std::llround(v * 1e8));
        }
        *at++ = '\n';
        std::fwrite(line.data(), 1, static_cast<std::size_t>(at - line.data()), out);
        ++rows;
    }
    sqlite3_finalize(s);
    if (step != SQLITE_DONE)
        return fail("step");
    sqlite3_close(db);

    std::string digits = std::to_string(rows), grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    const char* labels[] = {"计提合计", "回补合计", "净额"};
    const TExactSum totals[] = {sums[0], sums[1], sums[0] - sums[1]};
    for (int f = 0; f < 3; ++f) {
        char* at = line.data();
        if (f == 0) {
            const std::string count = "共 " + grouped + " 行";
            at += count.copy(at, count.size());
        }
        *at++ = '\t';
        *at++ = '\t';
        const std::string label = labels[f];
        at += label.copy(at, label.size());
        for (int c = 0; c < 5; ++c)
            *at++ = '\t';
        at = WriteSum(totals[f], at);
        *at++ = '\n';
        std::fwrite(line.data(), 1, static_cast<std::size_t>(at - line.data()), out);
    }
    return true;
}

} // namespace lwlimits
