#include "ledger/ReserveSeries.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ledger/ShownRows.h"
#include "rtl/SysUtils.h"

namespace {

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    // The era by a 32-bit division where the day fits one: a 64-bit
    // division is a library call on i386.
    constexpr std::int64_t Low = std::int64_t{INT32_MIN} + 146096;
    const std::int64_t era =
        z >= Low && z <= INT32_MAX
            ? (z >= 0 ? static_cast<std::int32_t>(z) : static_cast<std::int32_t>(z - 146096)) /
                  146097
            : (z >= 0 ? z : z - 146096) / 146097;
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

// The month of a date with the days it spans: a date within them has the
// same month, so rows in date order work out the civil date once a month.
class TMonthOfDays {
public:
    // True when `date` lies within the month last taken (never for NaN).
    bool Covers(double date) const { return date >= FFirst && date < FNext; }
    // The month of `date` (as TReserveSeries::MonthOf), kept with its days.
    int Take(double date) {
        const double day = std::floor(date);
        std::int64_t y = 0;
        int m = 0;
        int d = 0;
        CivilFromDays(static_cast<std::int64_t>(day) - UnixDay, y, m, d);
        // Exact as doubles only well within 2^53: beyond, nothing is kept.
        if (std::fabs(day) < 0x1p50) {
            static constexpr std::uint8_t Days[12] = {31, 28, 31, 30, 31, 30,
                                                      31, 31, 30, 31, 30, 31};
            const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
            FFirst = day - (d - 1);
            FNext = FFirst + Days[m - 1] + (m == 2 && leap ? 1 : 0);
        } else {
            FFirst = FNext = NAN;
        }
        return static_cast<int>(y * 12 + m - 1);
    }

private:
    double FFirst = NAN;
    double FNext = NAN;
};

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

// The account sets by a dense number in order of appearance: numbers
// below DirectBooks through a table, others and the Null set through a hash
// map.
class TBookNumbers {
public:
    struct TBook {
        bool HasBook;
        std::int64_t Book;
        double Net = 0;
    };

    // The number of a set numbered already through the table, else -1.
    std::int32_t Known(std::int64_t book) const {
        const auto slot = static_cast<std::uint64_t>(book);
        return slot < FDirect.size() ? FDirect[slot] : -1;
    }
    // The table itself (valid until Of numbers a set).
    const std::int32_t* Table() const { return FDirect.data(); }
    std::size_t TableSize() const { return FDirect.size(); }
    // The number of a set, given one when new.
    [[gnu::noinline]] std::int32_t Of(bool hasBook, std::int64_t book) {
        std::int32_t* slot = nullptr;
        if (!hasBook) {
            slot = &FNull;
        } else if (book >= 0 && book < DirectBooks) {
            const auto at = static_cast<std::size_t>(book);
            if (at >= FDirect.size())
                FDirect.resize(std::max<std::size_t>(at + 1, FDirect.size() * 2), -1);
            slot = &FDirect[at];
        } else {
            slot = &FHashed.try_emplace(book, -1).first->second;
        }
        if (*slot < 0) {
            *slot = static_cast<std::int32_t>(Books.size());
            Books.push_back({hasBook, hasBook ? book : 0});
        }
        return *slot;
    }

    std::vector<TBook> Books;

private:
    static constexpr std::int64_t DirectBooks = 1 << 20;
    std::vector<std::int32_t> FDirect;
    std::unordered_map<std::int64_t, std::int32_t> FHashed;
    std::int32_t FNull = -1;
};

// The nets by dense set number and month offset, `Width` months a set.
struct TGrid {
    std::size_t Width = 0;
    int FirstMonth = 0;
    std::vector<double> Cells;
    // The months in which a row falls (a set's month may net to zero).
    std::vector<std::uint8_t> MonthSeen;
    // At most this many cells: beyond it the nets go into a hash map.
    std::size_t MaxCells = 0;

    // Room for the sets numbered; false past MaxCells.
    bool Fit(std::size_t books) {
        const std::size_t cells = books * Width;
        if (cells > MaxCells)
            return false;
        if (cells > Cells.size())
            Cells.resize(std::max(cells, std::min(MaxCells, Cells.size() * 2)), 0.0);
        return true;
    }
};

// The least and the greatest of `count` dates into `low` and `high` (left
// as they are for none), as std::min and std::max would take them: two
// dates a register where SSE2 is there (i386 has eight of them), lanes that
// do not wait on each other.
[[gnu::noinline]] void DateRange(const double* dates, std::size_t count, double& low,
                                 double& high) {
    std::size_t i = 0;
#ifdef __SSE2__
    // minpd(d, m) gives m where either is NaN, as std::min(m, d) does.
    __m128d low0 = _mm_set1_pd(low), low1 = low0;
    __m128d high0 = _mm_set1_pd(high), high1 = high0;
    for (; i + 4 <= count; i += 4) {
        const __m128d d0 = _mm_loadu_pd(dates + i);
        const __m128d d1 = _mm_loadu_pd(dates + i + 2);
        low0 = _mm_min_pd(d0, low0);
        low1 = _mm_min_pd(d1, low1);
        high0 = _mm_max_pd(d0, high0);
        high1 = _mm_max_pd(d1, high1);
    }
    alignas(16) double lanes[4];
    _mm_store_pd(lanes, _mm_min_pd(low1, low0));
    low = std::min(lanes[0], lanes[1]);
    _mm_store_pd(lanes + 2, _mm_max_pd(high1, high0));
    high = std::max(lanes[2], lanes[3]);
#endif
    for (; i < count; ++i) {
        low = std::min(low, dates[i]);
        high = std::max(high, dates[i]);
    }
}

// The plain loop: every row of `view` counts and holds every value, the
// amounts are doubles. Adds each row's signed amount into its cell; false
// when the sets outgrow the grid's bound. Apart from Build, so that its
// locals stay in registers, and once with and once without a permutation,
// so that the loop over the stored order keeps one register more (i386 has
// eight).
template <bool Permuted>
[[gnu::noinline]] bool AddPlainRowsIn(const std::int64_t* bookValues, const double* dateValues,
                                      const std::int64_t* kindValues, const double* amountValues,
                                      TRowView view, TBookNumbers& books, TGrid& grid) {
    // The tables in locals, taken again when a new set makes them grow.
    double* cells = grid.Cells.data();
    const std::int32_t* table = books.Table();
    std::size_t tableSize = books.TableSize();
    std::uint8_t* seen = grid.MonthSeen.data();
    const std::size_t width = grid.Width;
    const std::uint32_t* perm = view.Perm;
    const std::size_t count = view.Count;
    // The rows come by set, then date: the month changes seldom.
    TMonthOfDays month;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t row = Permuted ? perm[i] : static_cast<std::uint32_t>(i);
        const std::int64_t book = bookValues[row];
        const auto slot = static_cast<std::uint64_t>(book);
        std::int32_t at = slot < tableSize ? table[slot] : -1;
        if (at < 0) [[unlikely]] {
            at = books.Of(true, book);
            if (!grid.Fit(books.Books.size()))
                return false;
            cells = grid.Cells.data();
            table = books.Table();
            tableSize = books.TableSize();
        }
        // Kinds 1 and 2 only: one unsigned compare of kind - 1.
        const auto kindLess1 = static_cast<std::uint64_t>(kindValues[row]) - 1;
        const double amount = amountValues[row];
        if (kindLess1 > 1 || !std::isfinite(amount))
            continue;
        const double day = dateValues[row];
        if (!month.Covers(day)) [[unlikely]] {
            offset = static_cast<std::size_t>(month.Take(day) - grid.FirstMonth);
            seen[offset] = 1;
        }
        cells[static_cast<std::size_t>(at) * width + offset] += kindLess1 == 0 ? amount : -amount;
    }
    return true;
}

bool AddPlainRows(const std::int64_t* bookValues, const double* dateValues,
                  const std::int64_t* kindValues, const double* amountValues, TRowView view,
                  TBookNumbers& books, TGrid& grid) {
    return view.Perm ? AddPlainRowsIn<true>(bookValues, dateValues, kindValues, amountValues, view,
                                            books, grid)
                     : AddPlainRowsIn<false>(bookValues, dateValues, kindValues, amountValues, view,
                                             books, grid);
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
    TBookNumbers bookNumbers;
    std::vector<TBookNumbers::TBook>& bookList = bookNumbers.Books;

    // The raw columns: the loop runs once per row, so it reads the vectors
    // and null flags directly.
    const std::int64_t* bookValues = books.Ints().data();
    const std::int64_t* kindValues = kinds.Ints().data();
    const double* dateValues = dates.Reals().data();
    const bool realAmounts = amounts.Storage() == TColumnStorage::Float;
    const double* amountValues = realAmounts ? amounts.Reals().data() : nullptr;
    const auto nullsOf = [](const TColumnData& c) {
        return c.HasNulls() ? c.Nulls().data() : nullptr;
    };
    const std::uint8_t* bookNulls = nullsOf(books);
    const std::uint8_t* dateNulls = nullsOf(dates);
    const std::uint8_t* kindNulls = nullsOf(kinds);
    const std::uint8_t* amountNulls = nullsOf(amounts);

    // A row of the general loops: its account set (every row has one, so a
    // set whose rows carry no amount still counts) and, when the row holds a
    // date, a kind of 计提 or 回补 and a finite amount, its signed amount.
    const auto signedAmount = [&](std::uint32_t row, std::int32_t& at, double& net) {
        const bool hasBook = !(bookNulls && bookNulls[row]);
        const std::int64_t book = hasBook ? bookValues[row] : 0;
        at = hasBook ? bookNumbers.Known(book) : -1;
        if (at < 0)
            at = bookNumbers.Of(hasBook, book);
        if ((dateNulls && dateNulls[row]) || (kindNulls && kindNulls[row]) ||
            (amountNulls && amountNulls[row]))
            return false;
        const std::int64_t kind = kindValues[row];
        if (kind != 1 && kind != 2)
            return false;
        const double amount = realAmounts ? amountValues[row] : amounts.Number(row);
        if (!std::isfinite(amount))
            return false;
        net = kind == 1 ? amount : -amount;
        return true;
    };

    // The months the dates span: within DenseMonths, the nets go into a
    // table of account set by month (what a pass over the rows does
    // fastest), as long as it stays within a bound linear in the rows;
    // otherwise (dates across centuries, very many sets) into a hash map.
    double firstDay = INFINITY;
    double lastDayOfAll = -INFINITY;
    if (!view.Perm && !dateNulls) {
        // The stored order without nulls.
        DateRange(dateValues, view.Count, firstDay, lastDayOfAll);
    } else {
        for (std::size_t i = 0; i < view.Count; ++i) {
            const std::uint32_t row = view.Perm ? view.Perm[i] : static_cast<std::uint32_t>(i);
            if (dateNulls && dateNulls[row])
                continue;
            firstDay = std::min(firstDay, dateValues[row]);
            lastDayOfAll = std::max(lastDayOfAll, dateValues[row]);
        }
    }
    constexpr int DenseMonths = 1200;
    const int firstMonth = std::isfinite(firstDay) ? MonthOf(firstDay) : 0;
    const int span = std::isfinite(firstDay) ? MonthOf(lastDayOfAll) - firstMonth + 1 : 0;
    TGrid grid;
    bool dense = span > 0 && span <= DenseMonths;
    if (dense) {
        grid.Width = static_cast<std::size_t>(span);
        grid.FirstMonth = firstMonth;
        grid.MonthSeen.assign(grid.Width, 0);
        grid.MaxCells = std::max<std::size_t>(std::size_t{1} << 20, 2 * view.Count);
        // Every row counts and holds every value: the plain loop.
        const bool plain =
            !keep && !bookNulls && !dateNulls && !kindNulls && !amountNulls && realAmounts;
        if (plain) {
            dense = AddPlainRows(bookValues, dateValues, kindValues, amountValues, view,
                                 bookNumbers, grid);
        } else {
            double lastDay = NAN;
            std::size_t lastOffset = 0;
            for (std::size_t i = 0; dense && i < view.Count; ++i) {
                const std::uint32_t row = view.Perm ? view.Perm[i] : static_cast<std::uint32_t>(i);
                if (keep && !keep(row))
                    continue;
                std::int32_t at;
                double net;
                const bool counts = signedAmount(row, at, net);
                if (!grid.Fit(bookList.size())) {
                    dense = false;
                    break;
                }
                if (!counts)
                    continue;
                const double day = dateValues[row];
                if (day != lastDay) {
                    lastDay = day;
                    lastOffset = static_cast<std::size_t>(MonthOf(day) - firstMonth);
                    grid.MonthSeen[lastOffset] = 1;
                }
                grid.Cells[static_cast<std::size_t>(at) * grid.Width + lastOffset] += net;
            }
        }
        if (!dense) {
            // Too many sets for the table: the hash map, over again.
            grid = TGrid();
            bookNumbers = TBookNumbers();
        }
    }
    // Over the hash map, the cells are then put in the table's order, so
    // that the lines sum them as the table would have.
    const bool inGridOrder = !dense && span > 0 && span <= DenseMonths;

    // The hash map's cells, in order of appearance.
    struct TCell {
        std::int32_t Book;
        int Month;
        double Net;
    };
    std::vector<TCell> cells;
    if (!dense) {
        std::unordered_map<std::uint64_t, std::uint32_t> cellIndex;
        auto cellKey = [](std::int32_t book, int month) {
            return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(book)) << 32) |
                   static_cast<std::uint32_t>(month);
        };
        // Each account set's last cell: its rows usually come in date order.
        struct TLastCell {
            int Month = 0;
            std::int64_t Cell = -1;
        };
        std::vector<TLastCell> lastCells;
        double lastDay = NAN;
        int lastMonth = 0;
        for (std::size_t i = 0; i < view.Count; ++i) {
            const std::uint32_t row = view.Perm ? view.Perm[i] : static_cast<std::uint32_t>(i);
            if (keep && !keep(row))
                continue;
            std::int32_t at;
            double net;
            if (!signedAmount(row, at, net))
                continue;
            const double day = dateValues[row];
            if (day != lastDay) {
                lastDay = day;
                lastMonth = MonthOf(day);
            }
            if (static_cast<std::size_t>(at) >= lastCells.size())
                lastCells.resize(bookList.size());
            TLastCell& last = lastCells[static_cast<std::size_t>(at)];
            if (last.Cell < 0 || last.Month != lastMonth) {
                auto [it, added] = cellIndex.try_emplace(cellKey(at, lastMonth),
                                                         static_cast<std::uint32_t>(cells.size()));
                if (added)
                    cells.push_back({at, lastMonth, 0});
                last.Cell = it->second;
                last.Month = lastMonth;
            }
            cells[static_cast<std::size_t>(last.Cell)].Net += net;
        }
        if (inGridOrder) {
            // By set (counted out, linear), then by month within each set
            // (at most DenseMonths of them).
            std::vector<std::size_t> start(bookList.size() + 1, 0);
            for (const TCell& c : cells)
                ++start[static_cast<std::size_t>(c.Book) + 1];
            for (std::size_t b = 0; b < bookList.size(); ++b)
                start[b + 1] += start[b];
            std::vector<TCell> ordered(cells.size());
            std::vector<std::size_t> next(start.begin(), start.end() - 1);
            for (const TCell& c : cells)
                ordered[next[static_cast<std::size_t>(c.Book)]++] = c;
            for (std::size_t b = 0; b < bookList.size(); ++b)
                std::sort(ordered.begin() + static_cast<std::ptrdiff_t>(start[b]),
                          ordered.begin() + static_cast<std::ptrdiff_t>(start[b + 1]),
                          [](const TCell& x, const TCell& y) { return x.Month < y.Month; });
            cells = std::move(ordered);
        }
        for (const TCell& c : cells)
            FMonths.push_back(c.Month);
        std::sort(FMonths.begin(), FMonths.end());
        FMonths.erase(std::unique(FMonths.begin(), FMonths.end()), FMonths.end());
    } else {
        // Every month with rows stays on the axis, also where the sets' nets
        // come to zero.
        for (std::size_t m = 0; m < grid.Width; ++m)
            if (grid.MonthSeen[m])
                FMonths.push_back(firstMonth + static_cast<int>(m));
    }
    if (FMonths.empty())
        return;

    // Visits the cells that net to something, as (set, index in FMonths,
    // net): by set, then by month, in the grid; in order of appearance in
    // the hash map's.
    std::vector<std::uint32_t> monthIndex(grid.Width, 0);
    for (std::size_t m = 0, at = 0; m < grid.Width; ++m)
        if (grid.MonthSeen[m])
            monthIndex[m] = static_cast<std::uint32_t>(at++);
    const auto forEachCell = [&](auto&& visit) {
        if (dense) {
            const std::size_t width = grid.Width;
            for (std::size_t b = 0; b < bookList.size(); ++b) {
                const double* line = grid.Cells.data() + b * width;
                for (std::size_t m = 0; m < width; ++m)
                    if (line[m] != 0)
                        visit(b, static_cast<std::size_t>(monthIndex[m]), line[m]);
            }
            return;
        }
        for (const TCell& c : cells)
            visit(static_cast<std::size_t>(c.Book),
                  static_cast<std::size_t>(
                      std::lower_bound(FMonths.begin(), FMonths.end(), c.Month) - FMonths.begin()),
                  c.Net);
    };
    forEachCell([&](std::size_t book, std::size_t, double net) { bookList[book].Net += net; });

    // The largest |net| get lines of their own: only they are put in order.
    std::vector<std::int32_t> order(bookList.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::int32_t>(i);
    const std::size_t own = std::min<std::size_t>(OwnLines, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(own), order.end(),
                      [&](std::int32_t a, std::int32_t b) {
                          const TBookNumbers::TBook& x = bookList[static_cast<std::size_t>(a)];
                          const TBookNumbers::TBook& y = bookList[static_cast<std::size_t>(b)];
                          const double ax = std::fabs(x.Net);
                          const double ay = std::fabs(y.Net);
                          if (ax != ay)
                              return ax > ay;
                          if (x.HasBook != y.HasBook)
                              return !x.HasBook;
                          return x.Book < y.Book;
                      });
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
    forEachCell([&](std::size_t book, std::size_t at, double net) {
        FLines[static_cast<std::size_t>(lineOf[book])].Values[at] += net;
        all.Values[at] += net;
    });
    for (TLine& line : FLines)
        for (std::size_t i = 1; i < line.Values.size(); ++i)
            line.Values[i] += line.Values[i - 1];
}
