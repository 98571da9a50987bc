/*
 * Groups raw columns by book in 128-bit integers, buckets signed amounts by book and month in
 * doubles, and draws lines into an image with Qt Charts. GroupByBook turns each amount into two
 * 64-bit halves with Scaled and sums them with Add; BucketByBookAndMonth gets its month numbers
 * from MonthOf. The entry points share no state. Both passes use the book number directly as an
 * array index, so it must lie in 0..maxBook.
 */
#include "ReserveLimits.h"

#include "CivilDays.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPainter>
#include <QResizeEvent>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace lwlimits {

namespace {

// 10^n, n in 0..18, from a table.
long double Power(int n) {
    static const long double powers[19] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                           1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                           1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
    return powers[std::clamp(n, 0, 18)];
}

// The amount as an integer at `decimals` decimals, as two's complement
// halves.
void Scaled(double d, int decimals, double scale, double direct, std::uint64_t& lo,
            std::uint64_t& hi) {
    const double m = std::fabs(d);
    // Below 10^(15 - decimals) the scaled value stays within 15 digits, which a double holds as a
    // whole number, so one rounding is enough: 12.34 at 2 decimals gives lo 1234, hi 0.
    if (m < direct) {
        const auto v = static_cast<std::int64_t>(std::nearbyint(d * scale));
        lo = static_cast<std::uint64_t>(v);
        // Sign extension: the high half of a negative value is all ones, so Add can sum both signs
        // without a subtraction.
        hi = v < 0 ? ~std::uint64_t{0} : 0;
        return;
    }
    long double v = 0;
    {
        // Larger amounts keep 15 significant digits and are filled up with zeros:
        // 12345678901234.56 has 14 whole digits, so 1 of 2 decimals is kept, and the result is
        // 1234567890123460.
        const int whole = static_cast<int>(std::floor(std::log10(m))) + 1;
        const int kept = std::clamp(15 - whole, 0, decimals);
        v = std::nearbyint(static_cast<long double>(d) * Power(kept)) * Power(decimals - kept);
    }
    const bool negative = v < 0;
    const long double a = std::fabs(v);
    const long double two64 = 18446744073709551616.0L;
    std::uint64_t h = static_cast<std::uint64_t>(std::floor(a / two64));
    std::uint64_t l = static_cast<std::uint64_t>(a - static_cast<long double>(h) * two64);
    if (negative) {
        // Negation over two words: invert both and add one; the one reaches the high half just
        // when the low half wraps to 0, as it does for -2^64.
        l = ~l + 1;
        h = ~h + (l == 0 ? 1 : 0);
    }
    lo = l;
    hi = h;
}

void Add(std::uint64_t& lo, std::uint64_t& hi, std::uint64_t l, std::uint64_t h) {
    // An unsigned sum smaller than one of its operands has wrapped, and that is the carry into the
    // high half.
    const std::uint64_t r = lo + l;
    hi += h + (r < lo ? 1 : 0);
    lo = r;
}

int MonthOf(double date) {
    const TCivilDate c = CivilOfDateTime(std::floor(date));
    const std::int64_t y = c.Year;
    const unsigned m = c.Month;
    // Numbering months through makes neighbours differ by 1 across a year's end: December 2023 is
    // 24287, January 2024 is 24288.
    return static_cast<int>(y * 12 + static_cast<int>(m) - 1);
}

} // namespace

std::vector<TBookGroup> GroupByBook(const std::int64_t* books, const double* dates,
                                    const std::int64_t* kinds, const double* amounts,
                                    std::size_t count, std::int64_t maxBook, int decimals) {
    // A book without rows keeps Rows 0 and HasDates false, so a reader must check that before
    // using First and Last.
    std::vector<TBookGroup> groups(static_cast<std::size_t>(maxBook + 1));
    const double scale = std::pow(10.0, decimals);
    const double direct = std::pow(10.0, 15 - decimals);
    for (std::size_t i = 0; i < count; ++i) {
        TBookGroup& g = groups[static_cast<std::size_t>(books[i])];
        ++g.Rows;
        const double date = dates[i];
        // The first row sets both ends, because the default 0 would otherwise win the minimum
        // against every later date.
        if (!g.HasDates) {
            g.HasDates = true;
            g.First = g.Last = date;
        } else {
            g.First = std::min(g.First, date);
            g.Last = std::max(g.Last, date);
        }
        const double a = amounts[i];
        // The row is already counted and its date taken; a NaN or infinite amount or another kind
        // is left out of the sums alone.
        if (!std::isfinite(a) || (kinds[i] != 1 && kinds[i] != 2))
            continue;
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        Scaled(a, decimals, scale, direct, lo, hi);
        if (kinds[i] == 1)
            Add(g.AccruedLo, g.AccruedHi, lo, hi);
        else
            Add(g.WrittenLo, g.WrittenHi, lo, hi);
    }
    return groups;
}

std::vector<double> BucketByBookAndMonth(const std::int64_t* books, const double* dates,
                                         const std::int64_t* kinds, const double* amounts,
                                         std::size_t count, std::int64_t maxBook, int firstMonth,
                                         int lastMonth) {
    // The range is not known beforehand: one look at the dates and sets.
    double low = dates[0];
    // Both ends start from the first row, so count must be at least 1.
    double high = dates[0];
    std::int64_t top = 0;
    for (std::size_t i = 0; i < count; ++i) {
        low = std::min(low, dates[i]);
        high = std::max(high, dates[i]);
        top = std::max(top, books[i]);
    }
    // An empty result tells the caller that the given range is not the data's. The match must be
    // exact, so a range that is merely wider is refused too; it also keeps month - firstMonth
    // within one book's cells.
    if (MonthOf(low) != firstMonth || MonthOf(high) != lastMonth || top != maxBook)
        return {};
    const auto months = static_cast<std::size_t>(lastMonth - firstMonth + 1);
    std::vector<double> cells(static_cast<std::size_t>(maxBook + 1) * months, 0.0);
    // NaN differs from everything, so the first row computes its month; runs of equal dates then
    // reuse it and skip the calendar conversion.
    double lastDay = NAN;
    int month = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (dates[i] != lastDay) {
            lastDay = dates[i];
            month = MonthOf(lastDay);
        }
        const double a = amounts[i];
        if (!std::isfinite(a) || (kinds[i] != 1 && kinds[i] != 2))
            continue;
        cells[static_cast<std::size_t>(books[i]) * months +
              static_cast<std::size_t>(month - firstMonth)] += kinds[i] == 1 ? a : -a;
    }
    return cells;
}

QImage DrawChart(const std::vector<TLimitLine>& lines, const QSize& size, int lineWidth) {
    auto* chart = new QChart();
    chart->setAnimationOptions(QChart::NoAnimation);
    // Starting at 0 keeps the zero line on the value axis even when all amounts have one sign.
    double low = 0;
    double high = 0;
    for (const TLimitLine& l : lines) {
        auto* series = new QLineSeries();
        series->setName(l.Name);
        for (std::size_t i = 0; i < l.X.size(); ++i) {
            series->append(l.X[i], l.Y[i]);
            low = std::min(low, l.Y[i]);
            high = std::max(high, l.Y[i]);
        }
        chart->addSeries(series);
        // The pen is read after addSeries because the chart's theme gives the series its colour
        // there; just the width is changed.
        QPen pen = series->pen();
        pen.setWidth(lineWidth);
        series->setPen(pen);
    }
    auto* dates = new QDateTimeAxis();
    dates->setFormat(QStringLiteral("yyyy-MM"));
    // The ticks a reader of the chart needs: one per month end (up to 13),
    // seven amounts.
    const auto months = lines.empty() ? 0 : static_cast<int>(lines.front().X.size());
    dates->setTickCount(months <= 13 ? std::max(months, 2) : 8);
    auto* values = new QValueAxis();
    values->setRange(low, high);
    values->setTickCount(7);
    // Both axes must belong to the chart before a series can be attached to them below.
    chart->addAxis(dates, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    // The first line alone sets the time range, so its X must ascend and the other lines should
    // span the same dates.
    if (!lines.empty() && !lines.front().X.empty())
        dates->setRange(
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(lines.front().X.front())),
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(lines.front().X.back())));
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(dates);
        s->attachAxis(values);
    }
    // The view takes over the chart, and the chart its series and axes, so all of them go when the
    // view leaves scope.
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(size);
    // Laid out at that size, as a shown view is.
    QResizeEvent resized(size, QSize());
    // The view is never shown, so no resize event would come by itself; it is sent by hand, and
    // posted events are then delivered before rendering so that pending layout work is done.
    QCoreApplication::sendEvent(&view, &resized);
    chart->resize(QSizeF(size));
    QCoreApplication::sendPostedEvents();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.render(&painter);
    return image;
}

} // namespace lwlimits
