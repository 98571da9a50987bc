// Sorting by title clicks end to end, on the host's sample database: the
// ledger window made by the module's exported routine keeps a sort made with
// real clicks on a title through F5 and through a change of the kind (the
// refresh keeps the data set's Sort text), and `lwhost --dump --sort` prints
// the rows in the order the clicks give.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>

#include "HostRun.h"
#include "SampleWindow.h"
#include "data/DB.h"
#include "lwlib/lwComboBoxValue.h"

namespace {

const QString kDateTitle = QStringLiteral("日期");
const QString kAccrual = QStringLiteral("计提");

QList<QStringList> Rows(const QStringList& dump) {
    const QStringList lines = WithoutFooter(dump);
    QList<QStringList> rows;
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows << lines[i].split(QLatin1Char('\t'));
    return rows;
}

// A real click on the middle of the column's title, on whichever view
// (frozen or scrolling) shows it.
void ClickTitle(TDBGridEh* grid, TColumnEh* column) {
    const TRect r = grid->CellRect(column->Index() + ((grid->Options() & dgIndicator) ? 1 : 0), 0);
    const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QWidget* target = grid->childAt(centre);
    if (!target)
        target = grid;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(grid, centre));
}

TColumnEh* ColumnTitled(TDBGridEh* grid, const QString& title) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        if (grid->Columns()->Items(i)->Title()->Caption() == title)
            return grid->Columns()->Items(i);
    return nullptr;
}

std::string SortOf(TDBGridEh* grid) {
    TDataSet* ds = grid->DataSet();
    return ds ? ds->AsQObject()->property("Sort").toString().toStdString() : "(no data set)";
}

// The key of the current row: account set, date and kind as shown.
QStringList CurrentKey(TDBGridEh* grid) {
    TDataSet* ds = grid->DataSet();
    QStringList key;
    for (const char* field : {"L_ZTBH", "D_RQ", "L_TZLB"})
        key << ds->FieldByName(QString::fromLatin1(field))->AsString();
    return key;
}

class SortEndToEndTest : public SampleWindowTest {};

TEST_F(SortEndToEndTest, ADescendingDateSortSurvivesF5AndAKindChange) {
    TDBGridEh* grid = Show();
    ASSERT_NE(grid, nullptr);
    const QList<QStringList> unsorted = Rows(GridDumpLines(grid));
    ASSERT_GT(unsorted.size(), 20);
    // The service answers by account set first: the dates are not in order.
    ASSERT_NE(unsorted.first()[0], unsorted.last()[0]);
    TColumnEh* date = ColumnTitled(grid, kDateTitle);
    ASSERT_NE(date, nullptr);
    grid->DataSet()->MoveBy(7);
    const QStringList current = CurrentKey(grid);
    const std::string ascending = (date->FieldName() + QStringLiteral(" ASC")).toStdString();
    const std::string descending = (date->FieldName() + QStringLiteral(" DESC")).toStdString();
    ASSERT_EQ(date->FieldName().toUpper(), QStringLiteral("D_RQ"));

    ClickTitle(grid, date);
    EXPECT_EQ(SortOf(grid), ascending);
    EXPECT_EQ(date->Title()->SortMarker(), smUpEh);
    ClickTitle(grid, date);
    EXPECT_EQ(SortOf(grid), descending);
    EXPECT_EQ(date->Title()->SortMarker(), smDownEh);
    EXPECT_EQ(CurrentKey(grid), current);

    // What the clicks must give: the service's rows, stably sorted by date,
    // latest first.
    QList<QStringList> expected = unsorted;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QStringList& a, const QStringList& b) { return a[1] > b[1]; });
    ASSERT_EQ(Rows(GridDumpLines(grid)), expected);

    // F5, pressed on the grid, queries again and keeps the sort and the row.
    const int queries = FQueries;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FQueries == queries + 1; }, 5000));
    EXPECT_EQ(SortOf(grid), descending);
    EXPECT_EQ(date->Title()->SortMarker(), smDownEh);
    EXPECT_EQ(Rows(GridDumpLines(grid)), expected);
    EXPECT_EQ(CurrentKey(grid), current);

    // The kind chosen with the keyboard: accruals only, still latest first.
    auto* kind = Named<TlwComboBoxValue>("cbbLX");
    ASSERT_NE(kind, nullptr);
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FQueries == queries + 2; }, 5000));
    EXPECT_EQ(SortOf(grid), descending);
    QList<QStringList> accruals;
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(accruals),
                 [](const QStringList& row) { return row[2] == kAccrual; });
    ASSERT_FALSE(accruals.isEmpty());
    ASSERT_LT(accruals.size(), expected.size());
    EXPECT_EQ(Rows(GridDumpLines(grid)), accruals);
}

double Day(const QString& shown) {
    return static_cast<double>(QDate::fromString(shown, Qt::ISODate).toJulianDay());
}
double Amount(const QString& shown) {
    return QString(shown).remove(QLatin1Char(',')).toDouble();
}
double Book(const QString& shown) {
    return shown.section(QLatin1Char('_'), 0, 0).toDouble();
}

TEST(SortEndToEndHost, DumpAfterASortIsInTheNewOrder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QStringList database = {QStringLiteral("--database"),
                                  QStringLiteral("sqlite:") + home.filePath("ledger.db")};
    const THostRun plain = RunHost(database + QStringList{QStringLiteral("--dump")}, home.path());
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    const QStringList plainLines = plain.Out.trimmed().split(QLatin1Char('\n'));
    ASSERT_GT(plainLines.size(), 20);

    struct TCase {
        const char* Sort;
        int Column;
        bool Descending;
        std::function<double(const QString&)> Key;
    };
    const TCase cases[] = {
        {"d_rq DESC", 1, true, Day},
        {"D_RQ", 1, false, Day},
        {"en_je asc", 7, false, Amount},
        {"l_ztbh desc", 0, true, Book},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sort);
        const THostRun run =
            RunHost(database + QStringList{QStringLiteral("--dump"), QStringLiteral("--sort"),
                                           QString::fromLatin1(c.Sort)},
                    home.path());
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QStringList lines = run.Out.trimmed().split(QLatin1Char('\n'));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0], plainLines[0]);
        QList<QStringList> expected = Rows(plainLines);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const QStringList& a, const QStringList& b) {
                             const double x = c.Key(a[c.Column]);
                             const double y = c.Key(b[c.Column]);
                             return c.Descending ? x > y : x < y;
                         });
        EXPECT_NE(expected, Rows(plainLines));
        EXPECT_EQ(Rows(lines), expected);
    }

    // A field the grid does not show, or a direction it does not know.
    for (const char* sort : {"vc_none", "d_rq sideways", ""}) {
        SCOPED_TRACE(sort);
        const THostRun run =
            RunHost(database + QStringList{QStringLiteral("--dump"), QStringLiteral("--sort"),
                                           QString::fromLatin1(sort)},
                    home.path());
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        QStringList errors = run.Err.trimmed().split(QLatin1Char('\n'));
        errors.removeIf([](const QString& line) { return !line.startsWith("lwhost: "); });
        ASSERT_EQ(errors.size(), 1) << run.Err.toStdString();
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("lwhost: --sort: ")))
            << run.Err.toStdString();
    }
}

} // namespace
