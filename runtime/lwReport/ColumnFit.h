#pragma once
// ColumnFit: the width each column of a worksheet needs, as a spreadsheet's
// "optimal width" sizes it: wide enough for the widest text the column shows
// (its title and every cell written, the footer rows included; the title row
// above, merged across the columns, does not count), and never narrower than
// the grid's width (or Excel's default width for a column without one). So a
// total of 100,000,000.00 and more is shown, not "###".
//
// The texts are measured as they are written and cheaply: a number's shown
// text is worked out from its column's Excel number format (digits, thousands
// separators, decimals, literal text, the negative section), which depends
// only on its sign and size, so each column keeps its largest value of each
// sign and measures those at the end (General numbers, whose text is not
// monotone, are measured one by one); a date is as wide as its format, a
// Boolean as "FALSE", a text counts its characters, East Asian wide ones
// twice. Widths are in Excel's character units (the width of the digit "0");
// the column titles, bold, count a tenth wider; one character of margin.

#include <QString>
#include <vector>

#include "ReportTable.h"

namespace lwreport {

class ColumnFit {
public:
    explicit ColumnFit(const ReportTable& table);

    // Starts a new sheet: forgets what was measured.
    void Reset();
    // The column titles.
    void AddTitle(int column, const QString& title);
    // A cell written in the column.
    void Add(int column, const CellValue& value);

    // The width the column gets: the grid's width and unit when they are
    // wide enough, else the measured width in characters (without Excel's
    // padding, as ReportColumn::Width counts).
    ReportColumn Fitted(int column) const;

    // The width of a text in character units.
    static double TextWidth(const QString& text);

private:
    // One section of an Excel number format, as far as its width goes.
    struct Section {
        int IntegerZeros = 0; // '0' digits before the point
        int Decimals = 0;     // digit places after the point
        bool Point = false;
        bool Grouping = false;
        bool Scientific = false;
        bool Percent = false;
        double Literal = 0; // literal text and fixed parts
    };
    struct NumberShape {
        bool General = true;
        Section Positive;
        Section Negative;
        Section Zero;
        bool OwnNegative = false;
        bool OwnZero = false;
    };
    struct Measure {
        double Widest = 0;       // texts, dates, Booleans, General numbers
        double MaxPositive = -1; // the largest positive value (-1: none)
        double MaxNegative = -1; // the largest |negative value|
        bool Zero = false;
    };

    static NumberShape ParseFormat(const QString& format);
    static Section ParseSection(const QString& section);
    static double SectionWidth(const Section& s, double magnitude);
    double NumberWidth(const NumberShape& shape, double value) const;
    double MeasuredWidth(int column) const;

    const ReportTable& FTable;
    std::vector<NumberShape> FShapes;
    std::vector<double> FDateWidths;
    std::vector<Measure> FMeasures;
};

} // namespace lwreport
