#pragma once
// The limits of bench_host, on nothing of the product: the ledger rows read
// bare with the sqlite3 C API or with libpq, one thread, with the query the
// service runs (the same statement text, the account sets in the same
// groups, every value bound), into plain vectors; and the answer's bytes
// written from those vectors with std::to_chars into one buffer.
//
// libpq reads one row at a time (single-row mode), as a reader must whose
// memory stays bounded: a whole result would hold every row in libpq's
// memory at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lwlimits {

struct TBareRows {
    std::vector<std::int64_t> Books, Kinds;
    std::vector<int> Years, Months, Days;
    std::vector<double> Amounts[5];
    std::vector<std::uint8_t> Nulls[5];
    void Clear();
};

// What a bare read asks: the account sets (ascending), the user and the
// date range as "yyyy-mm-dd"; every kind.
struct TBareQuery {
    std::vector<int> Books;
    std::string User;
    std::string From;
    std::string To;
};

// Both false with the database's message in `error`. Without `rows` every
// cell is only touched (its value read and added into `touched`): a bare
// read that writes nothing.
bool ReadSqliteRows(const std::string& file, const TBareQuery& query, TBareRows* rows,
                    std::string& error, double* touched = nullptr);
// `parameters`: libpq's connection keywords and values.
bool ReadPostgresRows(const std::vector<std::pair<std::string, std::string>>& parameters,
                      const TBareQuery& query, TBareRows* rows, std::string& error,
                      double* touched = nullptr);

// The answer's bytes: `head` (the answer's schema, up to "<rs:data"), then
// every row.
std::string WriteRows(const TBareRows& rows, std::string_view head);

} // namespace lwlimits
