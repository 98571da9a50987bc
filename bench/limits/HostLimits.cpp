/*
 * Reads reserve rows directly through the SQLite and libpq C interfaces into parallel column
 * arrays, and writes such arrays out as rowset XML. Both readers run one ordered SELECT per group
 * of account sets inside a single transaction, so the rows are ordered overall only if query.Books
 * is ascending. They append to the arrays, so a caller reusing them clears them first, and rows
 * read before a failure stay there. With a null rows pointer the values are only summed into
 * *touched, which must then be valid.
 */
#include "HostLimits.h"

#include <charconv>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace lwlimits {

namespace {

// The service's groups of account sets per statement.
constexpr std::size_t kGroup = 500;

// The readers address columns by position: 0 account set, 1 date, 2 kind, 3 to 7 the amounts, in
// the order of kAmounts in WriteRows. The closing space separates the WHERE that follows. The
// inner join drops account sets without a grant.
const char* const kColumns =
    "SELECT f.l_ztbh, f.d_rq, f.l_tzlb, f.en_jtqdwjz, f.en_jtjz, f.en_zcfe, f.en_jtbl, f.en_je "
    "FROM lw_fxjjthbtz f JOIN lw_user_grant g ON g.l_ztbh = f.l_ztbh ";
const char* const kOrder = " ORDER BY f.l_ztbh, f.d_rq, f.l_tzlb";

// Checks nothing: the text must hold at least count decimal digits. "2024" builds up as 2, 20,
// 202, 2024.
int Digits(const char* text, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Expects year-month-day with leading zeros, since the offsets are fixed: "2024-03-15" gives 2024,
// 3 and 15.
void AddDay(TBareRows& rows, const char* text) {
    rows.Years.push_back(Digits(text, 4));
    rows.Months.push_back(Digits(text + 5, 2));
    rows.Days.push_back(Digits(text + 8, 2));
}

} // namespace

// Empties all columns together, because index r must mean the same row in each of them.
void TBareRows::Clear() {
    for (auto* v : {&Books, &Kinds})
        v->clear();
    for (auto* v : {&Years, &Months, &Days})
        v->clear();
    for (int i = 0; i < 5; ++i)
        Amounts[i].clear(), Nulls[i].clear();
}

bool ReadSqliteRows(const std::string& file, const TBareQuery& query, TBareRows* rows,
                    std::string& error, double* touched) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; it carries the message and
        // still has to be closed. A null handle means it could not be allocated.
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return false;
    }
    // One transaction around all groups lets every SELECT see the same state of the database.
    // Without account sets the loop is skipped and the result is success with no rows.
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (std::size_t first = 0; ok && first < query.Books.size(); first += kGroup) {
        // The last group may be smaller: 1,200 account sets are read as 500, 500 and 200. The
        // number of placeholders follows count, so the statement is prepared anew for each group.
        const std::size_t count = std::min(kGroup, query.Books.size() - first);
        std::string sql = kColumns;
        sql += "WHERE f.l_ztbh IN (";
        for (std::size_t i = 0; i < count; ++i)
            sql += i ? ", ?" : "?";
        sql += ") AND g.vc_user = ? AND f.d_rq >= ? AND f.d_rq <= ?";
        sql += kOrder;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ok = false;
            break;
        }
        // Parameters are numbered from 1 in the order of the question marks: the account sets,
        // then user, from and to.
        int p = 0;
        for (std::size_t i = 0; i < count; ++i)
            sqlite3_bind_int64(st, ++p, query.Books[first + i]);
        // SQLITE_STATIC means SQLite keeps the pointers without copying, so the query's strings
        // must stay unchanged until the statement is finalized.
        for (const std::string* text : {&query.User, &query.From, &query.To})
            sqlite3_bind_text(st, ++p, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        int code = SQLITE_ROW;
        while ((code = sqlite3_step(st)) == SQLITE_ROW) {
            if (!rows) {
                // Uses every column so that each value is really fetched. Index 9 is the last
                // character of a ten-character date, and a NULL amount reads as 0.0.
                double sum =
                    static_cast<double>(sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 2)) +
                    sqlite3_column_text(st, 1)[9];
                for (int c = 3; c < 8; ++c)
                    sum += sqlite3_column_double(st, c);
                *touched += sum;
                continue;
            }
            rows->Books.push_back(sqlite3_column_int64(st, 0));
            AddDay(*rows, reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            rows->Kinds.push_back(sqlite3_column_int64(st, 2));
            for (int c = 0; c < 5; ++c) {
                // A NULL takes a 0.0 in Amounts and a 1 in Nulls, which keeps the columns aligned
                // and NULL distinct from a real zero.
                const bool null = sqlite3_column_type(st, 3 + c) == SQLITE_NULL;
                rows->Nulls[c].push_back(null ? 1 : 0);
                rows->Amounts[c].push_back(null ? 0.0 : sqlite3_column_double(st, 3 + c));
            }
        }
        // The loop also ends on an error; only SQLITE_DONE means that the group was read
        // completely.
        ok = code == SQLITE_DONE;
        sqlite3_finalize(st);
    }
    if (!ok)
        error = sqlite3_errmsg(db);
    // Runs after the message has been copied, since another call on the handle would replace it.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

bool ReadPostgresRows(const std::vector<std::pair<std::string, std::string>>& parameters,
                      const TBareQuery& query, TBareRows* rows, std::string& error,
                      double* touched) {
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : parameters) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    // libpq finds the end of both arrays by a null pointer. The other entries point into
    // parameters, which outlives the call.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    // The message belongs to the connection, so it is copied into error before PQfinish frees it.
    const auto fail = [&](const char* text) {
        error = text;
        PQfinish(conn);
        return false;
    };
    if (PQstatus(conn) != CONNECTION_OK)
        return fail(PQerrorMessage(conn));
    // REPEATABLE READ keeps one snapshot for all groups; at READ COMMITTED each SELECT would see
    // its own.
    PGresult* begin = PQexec(conn, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const bool begun = PQresultStatus(begin) == PGRES_COMMAND_OK;
    PQclear(begin);
    if (!begun)
        return fail(PQerrorMessage(conn));
    const std::string sql = std::string(kColumns) +
                            "WHERE f.l_ztbh = ANY($1::integer[]) AND g.vc_user = $2 AND "
                            "f.d_rq >= $3::date AND f.d_rq <= $4::date" +
                            kOrder;
    for (std::size_t first = 0; first < query.Books.size(); first += kGroup) {
        const std::size_t count = std::min(kGroup, query.Books.size() - first);
        // The whole group travels as one array parameter, for example "{7,12}", so the SQL text is
        // the same for any group size.
        std::string list = "{";
        for (std::size_t i = 0; i < count; ++i)
            list += (i ? "," : "") + std::to_string(query.Books[first + i]);
        list += '}';
        const char* params[] = {list.c_str(), query.User.c_str(), query.From.c_str(),
                                query.To.c_str()};
        // Single-row mode has to be switched on right after sending and before the first result is
        // fetched; otherwise libpq would collect the whole result in memory.
        if (!PQsendQueryParams(conn, sql.c_str(), 4, nullptr, params, nullptr, nullptr, 0) ||
            !PQsetSingleRowMode(conn))
            return fail(PQerrorMessage(conn));
        bool failed = false;
        // Results must be fetched until null before the connection accepts another query. After an
        // error the loop therefore goes on, and the failure is returned only afterwards.
        while (PGresult* r = PQgetResult(conn)) {
            if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                // Values arrive as text. from_chars leaves out untouched when it can't parse, so
                // callers set it to 0 first.
                const auto number = [&](int c, auto& out) {
                    const char* text = PQgetvalue(r, 0, c);
                    std::from_chars(text, text + PQgetlength(r, 0, c), out);
                };
                std::int64_t whole = 0;
                std::int64_t kind = 0;
                number(0, whole);
                number(2, kind);
                if (!rows) {
                    double sum = static_cast<double>(whole + kind) + PQgetvalue(r, 0, 1)[9];
                    for (int c = 3; c < 8; ++c) {
                        double amount = 0;
                        if (!PQgetisnull(r, 0, c))
                            number(c, amount);
                        sum += amount;
                    }
                    *touched += sum;
                    PQclear(r);
                    continue;
                }
                rows->Books.push_back(whole);
                AddDay(*rows, PQgetvalue(r, 0, 1));
                rows->Kinds.push_back(kind);
                for (int c = 0; c < 5; ++c) {
                    const bool null = PQgetisnull(r, 0, 3 + c);
                    double amount = 0;
                    if (!null)
                        number(3 + c, amount);
                    rows->Nulls[c].push_back(null ? 1 : 0);
                    rows->Amounts[c].push_back(amount);
                }
            } else if (PQresultStatus(r) != PGRES_TUPLES_OK && !failed) {
                failed = true;
                error = PQresultErrorMessage(r);
            }
            PQclear(r);
        }
        if (failed) {
            PQfinish(conn);
            return false;
        }
    }
    PQclear(PQexec(conn, "COMMIT"));
    PQfinish(conn);
    return true;
}

// Copies head unchanged and adds the data section and the closing tag, so head must already have
// opened the xml element. All arrays must be as long as Books.
std::string WriteRows(const TBareRows& rows, std::string_view head) {
    static const char* const kAmounts[] = {"en_jtqdwjz", "en_jtjz", "en_zcfe", "en_jtbl", "en_je"};
    std::string out;
    const std::size_t count = rows.Books.size();
    out.reserve(head.size() + count * 256 + 64);
    out.append(head);
    if (count == 0) {
        out += "<rs:data />\n</xml>\n";
        return out;
    }
    out += "<rs:data>\n";
    char buf[64];
    const auto number = [&](auto value) {
        // to_chars writes the shortest text that reads back as the same value, independent of the
        // locale and without a terminating zero; its ptr marks the end.
        out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    };
    // Valid for 0 to 99 only: 7 becomes "07". A year is written as two halves, 2024 as 20 and 24.
    const auto two = [&](int v) {
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
    };
    for (std::size_t r = 0; r < count; ++r) {
        out += "\t\t<z:row l_ztbh='";
        number(rows.Books[r]);
        out += "' d_rq='";
        two(rows.Years[r] / 100);
        two(rows.Years[r] % 100);
        out += '-';
        two(rows.Months[r]);
        out += '-';
        two(rows.Days[r]);
        out += "T00:00:00' l_tzlb='";
        number(rows.Kinds[r]);
        out += '\'';
        for (int c = 0; c < 5; ++c) {
            // A NULL amount has its attribute left out, while a real zero is written as '0'.
            if (rows.Nulls[c][r])
                continue;
            out += ' ';
            out += kAmounts[c];
            out += "='";
            number(rows.Amounts[c][r]);
            out += '\'';
        }
        out += " />\n";
    }
    out += "\t</rs:data>\n</xml>\n";
    return out;
}

} // namespace lwlimits
