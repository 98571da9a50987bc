// The ledger window's totals and "复制表格" from the host's sample database:
// the footer totals the rows shown and follows a change of the kind made
// with the keyboard; a right click on the grid opens the pop-up menu whose
// "复制表格" puts the rows as the dump prints them, footer included, on the
// clipboard, and beside them an HTML table whose amounts are numbers in the
// grid's format.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

#include "HostRun.h"
#include "SampleWindow.h"
#include "grid/DBGridEhFooter.h"
#include "lwlib/lwComboBoxValue.h"
#include "vcl/Menus.h"

namespace {

double Amount(const QString& shown) {
    return QString(shown).remove(QLatin1Char(',')).toDouble();
}

// The totals a reader of the dump works out: accruals, write-backs, rows.
struct TTotals {
    long double Accruals = 0;
    long double WriteBacks = 0;
    int Rows = 0;
};
TTotals TotalsOf(const QStringList& dump) {
    TTotals totals;
    const QStringList lines = WithoutFooter(dump);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        (cells[2] == QStringLiteral("计提") ? totals.Accruals : totals.WriteBacks) +=
            Amount(cells[7]);
        ++totals.Rows;
    }
    return totals;
}

// The footer as the dump prints it: count; accruals, write-backs and net.
void ExpectFooter(const QStringList& dump, const TTotals& totals) {
    ASSERT_GE(dump.size(), 1 + kLedgerFooterLines);
    const qsizetype first = dump.size() - kLedgerFooterLines;
    const QStringList count = dump[first].split(QLatin1Char('\t'));
    ASSERT_EQ(count.size(), 8);
    EXPECT_EQ(count[0], QStringLiteral("共 %1 行").arg(totals.Rows));
    const char* labels[] = {"计提合计", "回补合计", "净额"};
    const long double values[] = {totals.Accruals, totals.WriteBacks,
                                  totals.Accruals - totals.WriteBacks};
    for (int r = 0; r < 3; ++r) {
        const QStringList cells = dump[first + r].split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 8);
        EXPECT_EQ(cells[2], QString::fromUtf8(labels[r]));
        // The sample's amounts have two decimals: so has every total.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2}$"))
                        .match(cells[7])
                        .hasMatch())
            << cells[7].toStdString();
        EXPECT_NEAR(Amount(cells[7]), static_cast<double>(values[r]), 0.001) << labels[r];
    }
}

class TotalsEndToEndTest : public SampleWindowTest {};

TEST_F(TotalsEndToEndTest, TheFooterTotalsTheRowsShownAndFollowsTheKind) {
    TDBGridEh* grid = Show();
    ASSERT_NE(grid, nullptr);
    const QStringList all = GridDumpLines(grid);
    const TTotals totals = TotalsOf(all);
    ASSERT_GT(totals.Rows, 20);
    ASSERT_GT(totals.WriteBacks, 0);
    ExpectFooter(all, totals);
    // The strip is shown under the rows.
    ASSERT_NE(grid->FooterPanel(), nullptr);
    EXPECT_TRUE(grid->FooterPanel()->isVisible());
    EXPECT_EQ(grid->FooterPanel()->height(), 3 * grid->RowHeight());

    // Accruals only, chosen with the keyboard: the totals follow.
    const int queries = FQueries;
    auto* kind = Named<TlwComboBoxValue>("cbbLX");
    ASSERT_NE(kind, nullptr);
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FQueries == queries + 1; }, 5000));
    const QStringList accruals = GridDumpLines(grid);
    const TTotals only = TotalsOf(accruals);
    ASSERT_GT(only.Rows, 0);
    ASSERT_LT(only.Rows, totals.Rows);
    EXPECT_EQ(only.WriteBacks, 0);
    ExpectFooter(accruals, only);
    EXPECT_EQ(accruals.last().section(QLatin1Char('\t'), 7, 7),
              all[all.size() - 3].section(QLatin1Char('\t'), 7, 7))
        << "the net of the accruals is the accruals' total";
}

TEST_F(TotalsEndToEndTest, CopyTableFromThePopupMenuPutsTextAndHtmlOnTheClipboard) {
    TDBGridEh* grid = Show();
    ASSERT_NE(grid, nullptr);
    QApplication::clipboard()->clear();

    // A right click on a data cell, through the window as a user's.
    const TRect cell = grid->CellRect(4, 2);
    const QPoint at = grid->mapTo(
        grid->window(), QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    QTest::mouseClick(grid->window()->windowHandle(), Qt::RightButton, {}, at);
    TPopupMenu* popup = grid->PopupMenu();
    ASSERT_NE(popup, nullptr);
    QMenu* menu = popup->Menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    // The click made its row current.
    const int recNo = grid->DataSet()->RecNo();
    EXPECT_EQ(recNo, 2);
    QAction* copy = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("复制表格") && action->isVisible())
            copy = action;
    ASSERT_NE(copy, nullptr) << "no visible 复制表格 in the pop-up menu";
    const QPoint item = menu->actionGeometry(copy).center();
    QTest::mouseMove(menu, item);
    QTest::mouseClick(menu, Qt::LeftButton, {}, item);
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::clipboard()->text().isEmpty(); }, 5000));

    // The text: what the dump prints, line for line.
    const QStringList dump = GridDumpLines(grid);
    EXPECT_EQ(QApplication::clipboard()->text(), dump.join(QLatin1Char('\n')) + u'\n');
    EXPECT_EQ(grid->DataSet()->RecNo(), recNo) << "copying moved the current row";

    // The HTML: the titles, every row, amounts as numbers in the amount's
    // format with the text shown, dates as day numbers.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime->hasHtml());
    const QString html = mime->html();
    EXPECT_TRUE(html.contains(QStringLiteral("<th>金额</th>")));
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), dump.size());
    const QStringList first = dump[1].split(QLatin1Char('\t'));
    const QRegularExpression amountCell(
        QStringLiteral("<td class=\"(c\\d+)\" x:num=\"([^\"]+)\">%1</td></tr>")
            .arg(QRegularExpression::escape(first[7])));
    const QRegularExpressionMatch match = amountCell.match(html);
    ASSERT_TRUE(match.hasMatch()) << html.left(2000).toStdString();
    EXPECT_NEAR(match.captured(2).toDouble(), Amount(first[7]), 1e-9);
    EXPECT_TRUE(html.contains(
        QStringLiteral(".%1{mso-number-format:'#,##0.00######'}").arg(match.captured(1))));
    const double day = QDate(1899, 12, 30).daysTo(QDate::fromString(first[1], Qt::ISODate));
    EXPECT_TRUE(html.contains(QStringLiteral("x:num=\"%1\">%2</td>").arg(day).arg(first[1])));
    // The footer's net as a number.
    const QString net = dump.last().section(QLatin1Char('\t'), 7, 7);
    EXPECT_TRUE(html.contains(QStringLiteral("'#,##0.00######'\" x:num=\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("\">%1</td></tr>\n</table>").arg(net)));
}

} // namespace
