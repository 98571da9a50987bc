/*
 * Paints ledger rows and three closing total lines as a framed table into a PDF. The number of
 * pages is worked out from font heights before anything is drawn, because each page foot names the
 * total. One running line index then passes through the rows and the closing lines across page
 * breaks, while small helpers turn raw doubles into cell text. All positions are in dots of the
 * writer's resolution, so layout and drawing must use the same resolution.
 */
#include "LedgerPdfLimit.h"

#include "CivilDays.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int Dpi = 1200;

QString DateText(double dateTime) {
    const lwlimits::TCivilDate c = lwlimits::CivilOfDateTime(dateTime);
    const int y = static_cast<int>(c.Year);
    const unsigned m = c.Month;
    const unsigned d = c.Day;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
    // A four-digit year makes the text exactly ten characters.
    return QString::fromLatin1(text, 10);
}

// "#,##0.00"
QString AmountText(double value) {
    char digits[64];
    const int n = std::snprintf(digits, sizeof digits, "%.2f", std::fabs(value));
    char out[96];
    int at = 0;
    // The sign depends on the rounded cents, so -0.004 gives "0.00" and not "-0.00".
    if (value < 0 && std::round(std::fabs(value) * 100) != 0)
        out[at++] = '-';
    // Two decimals and the point take three characters, the rest are whole digits: "1234567.50"
    // has 10, so 7 are whole and commas go before indexes 1 and 4, giving "1,234,567.50".
    const int whole = n - 3;
    for (int i = 0; i < whole; ++i) {
        if (i > 0 && (whole - i) % 3 == 0)
            out[at++] = ',';
        out[at++] = digits[i];
    }
    for (int i = whole; i < n; ++i)
        out[at++] = digits[i];
    return QString::fromLatin1(out, at);
}

QFont Font(double points, bool bold) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

// The length of Books sets the row count; the other columns are read at the same indexes, so they
// must be at least as long, and every pointer must be set.
int WriteLedgerPdfLimit(const QString& file, const LedgerPdfRows& rows, const LedgerPdfLook& look) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    QPdfWriter writer(&out);
    // Set before the font metrics below, which measure in the writer's dots.
    writer.setResolution(Dpi);
    std::vector<double> widths;
    double total = 0;
    for (double w : look.Widths) {
        // From 96 to 1200 dots per inch: a column of 80 pixels becomes 1000 dots.
        widths.push_back(w * Dpi / 96);
        total += widths.back();
    }
    QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                     QPageLayout::Millimeter);
    if (total > page.paintRectPixels(Dpi).width())
        page.setOrientation(QPageLayout::Landscape);
    writer.setPageLayout(page);
    const QRect area = page.paintRectPixels(Dpi);
    const double width = area.width();
    const double height = area.height();

    const QFont titleFont = Font(14, true), headerFont = Font(9, true), bodyFont = Font(9, false),
                footerFont = Font(8, false);
    const double padding = Dpi * 2.0 / 72;
    const double titleHeight = QFontMetricsF(titleFont, &writer).height() * 2;
    const double headerHeight = QFontMetricsF(headerFont, &writer).height() + 2 * padding;
    const double rowHeight = QFontMetricsF(bodyFont, &writer).height() + 2 * padding;
    const double footerHeight = QFontMetricsF(footerFont, &writer).height() * 2;
    const std::size_t n = rows.Books->size();
    // The three closing lines are paged like rows, so an empty ledger still gives a page.
    const std::size_t lines = n + 3;
    // At least one line a page keeps the division below from dividing by zero.
    const auto perPage = static_cast<std::size_t>(std::max(
        1.0, std::floor((height - titleHeight - headerHeight - footerHeight) / rowHeight)));
    // Rounds up: 103 lines at 50 a page give 152 / 50 = 3 pages.
    const std::size_t pages = (lines + perPage - 1) / perPage;

    // The totals, exact in cents.
    long long cents[3] = {0, 0, 0};
    // Each amount is rounded to cents before adding, so no binary error builds up. Any kind but 1
    // counts as a write-back, matching the name shown in its row; slot 0 stays unused.
    for (std::size_t r = 0; r < n; ++r)
        cents[(*rows.Kinds)[r] == 1 ? 1 : 2] += std::llround((*rows.Amounts)[r] * 100);
    const QString kinds[] = {QString(), QStringLiteral("计提"), QStringLiteral("回补")};
    const QString labels[] = {QStringLiteral("计提合计"), QStringLiteral("回补合计"),
                              QStringLiteral("净额")};
    const double totals[] = {cents[1] / 100.0, cents[2] / 100.0, (cents[1] - cents[2]) / 100.0};

    QPainter painter(&writer);
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, Dpi / 144.0));
    painter.setPen(pen);
    const int left = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const int right = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    const auto cell = [&](double x, double y, double w, double h, const QString& text, int flags) {
        painter.drawRect(QRectF(x, y, w, h));
        if (!text.isEmpty())
            painter.drawText(QRectF(x + padding, y, w - 2 * padding, h), flags, text);
    };
    std::size_t line = 0;
    for (std::size_t p = 0; p < pages; ++p) {
        // The writer starts on its first page, so a new one is needed only between pages.
        if (p > 0)
            writer.newPage();
        painter.setFont(titleFont);
        painter.drawText(QRectF(0, 0, width, titleHeight), Qt::AlignCenter, look.Title);
        double y = titleHeight;
        painter.setFont(headerFont);
        double x = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            cell(x, y, widths[c], headerHeight, look.ColumnTitles.value(static_cast<int>(c)),
                 Qt::AlignHCenter | Qt::AlignVCenter);
            x += widths[c];
        }
        y += headerHeight;
        painter.setFont(bodyFont);
        // `line` is not reset per page, so the closing lines may fall on a later page than the
        // last row.
        for (std::size_t k = 0; k < perPage && line < lines; ++k, ++line, y += rowHeight) {
            QString texts[4];
            if (line < n) {
                // A number outside the list gives an empty text, and the cell keeps its frame.
                texts[0] = rows.BookNames->value(static_cast<int>((*rows.Books)[line]));
                texts[1] = DateText((*rows.Dates)[line]);
                texts[2] = kinds[(*rows.Kinds)[line] == 1 ? 1 : 2];
                texts[3] = AmountText((*rows.Amounts)[line]);
            } else {
                const std::size_t f = line - n;
                if (f == 0)
                    texts[0] = QStringLiteral("共 %1 行")
                                   .arg(QLocale(QLocale::C).toString(static_cast<qlonglong>(n)));
                texts[2] = labels[f];
                texts[3] = AmountText(totals[f]);
            }
            x = 0;
            // `texts` has four entries, so further columns get a title but no body cell.
            for (std::size_t c = 0; c < widths.size() && c < 4; ++c) {
                cell(x, y, widths[c], rowHeight, texts[c], c == 1 ? left : right);
                x += widths[c];
            }
        }
        painter.setFont(footerFont);
        painter.drawText(QRectF(0, height - footerHeight, width, footerHeight), Qt::AlignCenter,
                         QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(pages));
    }
    // Ending the painter completes the PDF, so it must come before the file is closed.
    if (!painter.end())
        return 0;
    out.close();
    // Asked after closing, since closing flushes buffered bytes and that write can still fail.
    return out.error() == QFileDevice::NoError ? static_cast<int>(pages) : 0;
}
