#pragma once
// The limits of the summary and chart benchmarks: the same work written
// straight over the raw columns, with no header of the product.
//
// - GroupByBook: one pass grouping the rows by account set in an array
//   indexed by the account-set number: the rows, the accruals and the
//   write-backs as exact integers at `decimals` decimals in 128 bits (the
//   amount rounded to 15 significant digits first, as a double holds), the
//   first and last date.
// - BucketByBookAndMonth: a look at the dates and account sets for their
//   range (checked against the range given), then one pass adding the signed
//   amount into an array of account set by month.
// - DrawChart: Qt Charts drawing given lines (x, y points) with a dates axis
//   and a value axis into an image of a given size.

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

namespace lwlimits {

struct TBookGroup {
    std::int64_t Rows = 0;
    std::uint64_t AccruedLo = 0, AccruedHi = 0;
    std::uint64_t WrittenLo = 0, WrittenHi = 0;
    double First = 0, Last = 0;
    bool HasDates = false;
};

// books: account-set numbers 0..maxBook; amounts may be NaN (nothing).
std::vector<TBookGroup> GroupByBook(const std::int64_t* books, const double* dates,
                                    const std::int64_t* kinds, const double* amounts,
                                    std::size_t count, std::int64_t maxBook, int decimals);

// Months counted as year * 12 + month - 1; the result is indexed
// book * (lastMonth - firstMonth + 1) + month - firstMonth.
std::vector<double> BucketByBookAndMonth(const std::int64_t* books, const double* dates,
                                         const std::int64_t* kinds, const double* amounts,
                                         std::size_t count, std::int64_t maxBook, int firstMonth,
                                         int lastMonth);

struct TLimitLine {
    QString Name;
    std::vector<double> X; // msecs since the epoch
    std::vector<double> Y;
};

// Lines `lineWidth` pixels wide, a tick per month end (up to 13) and seven
// amount ticks.
QImage DrawChart(const std::vector<TLimitLine>& lines, const QSize& size, int lineWidth);

} // namespace lwlimits
