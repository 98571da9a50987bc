#pragma once
// Numeric display masks: the class library's FormatFloat masks that numeric
// fields' DisplayFormat holds, compiled once (TFloatFormat) and applied with
// the user's separators (TNumberFormat, taken from QLocale). Digits come from
// std::to_chars; no Qt number formatting is used.
//
// Mask characters:
//   0      a digit, always shown (leading/trailing zeros are kept)
//   #      a digit, shown only when significant (no leading/trailing zero)
//   .      the decimal separator (the first one; later ones are ignored)
//   ,      anywhere in the mask: thousands separators in the integer part
//   E+ E- e+ e-  scientific notation; the 0s after it give the exponent's
//          least number of digits; E+ always shows the exponent's sign
//   'x' "x"     literal text
//   ;      separates the sections for positive, negative and zero values
//   anything else is literal text (so "0.00%" appends a percent sign
//   without scaling the value, as the class library does).
// The value is rounded half away from zero to the last decimal the mask
// allows, working on its shortest exact decimal form: the shortest text that
// reads back as the same double (std::to_chars), so 2.675 shows as 2.68 with
// "0.00" and 123456789.12345678 keeps all its digits with eight decimals. A value that rounds to
// zero is formatted without a minus sign, with the zero section when there is one. With a negative
// section the value is formatted without its sign; otherwise a "-" goes in
// front. An empty mask gives the general format (FloatToStr) with the
// locale's decimal separator.
//
// Examples with "," and "." as separators: ",##0.00##" of 1234567.123456 is
// "1,234,567.1235"; ",##0.00########" of 1.5 is "1.50"; ",##0.00######" of 0
// is "0.00"; "#.##" of 0.5 is ".5".

#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

// The separators numbers are shown with.
struct TNumberFormat {
    QString DecimalSeparator = QStringLiteral(".");
    QString ThousandSeparator = QStringLiteral(",");

    static TNumberFormat FromLocale(const QLocale& locale);
};

// The separators in force: the user's locale's (QLocale::system()) until
// SetNumberFormat replaces them; ResetNumberFormat goes back to the locale.
const TNumberFormat& NumberFormat();
void SetNumberFormat(const TNumberFormat& format);
void ResetNumberFormat();

// The sections of a mask, split at each ';' outside quotes: at most three
// (positive, negative, zero values), further ones dropped; a mask without
// ';' (the empty one too) is one section.
QStringList SplitMaskSections(const QString& mask);

class TFloatFormat {
public:
    TFloatFormat() = default;
    explicit TFloatFormat(const QString& mask);

    const QString& Mask() const { return FMask; }
    bool IsEmpty() const { return FMask.isEmpty(); }
    QString Format(double value) const { return Format(value, NumberFormat()); }
    QString Format(double value, const TNumberFormat& separators) const;
    // The same text written into `out`, reusing its storage when it is not
    // shared: a loop over many values formats without allocating.
    void Format(double value, const TNumberFormat& separators, QString& out) const;

    // One-off formatting (compiles the mask each time).
    static QString FormatFloat(const QString& mask, double value);

    struct Item {
        enum Kind { Literal, Digit, Point, Exponent } Kind;
        QString Text;              // literal text
        bool Zero = false;         // '0' rather than '#'
        bool ExponentSign = false; // E+ rather than E-
        int ExponentDigits = 0;
    };
    struct Section {
        std::vector<Item> Items;
        int IntPlaceholders = 0;
        int MinIntDigits = 0;
        int DecPlaceholders = 0;
        int MinDecDigits = 0;
        int LiteralChars = 0;
        bool Simple = false; // [Prefix] digits [. digits] [Suffix]
        QString Prefix, Suffix;
        bool Thousands = false;
        bool Scientific = false;
        bool Empty = true;
    };

private:
    QString FMask;
    std::vector<Section> FSections;
};

// The general text of a double (up to 15 significant digits, "1E20") with
// the decimal separator in force.
QString FloatToDisplayText(double value);
