#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "data/DisplayFormat.h"

namespace {

struct MaskCase {
    const char* Mask;
    double Value;
    const char* Expected; // with "," thousands and "." decimals
};

class DisplayMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(DisplayMask, FormatsWithCommaAndPoint) {
    const MaskCase& c = GetParam();
    TNumberFormat sep;
    sep.DecimalSeparator = QStringLiteral(".");
    sep.ThousandSeparator = QStringLiteral(",");
    EXPECT_EQ(TFloatFormat(QString::fromUtf8(c.Mask)).Format(c.Value, sep),
              QString::fromUtf8(c.Expected))
        << c.Mask << " " << c.Value;
    // Into a string reused from a longer text, and one shared with another
    // string, which keeps its own text.
    QString reused = QStringLiteral("a longer text written before, thirty-odd chars");
    // A QString copy shares its characters until one side is written, so a Format that filled the
    // buffer of reused without detaching would change shared as well.
    const QString shared = reused;
    TFloatFormat(QString::fromUtf8(c.Mask)).Format(c.Value, sep, reused);
    EXPECT_EQ(reused, QString::fromUtf8(c.Expected)) << c.Mask << " " << c.Value;
    EXPECT_EQ(shared, QStringLiteral("a longer text written before, thirty-odd chars"));
    TFloatFormat(QString::fromUtf8(c.Mask)).Format(c.Value, sep, reused);
    EXPECT_EQ(reused, QString::fromUtf8(c.Expected)) << c.Mask << " " << c.Value;
}

// 2.675 is stored slightly below that decimal, so rounding the binary value would give 2.67;
// rounding the digits 2675 gives 2.68. 9007199254740993 has no double of its own and is already
// ...992 when Format gets it. A percent sign is plain text and scales nothing. An empty second
// section falls back to the first with a minus sign, and -0.001 takes the zero section because it
// rounds to zero. With 0.0E+0, 9.96 rounds up to 10.0 and is written 1.0E+1.
INSTANTIATE_TEST_SUITE_P(
    Masks, DisplayMask,
    ::testing::Values(
        // The ledger's columns.
        MaskCase{",##0.00##", 1234567.123456, "1,234,567.1235"},
        MaskCase{",##0.00########", 1.5, "1.50"}, MaskCase{",##0.00######", 0, "0.00"},
        MaskCase{",##0.00######", 1234.5, "1,234.50"},
        MaskCase{",##0.00######", 0.123456789, "0.12345679"},
        MaskCase{",##0.00######", -18518.50694444, "-18,518.50694444"},
        MaskCase{",##0.00########", 1.0234567891, "1.0234567891"},
        MaskCase{",##0.00##", 999999.99996, "1,000,000.00"},
        // Rounding half away from zero on the decimal digits.
        MaskCase{"0.00", 2.675, "2.68"}, MaskCase{"0.00", -2.675, "-2.68"},
        MaskCase{"0.00", 1.005, "1.01"}, MaskCase{"0", 2.5, "3"}, MaskCase{"0", -2.5, "-3"},
        MaskCase{"#,##0", 999.5, "1,000"}, MaskCase{"0.00", 0.005, "0.01"},
        MaskCase{"0.00", 0.004, "0.00"}, MaskCase{"0.0", 1.45, "1.5"},
        MaskCase{"0.00", 0.125, "0.13"},
        // Rounded from the shortest text that reads back as the same double,
        // never from fewer digits.
        MaskCase{",##0.00##", 999999999999.9999, "999,999,999,999.9999"},
        MaskCase{",##0.00######", 123456789.12345678, "123,456,789.12345678"},
        MaskCase{",##0.00######", 382123534.8693304, "382,123,534.8693304"},
        MaskCase{",##0.00######", 149894974.81, "149,894,974.81"},
        MaskCase{",##0.00########", 1.0646, "1.0646"},
        MaskCase{",##0.00########", 0.1 + 0.2, "0.30"},
        MaskCase{"0.00000000000000000", 0.1 + 0.2, "0.30000000000000004"},
        MaskCase{"0.00000000000000000", 0.1, "0.10000000000000000"},
        MaskCase{"0.00", 9007199254740993.0, "9007199254740992.00"},
        MaskCase{"#,##0", 12345678901234567890.0, "12,345,678,901,234,567,000"},
        MaskCase{",##0.00##", -99999.99995, "-100,000.00"},
        MaskCase{",##0.00", 999999999999.995, "1,000,000,000,000.00"},
        MaskCase{",##0.00######", 1e-7, "0.0000001"}, MaskCase{"0.00", 5e-324, "0.00"},
        MaskCase{"0.00E+00", 123456789.12345678, "1.23E+08"},
        // A value that rounds to zero has no sign.
        MaskCase{"0.00", -0.001, "0.00"},
        // Optional digits, padding, literals, sections.
        MaskCase{"#.##", 0.5, ".5"}, MaskCase{"#.##", 12, "12"}, MaskCase{"000", 7, "007"},
        MaskCase{"#,##0", -1234567, "-1,234,567"}, MaskCase{",0", 1000, "1,000"},
        MaskCase{"#,##0.00", 1e15, "1,000,000,000,000,000.00"},
        MaskCase{"'Total: '#,##0.00", 1234.5, "Total: 1,234.50"},
        MaskCase{"0.00%", 12.345, "12.35%"}, MaskCase{"0.00;(0.00)", -5, "(5.00)"},
        MaskCase{"0.00;(0.00);'zero'", 0, "zero"}, MaskCase{"0.00;;'zero'", -0.001, "zero"},
        MaskCase{"0.00;", -1.5, "-1.50"},
        // Scientific notation.
        MaskCase{"0.00E+00", 12345, "1.23E+04"}, MaskCase{"0.00E-00", 0.000123, "1.23E-04"},
        MaskCase{"0.0E+0", 9.96, "1.0E+1"}));

TEST(DisplayMaskLocale, UsesTheLocaleSeparators) {
    // German: "." groups thousands and "," separates decimals.
    const TNumberFormat de = TNumberFormat::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(de.DecimalSeparator, QStringLiteral(","));
    EXPECT_EQ(TFloatFormat(QStringLiteral(",##0.00##")).Format(1234567.123456, de),
              QStringLiteral("1.234.567,1235"));
    EXPECT_EQ(TFloatFormat(QStringLiteral(",##0.00########")).Format(1.5, de),
              QStringLiteral("1,50"));
    // French groups with a (narrow) no-break space.
    const TNumberFormat fr = TNumberFormat::FromLocale(QLocale(QLocale::French, QLocale::France));
    // The separator is taken from fr because the kind of space depends on the locale data in use.
    EXPECT_EQ(TFloatFormat(QStringLiteral(",##0.00")).Format(-1234.5, fr),
              QStringLiteral("-1") + fr.ThousandSeparator + QStringLiteral("234,50"));
    // The text expected above is built from the same separator, so it would match even if French
    // grouped with commas; this check rules that out.
    EXPECT_NE(fr.ThousandSeparator, QStringLiteral(","));
}

TEST(DisplayMaskLocale, GlobalSeparatorsCanBeReplacedAndReset) {
    TNumberFormat custom;
    custom.DecimalSeparator = QStringLiteral(",");
    custom.ThousandSeparator = QStringLiteral("'");
    SetNumberFormat(custom);
    EXPECT_EQ(TFloatFormat::FormatFloat(QStringLiteral("#,##0.00"), 12345.678),
              QStringLiteral("12'345,68"));
    // No mask: the general text with the decimal separator in force.
    EXPECT_EQ(TFloatFormat().Format(1.5), QStringLiteral("1,5"));
    // The checks before this are EXPECTs, which carry on after a mismatch, so the reset still runs
    // and later tests do not inherit the apostrophe.
    ResetNumberFormat();
    EXPECT_EQ(NumberFormat().DecimalSeparator,
              TNumberFormat::FromLocale(QLocale::system()).DecimalSeparator);
}

TEST(DisplayMaskLocale, EmptyMaskGivesTheGeneralText) {
    TNumberFormat sep;
    // Without a mask the integer digits are not grouped and the six decimals stay unrounded.
    EXPECT_EQ(TFloatFormat().Format(1234567.123456, sep), QStringLiteral("1234567.123456"));
}

} // namespace

namespace {

// Reference: the shortest decimal form of |v| (std::to_chars), rounded half
// away from zero at `maxDec` places on the decimal digits, trailing zeros cut
// down to `minDec`, "," every three integer digits.
std::string Reference(double v, int minDec, int maxDec) {
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    std::string text(buf, r.ptr);
    const std::size_t e = text.find('e');
    // "d.ddde±x", or "de±x" for a single digit.
    std::string digits = text.substr(0, 1) + (e > 1 ? text.substr(2, e - 2) : std::string());
    const int exp = std::stoi(text.substr(e + 1));
    // Fixed notation with plenty of places: integer part . fraction.
    std::string intPart, frac;
    // The number of digits before the decimal point: 1234.5 is 1.2345e+03 and gives 4; 0.05 is
    // 5e-02 and gives -1, meaning one zero between the point and the first digit.
    const int pointPos = exp + 1;
    for (int i = 0; i < std::max(pointPos, 1); ++i)
        intPart += (i < pointPos && i < static_cast<int>(digits.size()))
                       ? digits[static_cast<std::size_t>(i)]
                       : '0';
    if (pointPos <= 0)
        intPart = "0";
    // One place more than maxDec is taken, as that digit decides the rounding. A negative idx is a
    // leading zero: for 0.05, i = 0 gives idx -1 and '0', i = 1 gives idx 0 and '5'.
    for (int i = 0; i < maxDec + 1; ++i) {
        const int idx = pointPos + i;
        frac += (idx >= 0 && idx < static_cast<int>(digits.size()))
                    ? digits[static_cast<std::size_t>(idx)]
                    : '0';
    }
    // Round at maxDec.
    std::string all = intPart + frac.substr(0, static_cast<std::size_t>(maxDec));
    // The first dropped digit alone decides, and rounding up is away from zero because fabs
    // removed the sign. With maxDec 4, 9.99996 gives all = "99999" and a dropped 6; the nines turn
    // to 0, i ends at -1 and the inserted 1 makes "100000", later cut into 10 and 0000.
    if (frac[static_cast<std::size_t>(maxDec)] >= '5') {
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<std::size_t>(i)] == '9')
            all[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[static_cast<std::size_t>(i)];
    }
    // Cut from the end, because a carry may have made the integer part one digit longer.
    std::string ip = all.substr(0, all.size() - static_cast<std::size_t>(maxDec));
    std::string dp = all.substr(all.size() - static_cast<std::size_t>(maxDec));
    while (static_cast<int>(dp.size()) > minDec && dp.back() == '0')
        dp.pop_back();
    while (ip.size() > 1 && ip.front() == '0')
        ip.erase(ip.begin());
    std::string grouped;
    // A comma follows a digit when a multiple of three digits remains: in 1234567 after the 1,
    // with six left, and after the 4, with three left.
    for (std::size_t i = 0; i < ip.size(); ++i) {
        grouped += ip[i];
        const std::size_t left = ip.size() - 1 - i;
        if (left > 0 && left % 3 == 0)
            grouped += ',';
    }
    // Tested after rounding, so -0.00001 at four places comes out as 0.00 without a sign.
    const bool zero = ip == "0" && dp.find_first_not_of('0') == std::string::npos;
    return (v < 0 && !zero ? "-" : "") + grouped + (dp.empty() ? "" : "." + dp);
}

TEST(DisplayMask, AgreesWithDecimalRoundingAcrossMagnitudes) {
    TNumberFormat sep;
    const TFloatFormat eight(QStringLiteral(",##0.00######"));
    const TFloatFormat four(QStringLiteral(",##0.00##"));
    std::uint64_t seed = 42;
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves 53 bits, which a double holds exactly; dividing by 2 to the 53rd gives
        // a unit in [0, 1).
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        const int magnitude = static_cast<int>(seed % 25) - 6; // 1e-6 .. 1e18
        double v = unit * std::pow(10.0, magnitude);
        if (i % 3 == 0) // values with few decimals, ties among them
            v = std::round(v * 1000) / 1000 + (i % 2 ? 0.0005 : 0.005);
        if (i % 5 == 0)
            v = -v;
        ASSERT_EQ(eight.Format(v, sep).toStdString(), Reference(v, 2, 8)) << v;
        ASSERT_EQ(four.Format(v, sep).toStdString(), Reference(v, 2, 4)) << v;
        ++checked;
    }
    EXPECT_EQ(checked, 20000);
}

// Values near the ties of `decimals` places, large and small: what the
// shortcut that rounds the scaled value must leave to the slow path.
std::vector<double> NearTies(int decimals, std::uint64_t seed) {
    std::vector<double> values;
    const double scale = std::pow(10.0, decimals);
    for (const double top : {1e3, 1e9, 1e12, 1e14, 3e14, 9.9e14}) {
        for (int i = 0; i < 200; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
            const double tie = (std::floor(unit * top) + 0.5) / scale;
            for (const double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)})
                values.push_back(i % 4 == 0 ? -v : v);
        }
    }
    return values;
}

// The ledger's masks near ties and across magnitudes: the shortest decimal
// form rounded, as the reference rounds it.
TEST(DisplayMask, AgreesWithDecimalRoundingNearTies) {
    TNumberFormat sep;
    for (const int most : {2, 4, 8, 10}) {
        const TFloatFormat mask(QStringLiteral(",##0.00") + QString(most - 2, u'#'));
        for (const double v : NearTies(most, 7 + static_cast<std::uint64_t>(most)))
            ASSERT_EQ(mask.Format(v, sep).toStdString(), Reference(v, 2, most)) << most << " " << v;
    }
}

// A mask of the common shape ([literal] digits [. digits] [literal], written
// from the rounded scaled value at once) against the same mask with an empty
// literal among its digits, which every value walks item by item: the same
// text for every value, mask and pair of separators.
TEST(DisplayMask, CommonShapeAgreesWithTheItemWalk) {
    const char* const masks[][2] = {
        {",##0.00", ",#''#0.00"},
        {",##0.00##", ",#''#0.00##"},
        {",##0.00######", ",#''#0.00######"},
        {",##0.00########", ",#''#0.00########"},
        {"0", "0''"},
        {"#,##0", "#''#,#0"},
        {"#.##", "#''.##"},
        {"000.0", "0''00.0"},
        {"0000000000.000", "0''000000000.000"},
        {"'¥'#,##0.00' 元'", "'¥'#''#,#0.00' 元'"},
        {"#,##0.00;(#,##0.00)", "#''#,#0.00;(#''#,#0.00)"},
        {"0.00;-0.00;'零'", "0''.00;-0''.00;'零'"},
        {"0.000000000000000000", "0''.000000000000000000"},
    };
    std::vector<double> values = {0,           0.37,
                                  1.11,        2.675,
                                  -2.675,      0.005,
                                  -0.004,      999.995,
                                  999999.995,  9.999999995,
                                  1e-7,        5e-324,
                                  1234567.891, -18518.50694444,
                                  1e14,        1e14 + 0.5,
                                  3500000.125, 123456789.12345678,
                                  9.99e14,     1e15,
                                  1e16,        -1e18};
    std::uint64_t seed = 99;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        const double v = unit * std::pow(10.0, static_cast<int>(seed % 24) - 9);
        values.push_back(i % 3 == 0 ? -v : v);
    }
    for (const int decimals : {2, 4, 8})
        for (const double v : NearTies(decimals, 3))
            values.push_back(v);
    TNumberFormat separators[3];
    separators[1].DecimalSeparator = QStringLiteral(",");
    separators[1].ThousandSeparator = QStringLiteral(".");
    separators[2].DecimalSeparator = QStringLiteral(" dot ");
    separators[2].ThousandSeparator = QStringLiteral("");
    for (const auto& [common, walked] : masks) {
        const TFloatFormat a(QString::fromUtf8(common));
        const TFloatFormat b(QString::fromUtf8(walked));
        for (const TNumberFormat& sep : separators)
            for (const double v : values)
                ASSERT_EQ(a.Format(v, sep), b.Format(v, sep)) << common << " " << v;
    }
}

// The mask sections both the display and the workbook formats are built on.
TEST(DisplayMaskSections, SplitAtSemicolonsOutsideQuotesAtMostThree) {
    struct Case {
        const char* Mask;
        QStringList Expected;
    };
    // An empty mask still yields one empty section, and empty sections after a semicolon are kept.
    // What follows the third section is dropped. Inside one kind of quote the other kind is
    // ordinary text.
    const Case cases[] = {
        {"", {""}},
        {"0.00", {"0.00"}},
        {"0.00;(0.00);-", {"0.00", "(0.00)", "-"}},
        {"0;;", {"0", "", ""}},
        {"0;1;2;3;4", {"0", "1", "2"}},
        {"'a;b'0;\"c;'d\"0", {"'a;b'0", "\"c;'d\"0"}},
        {"'open;0", {"'open;0"}}, // an unclosed quote runs to the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitMaskSections(QString::fromUtf8(c.Mask)), c.Expected) << c.Mask;
}

} // namespace
