// Workbooks written by the two writers and read back by independent readers
// (xlrd for .xls, openpyxl for .xlsx): cells, number formats, header rows,
// frozen panes, widths; the .xls sheet split and its shared-string table.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "WorkbookReader.h"
#include "data/ExcelNumberFormat.h"
#include "runtime/lwReport/WorkbookWriter.h"

using namespace lwreport;
using namespace lwreport::test;

namespace {

// Builds one column definition for the sample tables. A width of 0 stands for no width of its own,
// so the writer sizes the column from its texts; callers that want just an alignment pass 0 and a
// unit to reach the last parameter.
ReportColumn Column(const char* title, ColumnKind kind, const QString& format = {},
                    double width = 0, WidthUnit unit = WidthUnit::Characters,
                    ColumnAlignment alignment = ColumnAlignment::Default) {
    ReportColumn c;
    c.Title = QString::fromUtf8(title);
    c.Kind = kind;
    c.NumberFormat = format;
    c.Width = width;
    c.Unit = unit;
    c.Alignment = alignment;
    return c;
}

// These strings are both given to the columns and expected back from the reader, so the round trip
// checks that a format reaches the file unchanged, not what ExcelNumberFormat makes of its input.
// The values are not scaled either: 12.5 in the percent column must read back as 12.5.
const QString Moneys = ExcelNumberFormat(QStringLiteral(",##0.00##"));
const QString Percent = ExcelNumberFormat(QStringLiteral("0.00%"));

// A ledger-like sample: Chinese titles, texts, numbers with formats, dates,
// booleans, empty cells and values Excel cannot hold as they are.
std::unique_ptr<MemoryTable> LedgerSample() {
    auto t = std::make_unique<MemoryTable>();
    t->SetTitle(QStringLiteral("风险金计提回补台账"));
    t->AddColumn(Column("序号", ColumnKind::Number, QStringLiteral("0"), 6, WidthUnit::Characters,
                        ColumnAlignment::Center));
    t->AddColumn(Column("单位名称", ColumnKind::Text, {}, 120, WidthUnit::Pixels));
    t->AddColumn(Column("计提日期", ColumnKind::Date));
    t->AddColumn(Column("计提金额", ColumnKind::Number, Moneys, 0, WidthUnit::Characters,
                        ColumnAlignment::Right));
    t->AddColumn(Column("比例", ColumnKind::Number, Percent));
    t->AddColumn(Column("已回补", ColumnKind::Boolean));
    t->AddColumn(Column("备注", ColumnKind::Text));
    // Expected back as freeze_cols 2, next to the frozen header rows.
    t->SetFrozenColumns(2);
    // The expected cells in the first test mirror these rows by position, so change both together.
    // The special cases are a time of day (10:30 on 2024-02-29 reads back as 45351.4375), an empty
    // text that must read back as an empty cell, a date before 1900 and a NaN that must both
    // arrive as text, quotes, a character outside the BMP and a line break. The row count of four
    // is also built into the sheet size, filter range and print checks.
    t->Rows = {
        {Number(1), Text(QStringLiteral("北京分公司")), Date(EncodeDate(2024, 1, 31)),
         Number(1234567.125), Number(12.5), Boolean(true), Text(QStringLiteral("首次计提"))},
        {Number(2), Text(QStringLiteral("上海分公司")),
         Date(EncodeDateTime(2024, 2, 29, 10, 30, 0)), Number(-0.5), Empty(), Boolean(false),
         Empty()},
        {Number(3), Text(QString()), Empty(), Number(0), Number(100), Boolean(true),
         Text(QString::fromUtf8("深圳 \"特区\" 😀 分公司"))},
        {Number(4), Text(QStringLiteral("广州")), Date(EncodeDate(1899, 12, 31)),
         Number(std::nan("")), Number(3.25), Empty(), Text(QStringLiteral("第一行\n第二行"))},
    };
    return t;
}

// What the reader should report for one cell: its type tag, its value and optionally its number
// format. The two pointers are not owned, so the strings behind them must outlive the object.
struct Expected {
    const char* type;
    QJsonValue value;
    const char* format = nullptr; // checked when given
};

// Compares one cell in the reader's detailed form, an object with "t" (type), "v" (value) and "f"
// (format). Row and column count from 0 on the sheet, header rows included. A cell outside the
// array turns into an empty object, so it fails the type check instead of crashing.
void ExpectCell(const QJsonArray& rows, int r, int c, const Expected& e) {
    SCOPED_TRACE("cell (" + std::to_string(r) + ", " + std::to_string(c) + ")");
    const QJsonObject cell = rows.at(r).toArray().at(c).toObject();
    EXPECT_EQ(cell.value("t").toString().toStdString(), e.type);
    // Integer expectations such as 45322 take this branch too, because QJsonValue reports any
    // number as a double. The tolerance absorbs rounding in date fractions and in the JSON text.
    if (e.value.isDouble()) {
        EXPECT_NEAR(cell.value("v").toDouble(), e.value.toDouble(), 1e-9);
    } else {
        // For an empty cell the reader has to deliver an explicit null: a missing "v" would be
        // Undefined, which does not equal Null.
        EXPECT_EQ(cell.value("v"), e.value) << cell.value("v").toVariant().toString().toStdString();
    }
    if (e.format) {
        EXPECT_EQ(cell.value("f").toString(), QString::fromUtf8(e.format));
    }
}

QJsonValue Str(const char* s) {
    return QString::fromUtf8(s);
}

// Runs each test once per file extension. The parameter goes into the file name, which is all that
// tells WriteWorkbook and ReadWorkbook which format to use.
class WorkbookRoundTrip : public ::testing::TestWithParam<const char*> {
protected:
    // GoogleTest builds a new fixture for every test and parameter, so the folder starts empty.
    // The check for leftover files depends on that.
    QTemporaryDir dir;
    QString File(const QString& base) const {
        return dir.filePath(base + u'.' + QString::fromLatin1(GetParam()));
    }
};

} // namespace

TEST_P(WorkbookRoundTrip, ReadersSeeTheGridsCellsFormatsAndLayout) {
    auto table = LedgerSample();
    const QString file = File(QStringLiteral("风险金计提回补台账"));
    QString error;
    // Fatal on failure, since there would be no workbook to read back and the later checks would
    // just add noise.
    ASSERT_TRUE(WriteWorkbook(*table, file, error)) << error.toStdString();
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QFileInfo(file).fileName()}); // no temp left

    const QJsonObject book = ReadWorkbook(file);
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets.at(0).toObject();
    EXPECT_EQ(sheet.value("name").toString(), QStringLiteral("风险金计提回补台账"));
    // One title row, one row of column titles and four data rows.
    EXPECT_EQ(sheet.value("nrows").toInt(), 6);
    EXPECT_EQ(sheet.value("ncols").toInt(), 7);
    EXPECT_TRUE(sheet.value("frozen").toBool());
    EXPECT_EQ(sheet.value("freeze_rows").toInt(), 2);
    EXPECT_EQ(sheet.value("freeze_cols").toInt(), 2);
    // The range is half-open, as first row, end row, first column, end column: the title is merged
    // over row 0 and columns 0 to 6.
    EXPECT_EQ(sheet.value("merged").toArray(), (QJsonArray{QJsonArray{0, 1, 0, 7}}));
    const QJsonObject widths = sheet.value("widths").toObject();
    // Widths are in characters, cut down to whole 1/256 steps, with 7 pixels to a digit. Six
    // characters plus 5 pixels of padding are 47 pixels, and 47 / 7 * 256 gives 1718. The next
    // column's 120 pixels give 4388. A date shows 10 characters, plus one of margin: 11 * 7 + 5 =
    // 82 pixels, or 2998.
    EXPECT_DOUBLE_EQ(widths.value("0").toDouble(), 1718 / 256.0);
    EXPECT_DOUBLE_EQ(widths.value("1").toDouble(), 4388 / 256.0);
    // The dates, without a width of their own, get the width of their text.
    EXPECT_DOUBLE_EQ(widths.value("2").toDouble(), 2998 / 256.0);
    if (QString::fromLatin1(GetParam()) == QLatin1String("xlsx")) {
        // The filter starts at the column titles in row 2, below the merged title, and ends with
        // the last data row, row 6.
        EXPECT_EQ(sheet.value("autofilter").toString(), QStringLiteral("A2:G6"));
    }

    const QJsonArray rows = sheet.value("rows").toArray();
    ASSERT_EQ(rows.size(), 6);
    // Title row, then the column titles, all bold.
    ExpectCell(rows, 0, 0, {"text", Str("风险金计提回补台账")});
    EXPECT_TRUE(rows.at(0).toArray().at(0).toObject().value("b").toBool());
    const char* titles[] = {"序号", "单位名称", "计提日期", "计提金额", "比例", "已回补", "备注"};
    for (int c = 0; c < 7; ++c) {
        ExpectCell(rows, 1, c, {"text", Str(titles[c])});
        EXPECT_TRUE(rows.at(1).toArray().at(c).toObject().value("b").toBool()) << c;
    }
    // These arrays own the bytes that m and p point into. Taking constData() from a temporary
    // toUtf8() would leave the expected formats dangling.
    const QByteArray moneys = Moneys.toUtf8(), percent = Percent.toUtf8();
    const char* m = moneys.constData();
    const char* p = percent.constData();
    // The rows.
    const Expected expected[4][7] = {
        {{"number", 1, "0"},
         {"text", Str("北京分公司")},
         {"date", 45322, "yyyy-mm-dd"},
         {"number", 1234567.125, m},
         {"number", 12.5, p},
         {"bool", true},
         {"text", Str("首次计提")}},
        {{"number", 2, "0"},
         {"text", Str("上海分公司")},
         {"date", 45351.4375, "yyyy-mm-dd"},
         {"number", -0.5, m},
         {"empty", QJsonValue::Null},
         {"bool", false},
         {"empty", QJsonValue::Null}},
        {{"number", 3, "0"},
         {"empty", QJsonValue::Null},
         {"empty", QJsonValue::Null},
         {"number", 0, m},
         {"number", 100, p},
         {"bool", true},
         {"text", Str("深圳 \"特区\" 😀 分公司")}},
        {{"number", 4, "0"},
         {"text", Str("广州")},
         {"text", Str("1899-12-31")}, // before 1900: Excel holds no such date
         {"text", Str("NAN")},
         {"number", 3.25, p},
         {"empty", QJsonValue::Null},
         {"text", Str("第一行\n第二行")}},
    };
    // Data starts at sheet row 2, below the title and the column titles.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 7; ++c)
            ExpectCell(rows, 2 + r, c, expected[r][c]);
    // The counterpart of the bold checks above: the header style must not carry over into the
    // data, sampled at the first amount.
    EXPECT_FALSE(rows.at(2).toArray().at(3).toObject().value("b").toBool());
}

// Every column is as wide as its widest shown text, the footer's totals
// included, and never narrower than the grid's width: a total of hundreds of
// millions fits (no "###").
TEST_P(WorkbookRoundTrip, ColumnsAreAsWideAsTheirWidestTextFooterIncluded) {
    auto t = std::make_unique<MemoryTable>();
    t->SetTitle(QStringLiteral("一个很长很长很长很长很长很长很长的台账标题"));
    t->AddColumn(
        Column("金额", ColumnKind::Number, QStringLiteral("#,##0.00"), 60, WidthUnit::Pixels));
    // The three columns cover the three sources of a width: the first one's 60 pixels are too
    // narrow for its total, this one's 200 pixels exceed its texts, and the last has neither a
    // width nor a long text.
    t->AddColumn(Column("单位名称", ColumnKind::Text, {}, 200, WidthUnit::Pixels));
    t->AddColumn(Column("摘要", ColumnKind::Text));
    // The widest amount sits in the last row, which becomes the footer. A writer that left the
    // footer out of its measuring would size the column for "-20.00" and fail.
    t->Rows = {
        {Number(1.5), Text(QStringLiteral("北京")), Text(QStringLiteral("a"))},
        {Number(-20), Text(QStringLiteral("上海")), Empty()},
        {Number(123456789.125), Text(QStringLiteral("合计")), Text(QStringLiteral("净额"))},
    };
    // Marks the last of the rows above as the footer; it does not add a row.
    t->SetFooterRows(1);
    const QString file = File(QStringLiteral("widths"));
    QString error;
    ASSERT_TRUE(WriteWorkbook(*t, file, error)) << error.toStdString();
    const QJsonObject widths =
        ReadWorkbook(file).value("sheets").toArray().at(0).toObject().value("widths").toObject();
    // "123,456,789.13": 14 characters and one of margin, in Excel's units
    // (7-pixel digits, 5 pixels of padding).
    EXPECT_DOUBLE_EQ(widths.value("0").toDouble(), std::floor((15 * 7 + 5) / 7.0 * 256) / 256);
    // The grid's 200 pixels are wider than the texts; the title row does not count.
    EXPECT_DOUBLE_EQ(widths.value("1").toDouble(), std::floor(200 / 7.0 * 256) / 256);
    // Short texts keep Excel's default width.
    EXPECT_DOUBLE_EQ(widths.value("2").toDouble(), std::floor(64 / 7.0 * 256) / 256);
}

// Printed, every sheet is landscape on A4, fitted to one page wide (as many
// pages long as it takes) and repeats its title and column titles on every
// page; the cells stay where they are.
TEST_P(WorkbookRoundTrip, SheetsPrintLandscapeOnePageWideWithTheirTitleRows) {
    for (const bool titled : {true, false}) {
        SCOPED_TRACE(titled);
        auto table = LedgerSample();
        // An empty title drops the title row altogether, so the header shrinks from two rows to
        // one and the repeated print rows must follow.
        if (!titled)
            table->SetTitle(QString());
        const QString file = File(titled ? QStringLiteral("titled") : QStringLiteral("plain"));
        QString error;
        ASSERT_TRUE(WriteWorkbook(*table, file, error)) << error.toStdString();
        const QJsonObject sheet = ReadWorkbook(file).value("sheets").toArray().at(0).toObject();
        const QJsonObject print = sheet.value("print").toObject();
        EXPECT_TRUE(print.value("fit_to_page").toBool());
        EXPECT_TRUE(print.value("landscape").toBool());
        // The default of -1 keeps a missing key apart from a real 0. That matters for fit_height,
        // where 0 is the expected value.
        EXPECT_EQ(print.value("fit_width").toInt(-1), 1);
        EXPECT_EQ(print.value("fit_height").toInt(-1), 0);
        // Paper code 9 is A4.
        EXPECT_EQ(print.value("paper").toInt(), 9);
        const int header = titled ? 2 : 1;
        if (QString::fromLatin1(GetParam()) == QLatin1String("xlsx")) {
            EXPECT_EQ(print.value("title_rows").toString(), QStringLiteral("$1:$%1").arg(header));
        } else {
            // For .xls the repeated rows come back as half-open index ranges instead of an
            // address: sheet 0, rows 0 up to the header's height, and all 256 columns an .xls
            // sheet has. With a title, rows {0, 2} mean the same as "$1:$2".
            const QJsonObject rows = print.value("title_rows").toObject();
            EXPECT_EQ(rows.value("sheets").toArray(), (QJsonArray{0, 1}));
            EXPECT_EQ(rows.value("rows").toArray(), (QJsonArray{0, header}));
            EXPECT_EQ(rows.value("cols").toArray(), (QJsonArray{0, 256}));
        }
        EXPECT_EQ(sheet.value("rows").toArray().size(), header + 4);
    }
}

TEST_P(WorkbookRoundTrip, TableWithoutTitleOrRowsGivesTheColumnTitlesFrozen) {
    // With neither title nor rows, the sheet falls back to the name "Sheet1", nothing is merged,
    // and the column titles move up to row 0 as the one frozen row.
    MemoryTable table;
    table.AddColumn(Column("名称", ColumnKind::Text));
    table.AddColumn(Column("金额", ColumnKind::Number, QStringLiteral("0.00")));
    const QString file = File(QStringLiteral("empty"));
    QString error;
    ASSERT_TRUE(WriteWorkbook(table, file, error)) << error.toStdString();
    const QJsonObject sheet = ReadWorkbook(file).value("sheets").toArray().at(0).toObject();
    EXPECT_EQ(sheet.value("name").toString(), QStringLiteral("Sheet1"));
    EXPECT_EQ(sheet.value("nrows").toInt(), 1);
    EXPECT_EQ(sheet.value("freeze_rows").toInt(), 1);
    EXPECT_EQ(sheet.value("freeze_cols").toInt(), 0);
    EXPECT_TRUE(sheet.value("merged").toArray().isEmpty());
    const QJsonArray rows = sheet.value("rows").toArray();
    ExpectCell(rows, 0, 0, {"text", Str("名称")});
    ExpectCell(rows, 0, 1, {"text", Str("金额")});
}

// The parameter also serves as the test name suffix, so it must stay unique and alphanumeric,
// without a leading dot.
INSTANTIATE_TEST_SUITE_P(Formats, WorkbookRoundTrip, ::testing::Values("xls", "xlsx"),
                         [](const auto& info) { return std::string(info.param); });

namespace {

// Ledger-like rows: int, date, int, five floats.
void LedgerCell(qint64 row, int column, CellValue& v) {
    // The result depends on nothing but row and column, so a test can call this again after
    // reading the file to get the expected value, without keeping the table in memory.
    switch (column) {
    case 0:
        v.SetNumber(double(row + 1));
        break;
    case 1:
        // Cycles through the serial days 45000 to 45999.
        v.SetDate(45000 + double(row % 1000));
        break;
    case 2:
        v.SetNumber(double((row * 7) % 1000));
        break;
    default:
        // Every result is a multiple of 1/8, which a double holds exactly: row 3, column 5 gives
        // 0.75 + 0.625 = 1.375. This is what allows the read-back values to be compared without a
        // tolerance.
        v.SetNumber(double(row) * 0.25 + column / 8.0);
        break;
    }
}

// The order and kinds must match the cases in LedgerCell: number, date, number, then five amounts,
// eight columns in all.
void AddLedgerColumns(ReportTable& t) {
    t.AddColumn(Column("序号", ColumnKind::Number, QStringLiteral("0")));
    t.AddColumn(Column("日期", ColumnKind::Date));
    t.AddColumn(Column("科目", ColumnKind::Number, QStringLiteral("0")));
    for (const char* title : {"期初", "计提", "回补", "调整", "期末"})
        t.AddColumn(Column(title, ColumnKind::Number, QStringLiteral("#,##0.00")));
}

} // namespace

TEST(XlsWriter, RowsBeyondASheetGoOnNextSheetsWithTheTitlesRepeated) {
    // An .xls sheet holds 65,536 rows, two of them taken by the repeated headers. The first sheet
    // therefore carries 65,534 data rows and the second the remaining 4,466.
    constexpr qint64 rowCount = 70000;
    GeneratedTable table(rowCount, LedgerCell);
    table.SetTitle(QStringLiteral("大台账"));
    AddLedgerColumns(table);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.xls"));
    QString error;
    ASSERT_TRUE(WriteWorkbook(table, file, error)) << error.toStdString();
    // Together with the count below, this pins the writer to a single forward pass. Reading the
    // table a second time, for example to measure widths, would break the order and exceed the
    // 560,000 cells.
    EXPECT_TRUE(table.InOrder());
    EXPECT_EQ(table.CellsRead(), rowCount * 8);
    // Big enough that the compound file needs DIFAT sectors (over 109 FAT sectors).
    EXPECT_GT(QFileInfo(file).size(), qint64(109) * 128 * 512);

    // With this option a cell arrives as its bare value rather than as an object, so ExpectCell
    // does not apply to these rows.
    const QJsonArray sheets =
        ReadWorkbook(file, {QStringLiteral("--values")}).value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    // Index of the next table row. It runs on across the sheets, while r restarts below each
    // sheet's two header rows.
    qint64 next = 0;
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE("sheet " + std::to_string(s));
        const QJsonObject sheet = sheets.at(s).toObject();
        EXPECT_EQ(sheet.value("name").toString(),
                  s == 0 ? QStringLiteral("大台账") : QStringLiteral("大台账 (2)"));
        EXPECT_EQ(sheet.value("freeze_rows").toInt(), 2);
        const QJsonArray rows = sheet.value("rows").toArray();
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows.at(0).toArray().at(0).toString(), QStringLiteral("大台账"));
        EXPECT_EQ(rows.at(1).toArray().at(7).toString(), QStringLiteral("期末"));
        EXPECT_EQ(rows.size(), s == 0 ? 65536 : 2 + (rowCount - 65534));
        for (qsizetype r = 2; r < rows.size(); ++r, ++next) {
            const QJsonArray row = rows.at(r).toArray();
            for (int c = 0; c < 8; ++c) {
                CellValue v;
                LedgerCell(next, c, v);
                // Dates are compared through Number as well, so this relies on SetDate storing the
                // serial day there.
                if (row.at(c).toDouble() != v.Number) {
                    ADD_FAILURE() << "row " << next << " column " << c << ": "
                                  << row.at(c).toDouble() << " instead of " << v.Number;
                    // Stops at the first wrong cell; one shifted row could otherwise report
                    // hundreds of thousands of failures.
                    return;
                }
            }
        }
    }
    // Shows that no rows are missing at the end; the cell comparison above cannot notice rows that
    // were not there to compare.
    EXPECT_EQ(next, rowCount);
}

// 65,532 data rows and three footer rows under the title and column titles
// would leave the last footer row alone on sheet 2: the break moves before the
// last data row, so the second sheet holds that row and the whole footer.
TEST(XlsWriter, TheFooterStaysWholeOnTheLastSheet) {
    constexpr qint64 dataRows = 65532;
    const char* footer[] = {"计提合计", "回补合计", "净额"};
    // The footer rows are part of the table's row count: indexes from dataRows on are the three
    // footer rows, with a label in column 0 and the row index as the number elsewhere.
    GeneratedTable table(dataRows + 3, [&](qint64 row, int column, CellValue& v) {
        if (row < dataRows)
            LedgerCell(row, column, v);
        else if (column == 0)
            v.SetText(QString::fromUtf8(footer[row - dataRows]));
        else
            v.SetNumber(double(row));
    });
    table.SetTitle(QStringLiteral("台账"));
    table.SetFooterRows(3);
    AddLedgerColumns(table);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("edge.xls"));
    QString error;
    ASSERT_TRUE(WriteWorkbook(table, file, error)) << error.toStdString();
    const QJsonArray sheets =
        ReadWorkbook(file, {QStringLiteral("--values")}).value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonArray first = sheets.at(0).toObject().value("rows").toArray();
    const QJsonArray second = sheets.at(1).toObject().value("rows").toArray();
    // Two header rows and 65,531 data rows. Column 0 counts from 1, so the last row here shows
    // 65531 and the row moved to the next sheet shows 65532.
    ASSERT_EQ(first.size(), 2 + dataRows - 1);
    EXPECT_EQ(first.last().toArray().at(0).toDouble(), double(dataRows - 1));
    // Two header rows, the one data row that moved along, and the three footer rows.
    ASSERT_EQ(second.size(), 2 + 1 + 3);
    EXPECT_EQ(second.at(1).toArray().at(0).toString(), QStringLiteral("序号"));
    EXPECT_EQ(second.at(2).toArray().at(0).toDouble(), double(dataRows));
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(second.at(3 + f).toArray().at(0).toString(), QString::fromUtf8(footer[f]));
    // Each sheet's widths are set once its rows are written, long after its
    // column records went to the scratch file: "16,383.00" and "65,533.00",
    // nine characters and one of margin.
    for (int sheet = 0; sheet < 2; ++sheet) {
        // Each sheet repeats its own header rows when printed.
        const QJsonObject titles =
            sheets.at(sheet).toObject().value("print").toObject().value("title_rows").toObject();
        // The sheet range is half-open, so the second sheet must refer to {1, 2}; a range left at
        // {0, 1} would point at the first sheet's titles.
        EXPECT_EQ(titles.value("sheets").toArray(), (QJsonArray{sheet, sheet + 1})) << sheet;
        EXPECT_EQ(titles.value("rows").toArray(), (QJsonArray{0, 2})) << sheet;
        const QJsonObject widths = sheets.at(sheet).toObject().value("widths").toObject();
        // Ten characters of 7 pixels and 5 of padding make the 75 pixels.
        EXPECT_DOUBLE_EQ(widths.value("3").toDouble(), std::floor(75 / 7.0 * 256) / 256) << sheet;
    }
}

TEST(XlsWriter, SharedStringsBeyondOneRecordReadBackWhole) {
    // 5,000 distinct texts (plus repeats) of varied length, Chinese and
    // characters outside the BMP, one longer than a cell holds: far more than
    // one SST record, so texts are split across CONTINUE records.
    const auto textOf = [](qint64 i) {
        // One text of 40,000 characters, over the 32,767 a cell can hold. Even when cut, it needs
        // far more than one record's 8,224 bytes, so it must continue over several.
        if (i == 2500)
            return QString(40000, u'长');
        // Rows 5000 to 5999 repeat the texts of rows 0 to 999, so strings already in the shared
        // table are used again.
        const qint64 k = i % 5000;
        QString s = QStringLiteral("第%1项·").arg(k);
        const QString piece = QString::fromUtf8("数据😀ab");
        // Appends 0 to 40 pieces of six UTF-16 units each. The changing lengths move the record
        // borders to different places within the texts, including near the surrogate pairs.
        for (qint64 n = 0; n < k % 41; ++n)
            s += piece;
        return s;
    };
    GeneratedTable table(6000, [&](qint64 row, int, CellValue& v) { v.SetText(textOf(row)); });
    table.AddColumn(Column("文本", ColumnKind::Text));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("strings.xls"));
    QString error;
    ASSERT_TRUE(WriteWorkbook(table, file, error)) << error.toStdString();

    const QJsonObject book =
        ReadWorkbook(file, {QStringLiteral("--values"), QStringLiteral("--check-extsst")});
    const QJsonObject extsst = book.value("extsst").toObject();
    EXPECT_TRUE(extsst.value("ok").toBool()) << extsst.value("reason").toString().toStdString();
    // Makes sure the sample is big enough to matter: if the texts shrank to a few records, the
    // checks could pass with hardly any splitting.
    EXPECT_GT(extsst.value("records").toInt(), 20);
    const QJsonArray rows = book.value("sheets").toArray().at(0).toObject().value("rows").toArray();
    // No title is set, so the column title is row 0 and table row i is at i + 1.
    ASSERT_EQ(rows.size(), 6001);
    for (qint64 i = 0; i < 6000; ++i) {
        const QString got = rows.at(i + 1).toArray().at(0).toString();
        // The overlong text is expected cut to exactly 32,767 characters; the others must come
        // back whole.
        const QString want = i == 2500 ? QString(32767, u'长') : textOf(i);
        if (got != want) {
            // The texts can be thousands of characters long, so the message shows the first 40 of
            // each and both lengths, which tells a cut text from a garbled one.
            ADD_FAILURE() << "row " << i << ": " << got.left(40).toStdString() << "… instead of "
                          << want.left(40).toStdString() << "… (" << got.size() << " / "
                          << want.size() << " characters)";
            return;
        }
    }
}
