/*
 * Estimates how wide each worksheet column must be from its title, its cells and its Excel number
 * format. The constructor parses the formats once into one shape and one date width per column;
 * Reset then clears only the measurements, so one object can serve several sheets. AddTitle and
 * Add widen a running maximum or, for formatted numbers, keep just the extreme value of each sign.
 * Fitted comes last: it turns those extremes into widths and picks between the result and the
 * width the table gives. The table is held by reference and must outlive the object.
 */
#include "ColumnFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "WorkbookLayout.h"

namespace lwreport {

namespace {

// Excel's default column width, in characters.
constexpr double DefaultWidth = 8.43;
constexpr double Margin = 1;
constexpr double TitleBold = 1.1;
constexpr double MaxWidth = 255;

// East Asian wide and full-width characters (CJK, Hangul, Kana, full-width
// forms) take about two digits.
bool Wide(char16_t u) {
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
           (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
           (u >= 0xFFE0 && u <= 0xFFE6);
}

// The format's sections, split at the ";" outside quotes.
std::vector<QString> Sections(const QString& format) {
    // Starting with one empty section means that even an empty format yields sections[0], which
    // ParseFormat reads without a check.
    std::vector<QString> sections(1);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\\' && i + 1 < format.size()) {
            // Both characters are copied so that an escaped ";" or quote neither splits nor opens
            // anything here, and ParseSection still sees the escape: 0\;0;-0 gives 0\;0 and -0.
            sections.back() += c;
            sections.back() += format[++i];
            continue;
        } else if (!quoted && c == u';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// The widest text of a date format: a code shows as many digits as it has
// letters, at least two ("m" for 10 to 12), a month or day name ("mmm",
// "dddd") up to nine letters; quotes and escapes show their text.
double DateFormatWidth(const QString& format) {
    double width = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        const QChar code = c.toLower();
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            width += ColumnFit::TextWidth(QString(c));
        } else if (c == u'\\' && i + 1 < format.size()) {
            width += ColumnFit::TextWidth(QString(format[++i]));
        } else if (c == u'[') {
            // Stops on the "]", which the loop's own increment then steps over; a bracket that is
            // not closed swallows the rest of the format.
            while (i < format.size() && format[i] != u']')
                ++i;
        } else if (code == u'y' || code == u'm' || code == u'd' || code == u'h' || code == u's') {
            qsizetype run = 1;
            while (i + 1 < format.size() && format[i + 1].toLower() == code) {
                ++run;
                ++i;
            }
            // "yyyy-mm-dd" adds 4 + 1 + 2 + 1 + 2 = 10, while "mmmm" counts 9 for a name such as
            // September.
            width += run >= 4 && code != u'y' ? 9 : std::max<qsizetype>(run, 2);
        } else {
            width += ColumnFit::TextWidth(QString(c));
        }
    }
    return width;
}

} // namespace

ColumnFit::ColumnFit(const ReportTable& table) : FTable(table) {
    for (const ReportColumn& column : table.Columns()) {
        // A date column gets the General shape, because its format holds date codes that
        // ParseSection would misread; a plain number in such a column is therefore measured one by
        // one.
        FShapes.push_back(
            ParseFormat(column.Kind == ColumnKind::Date ? QString() : column.NumberFormat));
        FDateWidths.push_back(
            DateFormatWidth(column.Kind == ColumnKind::Date && !column.NumberFormat.isEmpty()
                                ? column.NumberFormat
                                : QStringLiteral("yyyy-mm-dd")));
    }
    // Has to follow the loop, since Reset sizes the measurements from FShapes.
    Reset();
}

void ColumnFit::Reset() {
    FMeasures.assign(FShapes.size(), Measure());
}

double ColumnFit::TextWidth(const QString& text) {
    double width = 0;
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        const char16_t u = *p;
        // Control characters, line breaks among them, take no width.
        if (u < 0x20)
            continue;
        if (QChar::isHighSurrogate(u)) {
            width += 2; // emoji and the rarer CJK ideographs
            // The low half is skipped only when it is really there, so a lone high surrogate at
            // the end of the text does not read past it.
            if (p + 1 < end && QChar::isLowSurrogate(p[1]))
                ++p;
        } else
            width += Wide(u) ? 2 : 1;
    }
    return width;
}

// The column must be a valid index of the table, as in Add and Fitted. A ten-character title
// counts as 11.
void ColumnFit::AddTitle(int column, const QString& title) {
    Measure& m = FMeasures[static_cast<size_t>(column)];
    m.Widest = std::max(m.Widest, TextWidth(title) * TitleBold);
}

void ColumnFit::Add(int column, const CellValue& value) {
    const auto c = static_cast<size_t>(column);
    Measure& m = FMeasures[c];
    switch (value.Kind) {
    case CellKind::Empty:
        return;
    case CellKind::Text:
        // No text of n units is wider than 2n.
        if (double(value.Text.size()) * 2 > m.Widest)
            m.Widest = std::max(m.Widest, TextWidth(value.Text));
        return;
    case CellKind::Boolean:
        m.Widest = std::max(m.Widest, 5.0); // FALSE
        return;
    case CellKind::Date: {
        double serial = 0;
        // A date that has no Excel serial is measured by its fallback text instead of the column's
        // date format.
        m.Widest = std::max(m.Widest, ExcelDateSerial(value.Number, serial)
                                          ? FDateWidths[c]
                                          : TextWidth(DateFallbackText(value.Number)));
        return;
    }
    case CellKind::Number:
        break;
    }
    const double v = value.Number;
    if (!std::isfinite(v)) {
        m.Widest = std::max(m.Widest, 4.0); // -INF
        return;
    }
    if (FShapes[c].General) {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%.10g", v);
        // Ten significant digits, capped at 11 characters: 123456789012 prints as 1.23456789e+11,
        // 14 characters, and counts 11.
        m.Widest = std::max(m.Widest, std::min(11.0, double(n)));
    } else if (v > 0)
        m.MaxPositive = std::max(m.MaxPositive, v);
    else if (v < 0)
        m.MaxNegative = std::max(m.MaxNegative, -v);
    else
        m.Zero = true;
}

ColumnFit::Section ColumnFit::ParseSection(const QString& section) {
    Section s;
    bool afterPoint = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        switch (c.unicode()) {
        case u'"': {
            const qsizetype close = section.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? section.size() : close;
            s.Literal += TextWidth(section.mid(i + 1, end - i - 1));
            // Leaves i on the closing quote for the loop to step over; without a closing quote the
            // rest of the section is literal.
            i = end;
            break;
        }
        case u'\\':
        case u'_': // "_x": the width of x
            if (i + 1 < section.size())
                s.Literal += TextWidth(section.mid(++i, 1));
            break;
        case u'*': // fills the cell: nothing of its own
            // Skips the fill character too, which would otherwise be counted as literal text or as
            // a digit place.
            ++i;
            break;
        case u'[': {
            const qsizetype close = section.indexOf(u']', i + 1);
            i = close < 0 ? section.size() : close;
            break;
        }
        case u'0':
        case u'#':
        case u'?':
            // A "#" before the point adds nothing, as it shows no digit when there is none; after
            // the point it counts as a full place, which gives the widest case.
            if (afterPoint)
                ++s.Decimals;
            else if (c != u'#')
                ++s.IntegerZeros;
            break;
        case u'.':
            if (afterPoint)
                s.Literal += 1;
            afterPoint = true;
            s.Point = true;
            break;
        case u',':
            if (!afterPoint)
                s.Grouping = true;
            break;
        case u'%':
            s.Percent = true;
            s.Literal += 1;
            break;
        case u'E':
        case u'e':
            // The exponent: the rest of the section is as wide as it reads.
            s.Scientific = true;
            // For "0.00E+00" this adds 4 for "E+00"; with one integer digit, the point and two
            // decimals SectionWidth gets 8, the length of 1.23E+00.
            s.Literal += double(section.size() - i);
            i = section.size();
            break;
        default:
            s.Literal += TextWidth(QString(c));
            break;
        }
    }
    return s;
}

ColumnFit::NumberShape ColumnFit::ParseFormat(const QString& format) {
    NumberShape shape;
    if (format.isEmpty() || format.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return shape;
    shape.General = false;
    const std::vector<QString> sections = Sections(format);
    shape.Positive = ParseSection(sections[0]);
    shape.OwnNegative = sections.size() > 1;
    // Without a section of its own a negative number borrows the positive one, and MeasuredWidth
    // adds the minus sign.
    shape.Negative = shape.OwnNegative ? ParseSection(sections[1]) : shape.Positive;
    shape.OwnZero = sections.size() > 2;
    shape.Zero = shape.OwnZero ? ParseSection(sections[2]) : shape.Positive;
    return shape;
}

// For 1234567.891 in "#,##0.00": 7 digits, 2 separators, and 3 for the point and decimals make 12,
// as in 1,234,567.89.
double ColumnFit::SectionWidth(const Section& s, double magnitude) {
    if (s.Scientific)
        return s.IntegerZeros + (s.Point ? 1 + s.Decimals : 0) + s.Literal;
    double value = s.Percent ? magnitude * 100 : magnitude;
    const double scale = std::pow(10.0, s.Decimals);
    // Rounds first because rounding can add a digit: 999.999 with two decimals shows as 1000.00.
    // Huge values skip this, as the scaled product could overflow to infinity.
    if (value * scale < 1e300)
        value = std::round(value * scale) / scale;
    // Below 1 only the format's zeros count, which also keeps log10 away from zero.
    const int digits =
        std::max(s.IntegerZeros, value >= 1 ? int(std::floor(std::log10(value))) + 1 : 0);
    const int groups = s.Grouping && digits > 0 ? (digits - 1) / 3 : 0;
    return digits + groups + (s.Point ? 1 + s.Decimals : 0) + s.Literal;
}

// One value per sign is enough because a section's width does not shrink as the magnitude grows.
// The maxima start at -1, so the tests against 0 leave out signs that never occurred.
double ColumnFit::MeasuredWidth(int column) const {
    const auto c = static_cast<size_t>(column);
    const Measure& m = FMeasures[c];
    const NumberShape& shape = FShapes[c];
    double widest = m.Widest;
    if (m.MaxPositive > 0)
        widest = std::max(widest, SectionWidth(shape.Positive, m.MaxPositive));
    if (m.MaxNegative > 0)
        widest = std::max(widest, SectionWidth(shape.Negative, m.MaxNegative) +
                                      (shape.OwnNegative ? 0 : 1)); // the minus sign
    if (m.Zero)
        widest = std::max(widest, SectionWidth(shape.Zero, 0));
    return widest;
}

ReportColumn ColumnFit::Fitted(int column) const {
    ReportColumn fitted = FTable.Column(column);
    const bool own = fitted.Width > 0 && std::isfinite(fitted.Width);
    if (!own) {
        fitted.Width = DefaultWidth;
        fitted.Unit = WidthUnit::Characters;
    }
    const double measured = MeasuredWidth(column);
    // Nothing with a width was added, so the grid's or default width stands without a margin.
    if (measured <= 0)
        return fitted;
    ReportColumn needed = fitted;
    needed.Width = std::min(MaxWidth, measured + Margin);
    needed.Unit = WidthUnit::Characters;
    // Both widths go through ExcelColumnWidth because their units may differ; on a tie the column
    // keeps its own width and unit. A total of 100,000,000.00 measures 14 and asks for 15.
    return ExcelColumnWidth(needed) > ExcelColumnWidth(fitted) ? needed : fitted;
}

} // namespace lwreport
