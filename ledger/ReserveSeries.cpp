#include "ledger/ReserveSeries.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ledger/ShownRows.h"
#include "rtl/SysUtils.h"

namespace {

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    if (m <= 2)
        ++y;
}

std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy =
        (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// TDateTime day 0 is 1899-12-30, 25569 days before 1970-01-01.
constexpr std::int64_t UnixDay = 25569;

int RequireColumn(const RowStore& rows, const char* name, TColumnStorage a, TColumnStorage b) {
    const int column = rows.IndexOf(QString::fromLatin1(name));
    if (column < 0)
        throw EDatabaseError(QStringLiteral("图表: 缺少字段 %1").arg(QLatin1String(name)));
    const TColumnStorage s = rows.Column(column).Storage();
    if (s != a && s != b)
        throw EDatabaseError(
            QStringLiteral("图表: 字段 %1 的类型不能汇总").arg(QLatin1String(name)));
    return column;
}

} // namespace

int TReserveSeries::MonthOf(double date) {
    std::int64_t y = 0;
    int m = 0;
    int d = 0;
    CivilFromDays(static_cast<std::int64_t>(std::floor(date)) - UnixDay, y, m, d);
    return static_cast<int>(y * 12 + m - 1);
}

double TReserveSeries::MonthEnd(int month) {
    const int y = month / 12;
    const int m = month % 12 + 1;
    // The first of the next month, less one day.
    const std::int64_t next = m == 12 ? DaysFromCivil(y + 1, 1, 1) : DaysFromCivil(y, m + 1, 1);
    return static_cast<double>(next - 1 + UnixDay);
}

void TReserveSeries::Clear() {
    FMonths.clear();
    FLines.clear();
}

void TReserveSeries::BuildFromFrame(TBaseListFrame& frame) {
    const TShownRows shown = ShownRowsOf(frame);
    if (shown.Rows)
        Build(shown.Rows, shown.View, shown.Keep);
    else
        Clear();
}

void TReserveSeries::Build(const std::shared_ptr<const RowStore>& rows, TRowView view,
                           const std::function<bool(std::uint32_t)>& keep) {
    Clear();
    if (!rows)
        return;
    const RowStore& store = *rows;
    const TColumnData& books = store.Column(
        RequireColumn(store, "l_ztbh", TColumnStorage::Integer, TColumnStorage::Integer));
    const TColumnData& dates =
        store.Column(RequireColumn(store, "d_rq", TColumnStorage::Date, TColumnStorage::Date));
    const TColumnData& kinds = store.Column(
        RequireColumn(store, "l_tzlb", TColumnStorage::Integer, TColumnStorage::Integer));
    const TColumnData& amounts =
        store.Column(RequireColumn(store, "en_je", TColumnStorage::Float, TColumnStorage::Integer));

    // The net by (account set, month); a Null account set is its own set.
    struct TBook {
        bool HasBook;
        std::int64_t Book;
        double Net = 0;
    };
    std::vector<TBook> bookList;
    std::unordered_map<std::int64_t, std::int32_t> bookIndex;
    std::int32_t nullBook = -1;
    struct TCell {
        std::int32_t Book;
        int Month;
        double Net;
    };
    std::vector<TCell> cells;
    std::unordered_map<std::uint64_t, std::uint32_t> cellIndex;
    auto cellKey = [](std::int32_t book, int month) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(book)) << 32) |
               static_cast<std::uint32_t>(month);
    };

    std::int64_t lastBook = 0;
    bool lastHasBook = false;
    std::int32_t lastBookAt = -1;
    double lastDay = NAN;
    int lastMonth = 0;
    std::int64_t lastCell = -1;
    std::int32_t lastCellBook = -1;
    int lastCellMonth = 0;
    for (std::size_t i = 0; i < view.Count; ++i) {
        const std::uint32_t row = view.Row(i);
        if (keep && !keep(row))
            continue;
        const bool hasBook = !books.IsNull(row);
        const std::int64_t book = hasBook ? books.Int(row) : 0;
        if (lastBookAt < 0 || hasBook != lastHasBook || book != lastBook) {
            std::int32_t at;
            if (!hasBook) {
                if (nullBook < 0) {
                    nullBook = static_cast<std::int32_t>(bookList.size());
                    bookList.push_back({false, 0});
                }
                at = nullBook;
            } else {
                auto [it, added] =
                    bookIndex.try_emplace(book, static_cast<std::int32_t>(bookList.size()));
                if (added)
                    bookList.push_back({true, book});
                at = it->second;
            }
            lastBookAt = at;
            lastBook = book;
            lastHasBook = hasBook;
        }
        if (dates.IsNull(row) || kinds.IsNull(row) || amounts.IsNull(row))
            continue;
        const std::int64_t kind = kinds.Int(row);
        if (kind != 1 && kind != 2)
            continue;
        const double amount = amounts.Number(row);
        if (!std::isfinite(amount))
            continue;
        const double day = dates.Real(row);
        if (day != lastDay) {
            lastDay = day;
            lastMonth = MonthOf(day);
        }
        if (lastCell < 0 || lastCellBook != lastBookAt || lastCellMonth != lastMonth) {
            auto [it, added] = cellIndex.try_emplace(cellKey(lastBookAt, lastMonth),
                                                     static_cast<std::uint32_t>(cells.size()));
            if (added)
                cells.push_back({lastBookAt, lastMonth, 0});
            lastCell = it->second;
            lastCellBook = lastBookAt;
            lastCellMonth = lastMonth;
        }
        const double signedAmount = kind == 1 ? amount : -amount;
        cells[static_cast<std::size_t>(lastCell)].Net += signedAmount;
        bookList[static_cast<std::size_t>(lastBookAt)].Net += signedAmount;
    }
    if (cells.empty())
        return;

    for (const TCell& c : cells)
        FMonths.push_back(c.Month);
    std::sort(FMonths.begin(), FMonths.end());
    FMonths.erase(std::unique(FMonths.begin(), FMonths.end()), FMonths.end());

    // The largest |net| get lines of their own.
    std::vector<std::int32_t> order(bookList.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::int32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        const TBook& x = bookList[static_cast<std::size_t>(a)];
        const TBook& y = bookList[static_cast<std::size_t>(b)];
        const double ax = std::fabs(x.Net);
        const double ay = std::fabs(y.Net);
        if (ax != ay)
            return ax > ay;
        if (x.HasBook != y.HasBook)
            return !x.HasBook;
        return x.Book < y.Book;
    });
    const std::size_t own = std::min<std::size_t>(OwnLines, order.size());
    const bool others = order.size() > own;
    // The line of each account set.
    std::vector<std::int32_t> lineOf(bookList.size(), static_cast<std::int32_t>(own));
    for (std::size_t i = 0; i < own; ++i) {
        lineOf[static_cast<std::size_t>(order[i])] = static_cast<std::int32_t>(i);
        TLine line;
        line.HasBook = bookList[static_cast<std::size_t>(order[i])].HasBook;
        line.Book = bookList[static_cast<std::size_t>(order[i])].Book;
        FLines.push_back(std::move(line));
    }
    if (others) {
        TLine line;
        line.Kind = TLineKind::Others;
        FLines.push_back(std::move(line));
    }
    TLine total;
    total.Kind = TLineKind::Total;
    FLines.push_back(std::move(total));
    for (TLine& line : FLines)
        line.Values.assign(FMonths.size(), 0.0);

    TLine& all = FLines.back();
    for (const TCell& c : cells) {
        const auto at = static_cast<std::size_t>(
            std::lower_bound(FMonths.begin(), FMonths.end(), c.Month) - FMonths.begin());
        FLines[static_cast<std::size_t>(lineOf[static_cast<std::size_t>(c.Book)])].Values[at] +=
            c.Net;
        all.Values[at] += c.Net;
    }
    for (TLine& line : FLines)
        for (std::size_t i = 1; i < line.Values.size(); ++i)
            line.Values[i] += line.Values[i - 1];
}
