// The grid's footer at the end of a report: print and both workbooks end with
// the footer rows, totals over every row of the report even while the grid's
// footer counts only selected rows; in the workbooks a total is a number in
// its column's format, kept out of the .xlsx autofilter.
#ifdef LW_HAVE_REPORT_LIBRARY
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ReportGridFixture.h"
#include "WorkbookReader.h"
#include "grid/DBGridEhFooter.h"
#include "runtime/lwReport/GridReportTable.h"

using namespace lwreport;
using namespace lwreport::test;

namespace {

constexpr int kRows = 30;

// Ignores case because the grid declares its fields in lower case and the callers ask in upper
// case. Answers nullptr for an unknown field; the callers use the result unchecked, so the name
// has to be one of the grid's.
TColumnEh* ColumnOf(TDBGridEh* grid, const char* field) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        if (grid->Columns()->Items(i)->FieldName().compare(QLatin1String(field),
                                                           Qt::CaseInsensitive) == 0)
            return grid->Columns()->Items(i);
    return nullptr;
}

// Row 0: the count under 账套, the accruals under 金额; row 1: "净额" under
// 类型 and the net under 金额. The grid's own footer counts record numbers
// up to 5 only, as a selection would.
void DeclareFooter(ReportView& view) {
    TDBGridEh* grid = view.Grid;
    grid->SetFooterRowCount(2);
    TColumnFooterEh* count = ColumnOf(grid, "L_ZTBH")->Footer();
    count->SetValueType(fvtCount);
    // The quoted parts are literal text and the 0 stands for the number, so a count of 30 shows as
    // 共 30 行.
    count->SetDisplayFormat(QStringLiteral("'共 '0' 行'"));
    TColumnFooterEh* label = ColumnOf(grid, "L_TZLB")->Footers()->Items(1);
    label->SetValueType(fvtStaticText);
    label->SetValue(QStringLiteral("净额"));
    TColumnEh* amount = ColumnOf(grid, "EN_JE");
    amount->Footers()->Items(0)->SetValueType(fvtSum);
    // Amounts are added only for kind 1; kind 2 is not listed and counts for nothing. The second
    // footer row lists it with -1 and so subtracts it.
    amount->Footers()->Items(0)->SetSumSigns(QStringLiteral("L_TZLB"), {{1, 1}});
    amount->Footers()->Items(1)->SetValueType(fvtSum);
    amount->Footers()->Items(1)->SetSumSigns(QStringLiteral("L_TZLB"), {{1, 1}, {2, -1}});
    grid->FooterPanel()->RowFilter = TFooterRowFilterEh(grid, [](int recNo) { return recNo <= 5; });
    // Comes last so that the grid's own footer reflects the filter and the settings above.
    grid->RecalcFooters();
}

// The accruals and the net of every sample row.
std::pair<double, double> Totals() {
    // Worked out from Sample alone, independently of the grid. For 30 rows the accruals are -12.25
    // * 198 = -2425.5 and the other kind comes to -12.25 * 197 = -2413.25, so the net is -12.25.
    long double accruals = 0, net = 0;
    for (int i = 1; i <= kRows; ++i) {
        const SampleRow s = Sample(i);
        // Rows 7, 14, 21 and 28 have no amount and enter neither total.
        if (!s.Amount)
            continue;
        if (s.Kind == 1)
            accruals += *s.Amount;
        net += s.Kind == 1 ? *s.Amount : -*s.Amount;
    }
    return {static_cast<double>(accruals), static_cast<double>(net)};
}

} // namespace

TEST(ReportTotals, TheTableEndsWithTheFooterOverEveryRow) {
    ReportView view(kRows);
    DeclareFooter(view);
    // Confirms the starting point: the grid counts five rows, so a table that merely copied the
    // grid's footer would fail below.
    ASSERT_EQ(ColumnOf(view.Grid, "L_ZTBH")->Footer()->Text(), QStringLiteral("共 5 行"));
    GridReportTable table(*view.Grid);
    // The footer rows are part of the row count: data is at 0 to 29, the footer at 30 and 31.
    ASSERT_EQ(table.RowCount(), kRows + 2);
    EXPECT_EQ(table.FooterRows(), 2);
    // Columns are found by title because positions in the table need not be those in the grid. -1
    // means not found and is caught by the assertions below.
    int book = -1, kind = -1, amount = -1;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        if (table.Column(c).Title == QStringLiteral("账套"))
            book = c;
        else if (table.Column(c).Title == QStringLiteral("类型"))
            kind = c;
        else if (table.Column(c).Title == QStringLiteral("金额"))
            amount = c;
    }
    ASSERT_GE(book, 0);
    ASSERT_GE(kind, 0);
    ASSERT_GE(amount, 0);
    const auto [accruals, net] = Totals();
    CellValue v;
    table.Cell(kRows, book, v);
    EXPECT_EQ(v.Kind, CellKind::Text);
    EXPECT_EQ(v.Text, QStringLiteral("共 30 行"));
    table.Cell(kRows, amount, v);
    EXPECT_EQ(v.Kind, CellKind::Number);
    EXPECT_DOUBLE_EQ(v.Number, accruals);
    table.Cell(kRows + 1, amount, v);
    EXPECT_EQ(v.Kind, CellKind::Number);
    EXPECT_DOUBLE_EQ(v.Number, net);
    table.Cell(kRows + 1, kind, v);
    EXPECT_EQ(v.Kind, CellKind::Text);
    EXPECT_EQ(v.Text, QStringLiteral("净额"));
    // v still holds the text from the cell before, so this also shows that an empty footer cell
    // overwrites the kind left in a reused value.
    table.Cell(kRows + 1, book, v);
    EXPECT_EQ(v.Kind, CellKind::Empty);
    // What print shows.
    EXPECT_EQ(table.CellText(kRows, book), QStringLiteral("共 30 行"));
    EXPECT_EQ(table.CellText(kRows + 1, kind), QStringLiteral("净额"));
    // Only checked for being there; the exact number is compared through Cell above.
    EXPECT_FALSE(table.CellText(kRows + 1, amount).isEmpty());
    // The grid's own footer still counts its five rows.
    EXPECT_EQ(ColumnOf(view.Grid, "L_ZTBH")->Footer()->Text(), QStringLiteral("共 5 行"));
}

TEST(ReportTotals, BothWorkbooksEndWithTheTotalsAsNumbersInTheColumnsFormat) {
    const TReportToExcelProc toExcel = LoadReportToExcel();
    ASSERT_NE(toExcel, nullptr);
    const auto [accruals, net] = Totals();
    for (const char* name : {"totals.xlsx", "totals.xls"}) {
        SCOPED_TRACE(name);
        ReportView view(kRows);
        DeclareFooter(view);
        ReportAction action;
        QTemporaryDir dir;
        const QString file = dir.filePath(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(toExcel(&action, view.Frame, file.toStdWString().c_str(), &error))
            << error.toStdString();

        const QJsonObject sheet = ReadWorkbook(file).value("sheets").toArray().at(0).toObject();
        const QJsonArray rows = sheet.value("rows").toArray();
        // ShowTitle keeps its default of false, so a single row of column titles comes first: 1 +
        // 30 + 2 = 33.
        ASSERT_EQ(rows.size(), 1 + kRows + 2);
        const QJsonArray titles = rows.at(0).toArray();
        int book = -1, kind = -1, amount = -1;
        for (int c = 0; c < titles.size(); ++c) {
            const QString title = titles.at(c).toObject().value("v").toString();
            if (title == QStringLiteral("账套"))
                book = c;
            else if (title == QStringLiteral("类型"))
                kind = c;
            else if (title == QStringLiteral("金额"))
                amount = c;
        }
        ASSERT_GE(amount, 0);
        // Index 0 is the row of titles, so the footer rows are at 31 and 32.
        const QJsonArray first = rows.at(1 + kRows).toArray();
        const QJsonArray second = rows.at(2 + kRows).toArray();
        EXPECT_EQ(first.at(book).toObject().value("v").toString(), QStringLiteral("共 30 行"));
        EXPECT_EQ(second.at(kind).toObject().value("v").toString(), QStringLiteral("净额"));
        // Puts each footer row together with its expected total, so both go through the same
        // checks: a real number, in the format of the 金额 column's data cells.
        for (const auto& [row, total] : {std::pair{first, accruals}, std::pair{second, net}}) {
            const QJsonObject cell = row.at(amount).toObject();
            EXPECT_EQ(cell.value("t").toString(), QStringLiteral("number"));
            EXPECT_DOUBLE_EQ(cell.value("v").toDouble(), total);
            EXPECT_EQ(cell.value("f").toString(), QStringLiteral("#,##0.00######"));
        }
        // Sheet rows count from 1, so the data ends in row 31 and the range must end in 31; ending
        // in 33 would let filtering hide or sort the totals along with the data.
        if (QString::fromLatin1(name).endsWith(QStringLiteral(".xlsx"))) {
            // The autofilter ends with the last data row.
            EXPECT_TRUE(sheet.value("autofilter").toString().endsWith(QString::number(1 + kRows)))
                << sheet.value("autofilter").toString().toStdString();
        }
    }
}

#endif
