/*
 * Divides the table's rows among sheets and converts names, widths, dates and texts to forms Excel
 * takes. The constructor does the dividing once, and FirstRow, RowsOn and SheetName answer from
 * its results. The remaining functions keep no state and work on single values.
 */
#include "WorkbookLayout.h"

#include <algorithm>
#include <cmath>

#include "rtl/DateUtils.h"

namespace lwreport {

namespace {

constexpr qsizetype MaxSheetName = 31;

// Drops the forbidden characters first, then outer spaces and apostrophes: " 'A/B' " becomes "AB".
// The result can be empty, which SheetName answers with numbered names.
QString SheetBaseName(const QString& title) {
    QString name;
    for (QChar c : title) {
        if (c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' ||
            c == u'\\' || c.category() == QChar::Other_Control)
            continue;
        name += c;
    }
    name = name.trimmed();
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    return name.trimmed();
}

// s cut to at most n UTF-16 units, not inside a surrogate pair.
QString CutTo(const QString& s, qsizetype n) {
    if (s.size() <= n)
        return s;
    // The last unit kept would be the first half of a pair, so it goes too.
    if (n > 0 && s[n - 1].isHighSurrogate())
        --n;
    return s.left(n);
}

} // namespace

WorkbookLayout::WorkbookLayout(const ReportTable& table, qint64 maxRowsPerSheet)
    : FBaseName(SheetBaseName(table.Title())), FRowCount(std::max<qint64>(0, table.RowCount())),
      FHasTitle(!table.Title().isEmpty()) {
    FHeaderRows = FHasTitle ? 2 : 1;
    // With a title, 65,536 rows leave 65,534 for the table. The minimum of 1 keeps the division
    // below from dividing by zero.
    FRowsPerSheet = std::max<qint64>(1, maxRowsPerSheet - FHeaderRows);
    FSheetCount =
        static_cast<int>(std::max<qint64>(1, (FRowCount + FRowsPerSheet - 1) / FRowsPerSheet));
    FFrozenColumns = std::clamp(table.FrozenColumns(), 0, table.ColumnCount());
    FLastFirstRow = (FSheetCount - 1) * FRowsPerSheet;
    // The footer is the table's last rows; only the last break can fall
    // inside it, since it is shorter than a sheet.
    const qint64 footer = std::clamp<qint64>(table.FooterRows(), 0, FRowCount);
    const qint64 dataEnd = FRowCount - footer;
    // With 65,534 rows per sheet, 65,540 rows and a footer of 10, the data ends at 65,530, before
    // the break. The last sheet then starts at 65,529 and holds 11 rows.
    if (FSheetCount > 1 && footer < FRowsPerSheet && dataEnd > 0 && dataEnd < FLastFirstRow)
        FLastFirstRow = dataEnd - 1;
}

qint64 WorkbookLayout::RowsOn(int sheet) const {
    if (sheet < 0 || sheet >= FSheetCount)
        return 0;
    const qint64 first = FirstRow(sheet);
    // Ending at the next sheet's start shortens the sheet before a break that was moved up.
    const qint64 end = sheet + 1 < FSheetCount ? FirstRow(sheet + 1) : FRowCount;
    return std::clamp<qint64>(end - first, 0, FRowsPerSheet);
}

QString WorkbookLayout::SheetName(int sheet) const {
    if (FBaseName.isEmpty())
        return QStringLiteral("Sheet%1").arg(sheet + 1);
    if (sheet == 0)
        return CutTo(FBaseName, MaxSheetName);
    const QString suffix = QStringLiteral(" (%1)").arg(sheet + 1);
    // The suffix is counted before cutting, so numbers survive long titles: " (2)" leaves 27
    // units.
    return CutTo(FBaseName, MaxSheetName - suffix.size()) + suffix;
}

// 75 pixels make (75 - 5) / 7 = 10 characters, stored as 75 / 7 rounded down to 1/256, or
// 10.7109375. Up to 12 pixels, padding shrinks in proportion. The negated test also catches NaN.
double ExcelColumnWidth(const ReportColumn& column) {
    if (!(column.Width > 0) || !std::isfinite(column.Width))
        return 0;
    constexpr double digit = 7, padding = 5;
    double chars = column.Width;
    if (column.Unit == WidthUnit::Pixels)
        chars = column.Width <= 12 ? column.Width / 12.0 : (column.Width - padding) / digit;
    chars = std::min(chars, 255.0);
    double pixels = chars < 1 ? std::floor(chars * (digit + padding) + 0.5)
                              : std::floor(chars * digit + 0.5) + padding;
    return std::floor(pixels / digit * 256.0) / 256.0;
}

bool ExcelDateSerial(TDateTime value, double& serial) {
    if (!std::isfinite(value) || value < 2 || value >= 2958466) // 1900-01-01 .. 9999-12-31
        return false;
    // Day 60 (1900-02-28) becomes 59, while 61 (1900-03-01) stays.
    serial = value < 61 ? value - 1 : value;
    return true;
}

QString CellText(const QString& text) {
    return CutTo(text, MaxCellText);
}

QString DateFallbackText(TDateTime value) {
    // Values out of range, or that DateTimeToStr throws on, come out as plain numbers.
    if (std::isfinite(value) && std::fabs(value) < 3e6) {
        try {
            return DateTimeToStr(value);
        } catch (const std::exception&) {
        }
    }
    return NumberFallbackText(value);
}

QString NumberFallbackText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return QString::number(value, 'g', 15);
}

} // namespace lwreport
