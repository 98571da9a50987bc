/*
 * Runs a ledger statement directly on sqlite3 or libpq and appends its rows to the sink's row
 * store. Each row is first tried as a TPlainRow, without a QVariant; a row with any other cell is
 * read again as the Qt driver would give it and goes through AppendChecked, which appends it or
 * raises. The plain row is appended only after all its cells have passed, so a half-read one does
 * not reach the store. Both readers call RowAppended after each append, and failures leave as
 * ENativeStatementError: Refused for a cell, Failed for the database, Stalled for a silent link.
 */
#include "NativeLedgerRows.h"

#include <QDate>
#include <QVariant>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>
#include <limits>
#include <optional>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include "LedgerCells.h"
#include "data/RowStore.h"
#include "rtl/DateUtils.h"

namespace {

// The first three cells are book, day and kind; amount `a` is in column 3 + a, both in the result
// and in the store.
constexpr int AmountCount = TLedgerCells::Count - 3;

// One row whose cells are all the plain case, ready to append.
struct TPlainRow {
    std::int32_t Book = 0;
    std::int64_t Day = 0;
    std::int32_t Kind = 0;
    std::array<double, AmountCount> Amounts{};
    // Where this is true, the amount at the same index may be left over from an earlier row and
    // must not be read.
    std::array<bool, AmountCount> Null{};

    // Gives each column exactly one value, a null included, so that the columns stay equally long.
    // The day goes in as a real; day numbers of calendar dates are far below 2^53, so the cast is
    // exact.
    void AppendTo(RowStore& store) const {
        store.Column(0).AppendInt(Book);
        store.Column(1).AppendReal(static_cast<double>(Day));
        store.Column(2).AppendInt(Kind);
        for (int a = 0; a < AmountCount; ++a) {
            if (Null[static_cast<std::size_t>(a)])
                store.Column(3 + a).AppendNull();
            else
                store.Column(3 + a).AppendReal(Amounts[static_cast<std::size_t>(a)]);
        }
    }
};

// 2147483647 passes, 2147483648 does not: it would change its value in the cast, so the row takes
// the checked way instead.
bool PlainBook(std::int64_t number, std::int32_t& book) {
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return false;
    book = static_cast<std::int32_t>(number);
    return true;
}

bool PlainKind(std::int64_t number, std::int32_t& kind) {
    if (number != 1 && number != 2)
        return false;
    kind = static_cast<std::int32_t>(number);
    return true;
}

// The day of an ASCII "yyyy-mm-dd" text (optionally followed by a time of
// day) as ReadLedgerDay takes it; false for anything else, which then goes
// the driver's way.
bool PlainDay(const char* text, std::size_t size, std::int64_t& day) {
    // "2024-03-05" and "2024-03-05 10:00" pass, "2024-03-05Z" does not. Only the first ten
    // characters decide the day.
    if (size < 10 || (size > 10 && text[10] != ' ' && text[10] != 'T'))
        return false;
    // Ten bytes are ten characters only while each is ASCII; a longer UTF-8 character would shift
    // the cut.
    for (std::size_t i = 0; i < 10; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    qint64 number = 0;
    if (!ParseISODay(std::string_view(text, 10), number) || number < FirstEncodedDay)
        return false;
    // Set even when the range test below fails, so the caller must not use `day` after a false
    // result.
    day = number;
    return day >= FirstLedgerDay && day <= LastLedgerDay;
}

// A text that is a finite number as a whole.
bool PlainNumber(const char* text, std::size_t size, double& number) {
    // from_chars ignores the locale and skips no spaces. "12.5" reads to its end; "12.5 " stops
    // one character short and fails; "NaN" reads as a number but is not finite.
    const char* end = text + size;
    const auto [last, error] = std::from_chars(text, end, number);
    return error == std::errc() && last == end && std::isfinite(number);
}

// An empty text and a number beyond 64 bits both come back as an error from from_chars, so neither
// passes as 0.
bool PlainInteger(const char* text, std::size_t size, std::int64_t& number) {
    const char* end = text + size;
    const auto [last, error] = std::from_chars(text, end, number);
    return error == std::errc() && last == end;
}

// Appends the row whose cells are given as the Qt driver gives them, or
// raises the cell's refusal.
void AppendChecked(const TLedgerCells& cells, RowStore& store) {
    // AppendTo's own reason becomes the text of the error; there is no database code or system
    // error to go with it.
    QString error;
    if (!cells.AppendTo(store, error))
        throw ENativeStatementError{ENativeStatementError::Refused, QString(), error, 0};
}

// ---- SQLite -----------------------------------------------------------------

class TSqliteStatement {
public:
    TSqliteStatement(sqlite3* connection, const QByteArray& sql) : FConnection(connection) {
        // When this fails, sqlite sets the statement to null, so nothing is leaked although the
        // destructor does not run after a constructor that throws.
        const int code = sqlite3_prepare_v2(connection, sql.constData(),
                                            static_cast<int>(sql.size()), &FStatement, nullptr);
        if (code != SQLITE_OK)
            Raise();
    }
    ~TSqliteStatement() { sqlite3_finalize(FStatement); }
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    sqlite3_stmt* Get() const { return FStatement; }

    // To be called straight after the failed call: sqlite keeps the error on the connection, and
    // another call on it may replace it.
    [[noreturn]] void Raise() const {
        throw ENativeStatementError{
            ENativeStatementError::Failed, QString::number(sqlite3_extended_errcode(FConnection)),
            QString::fromUtf8(sqlite3_errmsg(FConnection)), sqlite3_system_errno(FConnection)};
    }

private:
    sqlite3* FConnection;
    sqlite3_stmt* FStatement = nullptr;
};

bool PlainSqliteRow(sqlite3_stmt* row, TPlainRow& plain) {
    // The types are asked before the values are read, because a read that converts a cell leaves
    // its type undefined. A day stored as a number, or a null in one of these three cells, sends
    // the row the checked way.
    if (sqlite3_column_type(row, 0) != SQLITE_INTEGER ||
        sqlite3_column_type(row, 1) != SQLITE_TEXT || sqlite3_column_type(row, 2) != SQLITE_INTEGER)
        return false;
    if (!PlainBook(sqlite3_column_int64(row, 0), plain.Book) ||
        !PlainKind(sqlite3_column_int64(row, 2), plain.Kind))
        return false;
    // The text is fetched before its size is asked, so that sqlite3_column_bytes counts the bytes
    // of this UTF-8 form.
    const auto* day = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
    if (!day || !PlainDay(day, static_cast<std::size_t>(sqlite3_column_bytes(row, 1)), plain.Day))
        return false;
    for (int a = 0; a < AmountCount; ++a) {
        const auto i = static_cast<std::size_t>(a);
        plain.Null[i] = false;
        switch (sqlite3_column_type(row, 3 + a)) {
        case SQLITE_NULL:
            plain.Null[i] = true;
            break;
        case SQLITE_FLOAT:
            plain.Amounts[i] = sqlite3_column_double(row, 3 + a);
            // An infinite amount is left to the checked way.
            if (!std::isfinite(plain.Amounts[i]))
                return false;
            break;
        case SQLITE_INTEGER:
            // SQLite types each value, not the column, so a whole amount such as 100 may be stored
            // as an integer among reals.
            plain.Amounts[i] = static_cast<double>(sqlite3_column_int64(row, 3 + a));
            break;
        default:
            return false;
        }
    }
    return true;
}

// A cell as the Qt driver QSQLITE gives it.
QVariant SqliteCell(sqlite3_stmt* row, int column) {
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(row, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(row, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(row, column)),
                                   sqlite3_column_bytes(row, column)));
    case SQLITE_TEXT: {
        // Fetched as UTF-16 first, then measured in bytes: a ten-character date is 20 bytes, and
        // 20 / 2 gives its 10 code units.
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(row, column));
        return QVariant(QString::fromUtf16(text, sqlite3_column_bytes16(row, column) /
                                                     static_cast<int>(sizeof(char16_t))));
    }
    default:
        return QVariant();
    }
}

// ---- PostgreSQL -------------------------------------------------------------

// Type numbers of the server's catalogue (pg_type.oid), fixed since 7.x.
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid DateOid = 1082;
constexpr Oid NumericOid = 1700;

// Owns one result and clears it on every way out of the scope, a raised error included. It may
// hold null, which PQclear ignores and RunPostgres reads as the end of the answer. Cell pointers
// taken from the result die with it.
struct TResult {
    PGresult* Result;
    explicit TResult(PGresult* result) : Result(result) {}
    ~TResult() { PQclear(Result); }
    TResult(const TResult&) = delete;
    TResult& operator=(const TResult&) = delete;
};

// Reads row 0 only, since in single-row mode each result holds one row. The cells are text, as
// RunPostgres asks for them, so numbers are parsed here.
bool PlainPostgresRow(const PGresult* row, TPlainRow& plain) {
    for (int c = 0; c < 3; ++c)
        if (PQgetisnull(row, 0, c))
            return false;
    std::int64_t number = 0;
    if (!PlainInteger(PQgetvalue(row, 0, 0), static_cast<std::size_t>(PQgetlength(row, 0, 0)),
                      number) ||
        !PlainBook(number, plain.Book))
        return false;
    if (!PlainInteger(PQgetvalue(row, 0, 2), static_cast<std::size_t>(PQgetlength(row, 0, 2)),
                      number) ||
        !PlainKind(number, plain.Kind))
        return false;
    // The session's DateStyle is ISO (the Qt driver sets it).
    if (PQgetlength(row, 0, 1) != 10 || !PlainDay(PQgetvalue(row, 0, 1), 10, plain.Day))
        return false;
    for (int a = 0; a < AmountCount; ++a) {
        const auto i = static_cast<std::size_t>(a);
        // A null has an empty text, which PlainNumber would reject, so it is flagged first and the
        // row stays plain.
        plain.Null[i] = PQgetisnull(row, 0, 3 + a) != 0;
        if (!plain.Null[i] &&
            !PlainNumber(PQgetvalue(row, 0, 3 + a),
                         static_cast<std::size_t>(PQgetlength(row, 0, 3 + a)), plain.Amounts[i]))
            return false;
    }
    return true;
}

// A cell as the Qt driver QPSQL gives it; a number's text that does not
// read is kept as the text (and so refused by name, not taken as NULL).
QVariant PostgresCell(const PGresult* row, int column) {
    if (PQgetisnull(row, 0, column))
        return QVariant();
    const char* text = PQgetvalue(row, 0, column);
    const auto size = static_cast<std::size_t>(PQgetlength(row, 0, column));
    switch (PQftype(row, column)) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid: {
        std::int64_t number = 0;
        // The width of the column decides the type of the answer: bigint gives a qlonglong, the
        // smaller two an int.
        if (PlainInteger(text, size, number))
            return PQftype(row, column) == Int8Oid ? QVariant(static_cast<qlonglong>(number))
                                                   : QVariant(static_cast<int>(number));
        break;
    }
    case Float4Oid:
    case Float8Oid:
    case NumericOid: {
        double number = 0;
        // Unlike PlainNumber this lets "NaN" through as a number, so it is the checked append that
        // decides about it.
        const auto [last, error] = std::from_chars(text, text + size, number);
        if (error == std::errc() && last == text + size)
            return QVariant(number);
        break;
    }
    case DateOid:
        return QVariant(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
    default:
        break;
    }
    return QVariant(QString::fromUtf8(text, static_cast<qsizetype>(size)));
}

// Waits until a whole result is there; false when no bytes came for
// `stallSeconds` while one was awaited. A lost connection returns true:
// PQgetResult then says what happened.
bool AwaitResult(PGconn* connection, int stallSeconds) {
    // PQisBusy looks only at bytes already taken in, so each turn waits for the socket and then
    // has PQconsumeInput fetch them. The time limit starts anew with each turn: at 30 seconds, an
    // answer that sends something every 20 is waited for to its end.
    while (PQisBusy(connection)) {
        pollfd wait{PQsocket(connection), POLLIN, 0};
        if (wait.fd < 0)
            return true;
        const int ready = poll(&wait, 1, stallSeconds * 1000);
        // A signal cut the wait short; that is neither data nor a stall.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        if (ready < 0 || !PQconsumeInput(connection))
            return true;
    }
    return true;
}

[[noreturn]] void RaiseStalled(PGconn* connection) {
    // Everything that uses the connection later fails at once instead of
    // waiting on the stalled link again.
    const int socket = PQsocket(connection);
    // The socket is shut down but not closed: the descriptor still belongs to libpq, which closes
    // it with the connection.
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
    throw ENativeStatementError{ENativeStatementError::Stalled, QString(), QString(), 0};
}

// Reads and drops what is left of the statement's results (after a refused
// cell or a sink that raised), once the server was asked to stop sending;
// false when the link stalled meanwhile.
bool Drain(PGconn* connection, int stallSeconds) {
    // The cancel is only a request, and the server may have finished before it arrives. Either way
    // the results have to be read up to the null one, among them the error that a cancelled
    // statement ends with.
    if (PGcancel* cancel = PQgetCancel(connection)) {
        char ignored[256];
        PQcancel(cancel, ignored, sizeof ignored);
        PQfreeCancel(cancel);
    }
    for (;;) {
        if (!AwaitResult(connection, stallSeconds))
            return false;
        PGresult* result = PQgetResult(connection);
        if (!result)
            return true;
        PQclear(result);
    }
}

} // namespace

void ReadSqliteLedgerRows(sqlite3* connection, const QByteArray& sql,
                          const TStatementValues& values, const TNativeRowSink& sink) {
    TSqliteStatement statement(connection, sql);
    sqlite3_stmt* row = statement.Get();
    int index = 0;
    for (const TStatementValue& value : values) {
        // SQLite numbers its parameters from 1, so the first value is bound at 1.
        ++index;
        int code = SQLITE_OK;
        switch (value.Type) {
        case TStatementValue::Null:
            code = sqlite3_bind_null(row, index);
            break;
        case TStatementValue::Integer:
            code = sqlite3_bind_int64(row, index, value.Number);
            break;
        case TStatementValue::Text:
            // SQLITE_TRANSIENT makes sqlite take its own copy of the bytes, so the binding does
            // not depend on how long `values` keeps them.
            code = sqlite3_bind_text(row, index, value.Bytes.constData(),
                                     static_cast<int>(value.Bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        if (code != SQLITE_OK)
            statement.Raise();
    }
    TPlainRow plain;
    for (;;) {
        const int code = sqlite3_step(row);
        if (code == SQLITE_DONE)
            break;
        // A failure here can come after many good rows; those are already in the store and
        // reported to the sink.
        if (code != SQLITE_ROW)
            statement.Raise();
        if (PlainSqliteRow(row, plain)) {
            plain.AppendTo(sink.Store());
        } else {
            TLedgerCells cells;
            for (int c = 0; c < TLedgerCells::Count; ++c)
                cells.Values[static_cast<std::size_t>(c)] = SqliteCell(row, c);
            AppendChecked(cells, sink.Store());
        }
        sink.RowAppended();
    }
}

namespace {

// Runs `sql` and hands each row to `row` (none: the rows are dropped).
void RunPostgres(PGconn* connection, const QByteArray& sql, const TStatementValues& values,
                 int stallSeconds, const std::function<void(const PGresult*)>& row) {
    // Holds the bytes that `pointers` refers to, so it has to live until the statement is sent. A
    // null value keeps its place here too, so that both lists have the same index.
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    texts.reserve(values.size());
    for (const TStatementValue& value : values) {
        // Parameters travel as text, so 42 is sent as "42".
        if (value.Type == TStatementValue::Integer)
            texts.push_back(QByteArray::number(static_cast<qlonglong>(value.Number)));
        else
            texts.push_back(value.Bytes);
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        pointers.push_back(values[i].Type == TStatementValue::Null ? nullptr
                                                                   : texts[i].constData());
    // Prefers the result's own message and falls back to the connection's when there is no result
    // or its text is empty. The SQLSTATE exists only with a result.
    const auto failed = [connection](const PGresult* result) {
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const char* text = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
        return ENativeStatementError{
            ENativeStatementError::Failed, QString::fromLatin1(state ? state : ""),
            QString::fromUtf8(text && *text ? text : PQerrorMessage(connection)), 0};
    };
    // No parameter types are given, so the server infers them, and the final 0 asks for text
    // results, which the row readers expect. Single-row mode can be chosen only between this call
    // and the first PQgetResult.
    if (!PQsendQueryParams(connection, sql.constData(), static_cast<int>(pointers.size()), nullptr,
                           pointers.data(), nullptr, nullptr, 0))
        throw failed(nullptr);
    // One result a row: the answer is never held whole in libpq's memory.
    if (row)
        PQsetSingleRowMode(connection);

    // The first error is kept and raised after the loop, because libpq takes no new statement
    // until PQgetResult has answered null.
    std::optional<ENativeStatementError> error;
    for (;;) {
        if (!AwaitResult(connection, stallSeconds))
            RaiseStalled(connection);
        const TResult result(PQgetResult(connection));
        if (!result.Result)
            break;
        const ExecStatusType status = PQresultStatus(result.Result);
        // Three rows arrive as three single-tuple results followed by an empty PGRES_TUPLES_OK,
        // which carries no row to hand on.
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            continue;
        if (status != PGRES_SINGLE_TUPLE) {
            if (!error)
                error = failed(result.Result);
            continue;
        }
        if (error || !row)
            continue;
        // The callback may raise from a refused cell or from the sink. Its exception goes on to
        // the caller once the rest is drained; if the link stalls meanwhile, the stall is raised
        // in its place.
        try {
            row(result.Result);
        } catch (...) {
            // The connection is left idle for its next statement.
            if (!Drain(connection, stallSeconds))
                RaiseStalled(connection);
            throw;
        }
    }
    // A connection that broke without an error result would otherwise look like a normal end of
    // the rows.
    if (!error && PQstatus(connection) == CONNECTION_BAD)
        error = failed(nullptr);
    if (error)
        throw *error;
}

} // namespace

void ExecutePostgres(pg_conn* connection, const QByteArray& sql, const TStatementValues& values,
                     int stallSeconds) {
    // With an empty callback, single-row mode stays off and any rows the statement returns are
    // dropped.
    RunPostgres(connection, sql, values, stallSeconds, {});
}

void ReadPostgresLedgerRows(PGconn* connection, const QByteArray& sql,
                            const TStatementValues& values, int stallSeconds,
                            const TNativeRowSink& sink) {
    // Only a command still in progress is refused; a transaction that is open but idle is allowed,
    // so the rows can be read inside one.
    if (PQtransactionStatus(connection) == PQTRANS_ACTIVE)
        throw ENativeStatementError{ENativeStatementError::Failed, QString(),
                                    QStringLiteral("the connection is busy with another statement"),
                                    0};
    TPlainRow plain;
    RunPostgres(connection, sql, values, stallSeconds, [&](const PGresult* row) {
        // `plain` is shared by all rows, which is sound because a passing row sets each field that
        // AppendTo reads.
        if (PlainPostgresRow(row, plain)) {
            plain.AppendTo(sink.Store());
        } else {
            TLedgerCells cells;
            for (int c = 0; c < TLedgerCells::Count; ++c)
                cells.Values[static_cast<std::size_t>(c)] = PostgresCell(row, c);
            AppendChecked(cells, sink.Store());
        }
        sink.RowAppended();
    });
}
