// The summary by account set from the host's sample database, driven as a
// person drives it: 按账套汇总… from the grid's pop-up menu (a right click)
// and with Ctrl+G opens the summary window, whose rows and footer agree with
// the ledger's rows and footer; it follows a change of the kind made with the
// keyboard; and `lwhost --summary` prints the same table.
#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "HostRun.h"
#include "SampleWindow.h"
#include "lwlib/lwComboBoxValue.h"
#include "vcl/Menus.h"

namespace {

// What a reader of the ledger's dump works out per account set: the rows.
QMap<QString, int> RowsPerBook(const QStringList& dump) {
    QMap<QString, int> rows;
    const QStringList lines = WithoutFooter(dump);
    for (qsizetype i = 1; i < lines.size(); ++i)
        ++rows[lines[i].section(QLatin1Char('\t'), 0, 0)];
    return rows;
}

// The summary's dump agrees with the ledger's: one line per account set
// with its rows, the footer's totals those of the ledger's footer.
void ExpectSummaryOf(const QStringList& summary, const QStringList& ledger) {
    // ASSERT_* in a void helper returns from the helper only, so a caller carries on after a
    // failure here. The check also covers the empty list SummaryDump gives when there is no
    // window, before summary[0] and last() are read.
    ASSERT_GE(summary.size(), 2);
    EXPECT_EQ(summary[0],
              QStringLiteral("账套\t行数\t计提合计\t回补合计\t净额\t首次日期\t末次日期"));
    const QMap<QString, int> rows = RowsPerBook(ledger);
    // The two extra lines are the titles and the footer: three account sets make five lines.
    ASSERT_EQ(summary.size(), rows.size() + 2);
    for (qsizetype i = 1; i + 1 < summary.size(); ++i) {
        const QStringList cells = summary[i].split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 7);
        // The default of -1 can never be a row count, so a set the ledger does not show fails here
        // instead of passing as zero rows.
        EXPECT_EQ(cells[1].toInt(), rows.value(cells[0], -1)) << cells[0].toStdString();
    }
    const QStringList footer = summary.last().split(QLatin1Char('\t'));
    ASSERT_EQ(footer.size(), 7);
    const qsizetype first = ledger.size() - kLedgerFooterLines;
    EXPECT_EQ(footer[0], QStringLiteral("合计 %1 个账套").arg(rows.size()));
    EXPECT_EQ(footer[1], QString::number(first - 1));
    // The ledger stacks its three totals in column 7 of successive footer lines, while the summary
    // lays them side by side in cells 2 to 4. They are compared as text, so the number format must
    // agree too.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(footer[2 + r], ledger[first + r].section(QLatin1Char('\t'), 7, 7)) << r;
}

class SummaryEndToEndTest : public SampleWindowTest {
protected:
    TForm* SummaryWindow() const {
        // Looked up afresh on each call and null while no such form exists, so the waits below
        // test the pointer before asking for isVisible().
        return dynamic_cast<TForm*>(FWindow->FindComponent(QStringLiteral("lwReserveSummaryForm")));
    }
    // The summary window's dump once it is shown with rows.
    QStringList SummaryDump() {
        TForm* summary = SummaryWindow();
        if (!summary)
            return {};
        TDBGridEh* grid = FindFirstGrid(summary);
        if (!grid)
            return {};
        return GridDumpLines(grid);
    }
};

TEST_F(SummaryEndToEndTest, ThePopupMenuItemOpensTheSummaryOfTheRowsShown) {
    TDBGridEh* grid = Show();
    ASSERT_NE(grid, nullptr);
    // Read before the menu is opened, so the summary is held against the rows shown when it was
    // asked for.
    const QStringList ledger = GridDumpLines(grid);

    const TRect cell = grid->CellRect(4, 2);
    const QPoint at = grid->mapTo(
        grid->window(), QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    // The click goes to the QWindow, hence the point in window coordinates. Qt then routes it as
    // real input and raises the context menu event, which a click sent straight to the widget
    // would not do.
    QTest::mouseClick(grid->window()->windowHandle(), Qt::RightButton, {}, at);
    QMenu* menu = grid->PopupMenu()->Menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QAction* item = nullptr;
    int copyAt = -1;
    int itemAt = -1;
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i]->text() == QStringLiteral("复制表格"))
            copyAt = i;
        // A prefix match, so that text after the label, such as a shortcut, does not matter.
        if (actions[i]->text().startsWith(QStringLiteral("按账套汇总…")) &&
            actions[i]->isVisible()) {
            item = actions[i];
            itemAt = i;
        }
    }
    ASSERT_NE(item, nullptr) << "no visible 按账套汇总… in the pop-up menu";
    // The indexes run over all the menu's actions, hidden ones and separators included, so nothing
    // at all may stand between the two items.
    EXPECT_EQ(itemAt, copyAt + 1) << "按账套汇总… follows 复制表格";
    const QPoint point = menu->actionGeometry(item).center();
    QTest::mouseMove(menu, point);
    QTest::mouseClick(menu, Qt::LeftButton, {}, point);

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return SummaryWindow() && SummaryWindow()->isVisible(); }, 5000));
    TForm* summary = SummaryWindow();
    // A QWidget with a parent is normally embedded in it; both checks together establish a
    // top-level window that still belongs to the ledger window.
    EXPECT_TRUE(summary->isWindow());
    EXPECT_EQ(summary->parentWidget(), FWindow) << "a window of its own over the ledger's";
    ExpectSummaryOf(SummaryDump(), ledger);
}

// Wherever the ledger window stands, the summary opens over it, a step
// down and right, and wholly on the screen: a person can take its title bar.
TEST_F(SummaryEndToEndTest, ItOpensOverTheLedgerWindowAndOnTheScreen) {
    TDBGridEh* grid = Show();
    ASSERT_NE(grid, nullptr);
    const QRect area = FWindow->screen()->availableGeometry();
    // The last case leaves only a corner of the ledger window on the screen: in a free area of
    // 1920x1080 at the origin, bottomRight() is (1919, 1079) and the window goes to (1719, 929). A
    // mere step down and right from there would run off the screen.
    const struct {
        const char* Name;
        QPoint Ledger; // the ledger window's frame
    } cases[] = {
        {"near the top-left corner", area.topLeft() + QPoint(40, 30)},
        {"at the top-left corner", area.topLeft()},
        {"past the bottom-right corner", area.bottomRight() - QPoint(200, 150)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FWindow->move(c.Ledger);
        // The window system may apply a move late, and the checks below compare the summary with
        // the ledger window's actual frame.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return FWindow->frameGeometry().topLeft() == c.Ledger; }, 2000));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_G, Qt::ControlModifier);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return SummaryWindow() && SummaryWindow()->isVisible(); }, 5000));
        // QPointer turns null when the form is destroyed, which the wait at the end of the round
        // relies on.
        QPointer<TForm> summary(SummaryWindow());
        const QRect frame = summary->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << "off the screen's free area: " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height() << " in " << area.width() << "x"
            << area.height();
        EXPECT_TRUE(FWindow->frameGeometry().intersects(frame)) << "not over the ledger window";
        EXPECT_NE(frame.topLeft(), FWindow->frameGeometry().topLeft())
            << "it hides the ledger window's title";
        summary->close();
        // The old form must be gone before the next round, or SummaryWindow() could find it and
        // end that round's wait before the new one opens.
        ASSERT_TRUE(QTest::qWaitFor([&] { return summary.isNull(); }, 5000));
    }
}

TEST_F(SummaryEndToEndTest, CtrlGOpensItAndItFollowsTheKind) {
    TDBGridEh* grid = Show();
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return SummaryWindow() && SummaryWindow()->isVisible(); }, 5000));
    ExpectSummaryOf(SummaryDump(), GridDumpLines(grid));

    // Accruals only, chosen with the keyboard in the ledger window: the
    // summary follows without being asked.
    FWindow->activateWindow();
    // Taken before the key press, so a query that runs within keyClick itself is counted as well.
    const int queries = FQueries;
    auto* kind = Named<TlwComboBoxValue>("cbbLX");
    ASSERT_NE(kind, nullptr);
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FQueries == queries + 1; }, 5000));
    const QStringList accruals = GridDumpLines(grid);
    // The footer ends with accruals, write-backs and net, so the last line but one holds the
    // write-backs. This total shows whether the summary has caught up; the accruals' total would
    // not, being the same before and after the write-backs are left out.
    const QString writeBacks = accruals[accruals.size() - 2].section(QLatin1Char('\t'), 7, 7);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // One dump serves both conditions, and the size test keeps last() off an empty list
            // while the window has no grid to read.
            const QStringList s = SummaryDump();
            return s.size() >= 2 && s.last().section(QLatin1Char('\t'), 3, 3) == writeBacks;
        },
        5000))
        << SummaryDump().join(QLatin1Char('\n')).toStdString();
    ExpectSummaryOf(SummaryDump(), accruals);

    // Freed with the ledger window.
    QPointer<TForm> alive(SummaryWindow());
    FWindow->Free();
    // Cleared so that nothing afterwards uses or frees the deleted window again.
    FWindow = nullptr;
    EXPECT_TRUE(alive.isNull());
}

TEST(SummaryHostTest, LwhostSummaryPrintsTheTableAsTheDumpPrintsTheGrid) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Both runs get the same database file and the same chosen sets, so their outputs can be
    // compared line by line.
    const QStringList database = {QStringLiteral("--database"),
                                  QStringLiteral("sqlite:") + home.filePath(QStringLiteral("l.db")),
                                  QStringLiteral("--books"), QStringLiteral("1,3,4")};
    const THostRun dump = RunHost(database + QStringList{QStringLiteral("--dump")}, home.path());
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    const THostRun summary =
        RunHost(database + QStringList{QStringLiteral("--summary")}, home.path());
    ASSERT_EQ(summary.ExitCode, 0) << summary.Err.toStdString();
    // The output's final newline would otherwise leave an empty last element, which would be taken
    // for the footer.
    const QStringList lines = summary.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ExpectSummaryOf(lines, dump.Out.trimmed().split(QLatin1Char('\n')));
    // ExpectSummaryOf only compares the two outputs with each other; this fixed count of titles,
    // three sets and footer also catches a set that both leave out.
    EXPECT_EQ(lines.size(), 3 + 2) << "three account sets chosen";
}

} // namespace

namespace {

TEST(SummaryHostTest, LwhostChartWritesThePictureAtTheSizeAsked) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QStringList database = {QStringLiteral("--database"),
                                  QStringLiteral("sqlite:") +
                                      home.filePath(QStringLiteral("l.db"))};
    const QString file = home.filePath(QStringLiteral("chart.png"));
    const THostRun run =
        RunHost(database + QStringList{QStringLiteral("--chart"), file, QStringLiteral("--size"),
                                       QStringLiteral("640x480")},
                home.path());
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out.trimmed(), QDir::toNativeSeparators(file));
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.size(), QSize(640, 480));

    // The default size; bad sizes and files are refused before anything runs.
    ASSERT_EQ(
        RunHost(database + QStringList{QStringLiteral("--chart"), file}, home.path()).ExitCode, 0);
    // The file still held the 640x480 picture, so the new size also shows that the second run
    // overwrote it.
    EXPECT_EQ(QImageReader(file).size(), QSize(1200, 700));
    // In turn: no height, a zero width, a third part, no numbers, and a width beyond what is
    // accepted.
    for (const char* size : {"640", "0x480", "640x480x2", "axb", "99999x480"}) {
        const THostRun bad = RunHost(
            {QStringLiteral("--chart"), file, QStringLiteral("--size"), QString::fromLatin1(size)},
            home.path());
        EXPECT_EQ(bad.ExitCode, 2) << size;
        EXPECT_TRUE(bad.Err.contains(QStringLiteral("--size"))) << bad.Err.toStdString();
    }
    const THostRun alone =
        RunHost({QStringLiteral("--size"), QStringLiteral("640x480")}, home.path());
    EXPECT_EQ(alone.ExitCode, 2);
    EXPECT_TRUE(alone.Err.contains(QStringLiteral("--size goes only with --chart")));
    // The size is left out here, so the refusal comes from the file name, which does not end in
    // .png.
    EXPECT_EQ(
        RunHost({QStringLiteral("--chart"), home.filePath(QStringLiteral("c.jpg"))}, home.path())
            .ExitCode,
        2);
}

} // namespace
