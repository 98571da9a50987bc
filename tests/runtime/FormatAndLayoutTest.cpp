// The display-mask conversion, the sheet layout and the value conversions the
// two writers share.
#include <gtest/gtest.h>

#include "WorkbookReader.h"
#include "data/ExcelNumberFormat.h"
#include "runtime/lwReport/ColumnFit.h"
#include "runtime/lwReport/WorkbookLayout.h"

using namespace lwreport;
using lwreport::test::Boolean;
using lwreport::test::GeneratedTable;
using lwreport::test::Number;
using lwreport::test::Text;

// Feeds tables of inputs straight to the conversions and compares the answers, so no workbook is
// written or opened. Where the size of a report matters, a generated table supplies a row count
// and a title. Literals are UTF-8 and pass through QString and back, so the comparison is of
// contents, not pointers.
TEST(ExcelNumberFormat, TurnsDisplayMasksIntoExcelFormats) {
    const struct {
        const char* mask;
        const char* excel;
    } cases[] = {
        {"", ""},
        {",##0.00##", "#,##0.00##"},
        {",##0.00######", "#,##0.00######"},
        {"0.00", "0.00"},
        {"#,##0", "#,##0"},
        {"#,##0.00", "#,##0.00"},
        {",0", "#,##0"},
        {"0,000.00", "0,000.00"},
        {"00000", "00000"},
        {",00000", "00,000"},
        {"0.00,", "#,##0.00"},  // a trailing "," groups, never scales
        {"0.00%", "0.00\"%\""}, // "%" is text: no scaling, as the grid shows it
        {"#.##", "#.##"},
        {"0.0.0", "0.00"}, // later points are ignored
        {"0.###E+00", "0.###E+00"},
        {"0E-", "0E-0"},
        {"'¥'#,##0.00", "\"¥\"#,##0.00"},
        {"0.00\"元\"", "0.00\"元\""},
        {"0 'kg'", "0 \"kg\""},
        {"0.00 m", "0.00 \"m\""}, // letters would be date codes
        {"'a\"b'0", "\"a\"\\\"\"b\"0"},
        {"#,##0.00;(#,##0.00)", "#,##0.00;(#,##0.00)"},
        {"0.00;-0.00;'零'", "0.00;-0.00;\"零\""},
        {",0.00;;", "#,##0.00;-#,##0.00;#,##0.00"}, // empty sections as the grid fills them
        {"0;0;0;0", "0;0;0"},
        {"0.00';'0", "0.00\";\"0"}, // a quoted ";" separates nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExcelNumberFormat(QString::fromUtf8(c.mask)).toStdString(), c.excel)
            << "mask " << c.mask;
}

// Minutes arrive as "nn" and leave as "mm", which Excel reads as minutes only beside an hour or
// second code and otherwise as the month. Literal text such as 年 comes out quoted whether or not
// the format quoted it.
TEST(ExcelNumberFormat, TurnsDateFormatsIntoExcelCodes) {
    const struct {
        const char* format;
        const char* excel;
    } cases[] = {
        {"", "yyyy-mm-dd"},
        {"yyyy-mm-dd", "yyyy-mm-dd"},
        {"YYYY-MM-DD", "yyyy-mm-dd"},
        {"yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd hh:mm:ss"},
        {"hh:nn:ss.zzz", "hh:mm:ss.000"},
        {"yyyy/m/d", "yyyy/m/d"},
        {"yyyy'年'm'月'd'日'", "yyyy\"年\"m\"月\"d\"日\""},
        {"yyyy年m月", "yyyy\"年\"m\"月\""},
        {"h:nn am/pm", "h:mm AM/PM"},
        {"dd.mm.yy", "dd.mm.yy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExcelDateFormat(QString::fromUtf8(c.format)).toStdString(), c.excel)
            << "format " << c.format;
}

// Header rows count towards the limit: one on each sheet, two with a title. A titled sheet
// therefore holds 65534 data rows, and 3 * 65534 + 5 rows need four sheets with 5 on the last. An
// empty report still gets one sheet.
TEST(WorkbookLayout, SplitsRowsOverSheetsWithTheirHeaders) {
    const struct {
        const char* title;
        qint64 rows;
        int sheets;
        int header;
        qint64 lastSheetRows;
    } cases[] = {
        {"", 0, 1, 1, 0},
        {"台账", 0, 1, 2, 0},
        {"", 65535, 1, 1, 65535},
        {"", 65536, 2, 1, 1},
        {"台账", 65534, 1, 2, 65534},
        {"台账", 65535, 2, 2, 1},
        {"台账", 70000, 2, 2, 70000 - 65534},
        {"台账", 3 * 65534 + 5, 4, 2, 5},
    };
    for (const auto& c : cases) {
        GeneratedTable table(c.rows, [](qint64, int, CellValue&) {});
        table.SetTitle(QString::fromUtf8(c.title));
        const WorkbookLayout layout(table, 65536);
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.rows));
        EXPECT_EQ(layout.SheetCount(), c.sheets);
        EXPECT_EQ(layout.HeaderRows(), c.header);
        EXPECT_EQ(layout.RowsOn(layout.SheetCount() - 1), c.lastSheetRows);
        qint64 total = 0;
        for (int s = 0; s < layout.SheetCount(); ++s) {
            // total holds the rows of the sheets before s, so a gap or an overlap fails here. With
            // 70000 titled rows, sheet 1 must start at 65534 and hold 4466.
            EXPECT_EQ(layout.FirstRow(s), total);
            EXPECT_LE(layout.RowsOn(s) + layout.HeaderRows(), 65536);
            total += layout.RowsOn(s);
        }
        EXPECT_EQ(total, c.rows);
    }
}

// The footer (totals) rows stay on one sheet: a break that would fall inside
// them moves before the last data row. Limits of 6 and 7 rows a sheet (4 and
// 5 below the title and column titles) stand in for Excel's.
TEST(WorkbookLayout, ABreakNeverFallsInsideTheFooter) {
    const struct {
        qint64 limit, rows;
        int footer;
        std::vector<qint64> perSheet;
    } cases[] = {
        {6, 6, 3, {2, 4}},        // 3 data rows + 3 footer: break before the last data row
        {7, 8, 4, {3, 5}},        // 4 + 4: the break at the footer's second row moves
        {6, 7, 3, {4, 3}},        // 4 + 3: the break before the footer stays
        {6, 5, 1, {4, 1}},        // 4 + 1: the footer alone is whole
        {6, 4, 3, {4}},           // fits
        {6, 12, 3, {4, 4, 4}},    // 9 + 3: the footer starts a sheet
        {6, 13, 3, {4, 4, 1, 4}}, // 10 + 3
        {7, 12, 2, {5, 5, 2}},
        {6, 9, 4, {4, 4, 1}}, // a footer as long as a sheet is split as rows
        {6, 4, 4, {4}},
        {6, 5, 5, {4, 1}},
    };
    for (const auto& c : cases) {
        GeneratedTable table(c.rows, [](qint64, int, CellValue&) {});
        table.SetTitle(QStringLiteral("台账"));
        table.SetFooterRows(c.footer);
        const WorkbookLayout layout(table, c.limit);
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", rows " + std::to_string(c.rows) +
                     ", footer " + std::to_string(c.footer));
        std::vector<qint64> perSheet;
        qint64 next = 0;
        for (int s = 0; s < layout.SheetCount(); ++s) {
            EXPECT_EQ(layout.FirstRow(s), next);
            perSheet.push_back(layout.RowsOn(s));
            next += layout.RowsOn(s);
        }
        EXPECT_EQ(perSheet, c.perSheet);
        EXPECT_EQ(next, c.rows);
    }
}

// Sheets after the first get a number, and the title is cut so that the number still fits into 31
// characters: " (12)" takes 5 and leaves 26. A title with nothing usable left falls back to
// "Sheet" and the number.
TEST(WorkbookLayout, NamesSheetsAsExcelAllows) {
    const struct {
        const char* title;
        int sheet;
        const char* name;
    } cases[] = {
        {"", 0, "Sheet1"},
        {"", 2, "Sheet3"},
        {"风险金计提回补台账", 0, "风险金计提回补台账"},
        {"风险金计提回补台账", 1, "风险金计提回补台账 (2)"},
        {"a/b:c[d]*?\\e", 0, "abcde"},
        {"'quoted'", 0, "quoted"},
        {"[]", 1, "Sheet2"},
        {"0123456789012345678901234567890123456789", 0, "0123456789012345678901234567890"},
        {"0123456789012345678901234567890123456789", 11, "01234567890123456789012345 (12)"},
    };
    for (const auto& c : cases) {
        // Enough rows to make the sheet asked for exist: index 11 needs twelve sheets, so 12 *
        // 65534 rows.
        GeneratedTable table((c.sheet + 1) * qint64(65534), [](qint64, int, CellValue&) {});
        table.SetTitle(QString::fromUtf8(c.title));
        const WorkbookLayout layout(table, 65536);
        const QString name = layout.SheetName(c.sheet);
        EXPECT_EQ(name.toStdString(), c.name) << c.title;
        EXPECT_LE(name.size(), 31);
    }
}

TEST(WorkbookLayout, ConvertsWidthsDatesAndLongTexts) {
    const struct {
        double width;
        WidthUnit unit;
        double excel;
    } widths[] = {
        {0, WidthUnit::Characters, 0},
        {6, WidthUnit::Characters, 1718 / 256.0}, // (6 * 7 + 5) / 7, in 1/256
        {10, WidthUnit::Characters, 2742 / 256.0},
        {0.5, WidthUnit::Characters, 219 / 256.0},
        {120, WidthUnit::Pixels, 4388 / 256.0}, // 120 px: 16.43 characters + padding
        {64, WidthUnit::Pixels, 2340 / 256.0},
        {6, WidthUnit::Pixels, 219 / 256.0},
    };
    for (const auto& w : widths) {
        ReportColumn column;
        column.Width = w.width;
        column.Unit = w.unit;
        EXPECT_DOUBLE_EQ(ExcelColumnWidth(column), w.excel) << w.width;
    }

    // Serials count 1900-01-01 as day 1. Excel also counts a 29 February 1900, so 28 February is
    // 59 and 1 March is 61. Earlier dates have no serial and are written as text instead.
    double serial = 0;
    EXPECT_TRUE(ExcelDateSerial(EncodeDate(2024, 1, 31), serial));
    EXPECT_EQ(serial, 45322);
    EXPECT_TRUE(ExcelDateSerial(EncodeDateTime(2024, 3, 1, 12, 0, 0), serial));
    EXPECT_EQ(serial, 45352.5);
    EXPECT_TRUE(ExcelDateSerial(EncodeDate(1900, 3, 1), serial));
    EXPECT_EQ(serial, 61);
    EXPECT_TRUE(ExcelDateSerial(EncodeDate(1900, 2, 28), serial)); // before Excel's 1900-02-29
    EXPECT_EQ(serial, 59);
    EXPECT_TRUE(ExcelDateSerial(EncodeDate(1900, 1, 1), serial));
    EXPECT_EQ(serial, 1);
    EXPECT_FALSE(ExcelDateSerial(EncodeDate(1899, 12, 31), serial));
    EXPECT_FALSE(ExcelDateSerial(-5, serial));
    EXPECT_FALSE(ExcelDateSerial(std::nan(""), serial));
    EXPECT_EQ(DateFallbackText(EncodeDate(1899, 12, 31)).toStdString(), "1899-12-31");

    const QString emoji = QString::fromUtf8("😀");
    // The emoji takes two UTF-16 units, one on each side of the limit. Cutting at MaxCellText
    // would keep only the first, so the result ends one unit earlier.
    const QString longText = QString(MaxCellText - 1, u'a') + emoji + QStringLiteral("tail");
    EXPECT_EQ(CellText(longText).size(), MaxCellText - 1); // not half a surrogate pair
    EXPECT_EQ(CellText(QStringLiteral("short")), QStringLiteral("short"));
}

// The width a column needs for its shown texts, in Excel's characters with
// one of margin: numbers as their format shows them (rounded, grouped, with
// literal text and the negative section), General numbers as Excel writes
// them, dates as wide as their format, texts with East Asian characters
// counted twice, bold titles a tenth wider.
TEST(ColumnFit, MeasuresTheShownTextOfEachKind) {
    const struct {
        const char* format;
        ColumnKind kind;
        std::vector<CellValue> cells;
        double width; // measured, margin included
    } cases[] = {
        {"#,##0.00", ColumnKind::Number, {Number(1.5), Number(123456789.5)}, 15}, // 123,456,789.50
        {"#,##0.00", ColumnKind::Number, {Number(-1234.5), Number(12)}, 10},      // -1,234.50
        {"#,##0.00;(#,##0.00)", ColumnKind::Number, {Number(-1234.5)}, 11},       // (1,234.50)
        {"#,##0.00", ColumnKind::Number, {Number(0)}, 5},                         // 0.00
        {"0.00", ColumnKind::Number, {Number(9.999)}, 6},                         // 10.00
        {"0", ColumnKind::Number, {Number(99.6)}, 4},                             // 100
        {"0.00\"%\"", ColumnKind::Number, {Number(12.5)}, 7},                     // 12.50%
        {"\"¥\"#,##0.00", ColumnKind::Number, {Number(1000)}, 10},                // ¥1,000.00
        {"#,##0.00##", ColumnKind::Number, {Number(1234567.125)}, 15}, // 1,234,567.125 + #
        {"0.###E+00", ColumnKind::Number, {Number(12345)}, 10},        // 1.235E+04
        {"", ColumnKind::Number, {Number(1234567.125)}, 12},           // 1234567.125
        {"", ColumnKind::Number, {Number(1.0 / 3)}, 12},               // 0.3333333333
        {"",
         ColumnKind::Text,
         {Text(QStringLiteral("北京分公司")), Text(QStringLiteral("ab"))},
         11},
        {"", ColumnKind::Text, {Text(QString::fromUtf8("a😀"))}, 4},
        {"", ColumnKind::Date, {test::Date(EncodeDate(2024, 1, 31))}, 11},
        {"yyyy\"年\"m\"月\"d\"日\"", ColumnKind::Date, {test::Date(EncodeDate(2024, 1, 31))}, 15},
        {"", ColumnKind::Boolean, {Boolean(true)}, 6},
        {"#,##0.00", ColumnKind::Number, {Text(QStringLiteral("计提合计")), Number(5)}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + std::to_string(c.width));
        GeneratedTable table(0, [](qint64, int, CellValue&) {});
        ReportColumn column;
        column.Kind = c.kind;
        column.NumberFormat = QString::fromUtf8(c.format);
        column.Width = 1; // narrower than anything measured
        table.AddColumn(column);
        ColumnFit fit(table);
        for (const CellValue& v : c.cells)
            fit.Add(0, v);
        const ReportColumn fitted = fit.Fitted(0);
        EXPECT_EQ(fitted.Unit, WidthUnit::Characters);
        EXPECT_DOUBLE_EQ(fitted.Width, c.width);
        // A new sheet starts over.
        fit.Reset();
        EXPECT_DOUBLE_EQ(fit.Fitted(0).Width, 1);
    }
}

TEST(ColumnFit, NeverNarrowerThanTheGridOrExcelsDefault) {
    GeneratedTable table(0, [](qint64, int, CellValue&) {});
    for (double pixels : {300.0, 0.0}) {
        ReportColumn column;
        column.Title = QStringLiteral("计提金额");
        column.Width = pixels;
        column.Unit = WidthUnit::Pixels;
        table.AddColumn(column);
    }
    ColumnFit fit(table);
    fit.AddTitle(0, table.Column(0).Title);
    fit.AddTitle(1, table.Column(1).Title);
    fit.Add(0, Text(QStringLiteral("short")));
    fit.Add(1, Text(QStringLiteral("a")));
    EXPECT_EQ(fit.Fitted(0).Unit, WidthUnit::Pixels);
    EXPECT_DOUBLE_EQ(fit.Fitted(0).Width, 300);
    // The bold title: 8 characters and a tenth, one of margin.
    EXPECT_DOUBLE_EQ(fit.Fitted(1).Width, 8 * 1.1 + 1);
    fit.Reset();
    EXPECT_DOUBLE_EQ(fit.Fitted(1).Width, 8.43); // Excel's default
}
