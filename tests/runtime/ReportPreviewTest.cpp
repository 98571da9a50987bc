// The report library's print preview driven with real input (its tool
// buttons, keys, the page number and zoom fields), the pages it draws (only
// those it shows, each read once), and the printed page's layout: the totals
// at the rows' size, read back from the PDF with pdftotext.
#ifdef LW_HAVE_REPORT_LIBRARY
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

#include "ReportGridFixture.h"
#include "rtl/SysUtils.h"
#include "runtime/lwReport/ReportError.h"
#include "runtime/lwReport/ReportPageLayout.h"
#include "runtime/lwReport/ReportPreview.h"
#include "runtime/lwReport/ReportPrinter.h"
#include "vcl/Screen.h"

using namespace lwreport;

namespace {

// A table of `rows` rows (the last `footers` of them footer rows) that
// counts every cell read, by row.
class CountingTable : public PrintTable {
public:
    // The footer rows are part of the row count: a table of 3 rows with 2 footers has one data
    // row. The four equal columns have a fixed width in pixels, so the layout does not depend on
    // the text.
    explicit CountingTable(qint64 rows, int footers = 0) : FRows(rows) {
        for (const char* title : {"编号", "名称", "日期", "金额"}) {
            ReportColumn column;
            column.Title = QString::fromUtf8(title);
            column.Width = 110;
            column.Unit = WidthUnit::Pixels;
            AddColumn(column);
        }
        SetFooterRows(footers);
    }
    qint64 RowCount() const override { return FRows; }
    // Answers empty and counts nothing; the tests' read counts rest on CellText alone.
    void Cell(qint64, int, CellValue& value) override { value.SetEmpty(); }
    QString CellText(qint64 row, int column) override {
        // Counted before the failure check, so the row that fails appears among the rows read as
        // well.
        ++Reads[row];
        // FailAt is a 0-based row while the message counts from 1: FailAt 999 gives "第1000行读取失败".
        // The default of -1 matches no row.
        if (row == FailAt)
            throw EReportError(QStringLiteral("第%1行读取失败").arg(row + 1));
        return column == 0 ? QStringLiteral("R%1").arg(row + 1) : QStringLiteral("值%1").arg(row);
    }
    // The rows read since the last Forget.
    std::set<qint64> RowsRead() const {
        std::set<qint64> rows;
        for (const auto& [row, count] : Reads)
            rows.insert(row);
        return rows;
    }
    void Forget() { Reads.clear(); }

    std::map<qint64, int> Reads;
    qint64 FailAt = -1;

private:
    qint64 FRows;
};

// Pages are 0-based and each covers the rows from FirstRow up to, but not including, EndRow.
std::set<qint64> RowsOf(const ReportPageLayout& pages, std::initializer_list<int> shown) {
    std::set<qint64> rows;
    for (int page : shown)
        for (qint64 r = pages.FirstRow(page); r < pages.EndRow(page); ++r)
            rows.insert(r);
    return rows;
}

// PDF output needs no installed printer, and the fixed paper and orientation keep page counts from
// depending on the machine's defaults.
std::unique_ptr<QPrinter> A4Printer() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

// A shown preview of a table, and its controls.
class PreviewTest : public ::testing::Test {
protected:
    void Open(qint64 rows) {
        FTable = std::make_unique<CountingTable>(rows);
        FPrinter = A4Printer();
        FPreview = std::make_unique<ReportPreview>(*FTable, FLayout, *FPrinter, nullptr);
        FPreview->show();
        // A failed ASSERT here leaves only Open, not the test that called it. The waits matter
        // because the tests then measure the window and read the image already drawn.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FPreview.get()));
        ASSERT_FALSE(FPreview->ShownImage().isNull());
    }
    QWidget* Button(const char* action) {
        QAction* a = FPreview->findChild<QAction*>(QString::fromLatin1(action));
        // An EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
        // value; callers get nullptr after a missing action.
        EXPECT_NE(a, nullptr) << action;
        return a ? FPreview->findChild<QToolBar*>()->widgetForAction(a) : nullptr;
    }
    void Click(const char* action) {
        QWidget* button = Button(action);
        ASSERT_NE(button, nullptr);
        // A click on a disabled button does nothing, so without this a wrong state would only show
        // as a puzzling page or zoom later.
        ASSERT_TRUE(button->isEnabled()) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QLineEdit* PageNumber() {
        return FPreview->findChild<QLineEdit*>(QStringLiteral("PageNumber"));
    }
    QComboBox* ZoomBox() { return FPreview->findChild<QComboBox*>(QStringLiteral("ZoomBox")); }
    // Selecting the old text first makes the typed text replace it, and Return commits the value.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Goes straight to the page area, whichever widget has the focus, so a preceding Type into the
    // page number or zoom field does not swallow the key.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(FPreview->PageArea(), static_cast<Qt::Key>(key), modifiers);
    }

    // Members are destroyed in reverse order, so the preview goes before the printer, table and
    // layout it was built on. Keep FPreview last.
    PrintLayout FLayout;
    std::unique_ptr<CountingTable> FTable;
    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<ReportPreview> FPreview;
};

TEST_F(PreviewTest, ButtonsKeysAndThePageNumberTurnThePages) {
    Open(1000);
    const int pages = FPreview->PageCount();
    // The steps need room: the typed 5 has to be a page in the middle, and 9999 has to lie beyond
    // the end.
    ASSERT_GE(pages, 10);
    EXPECT_EQ(FPreview->findChild<QLabel*>(QStringLiteral("PageCount"))->text().trimmed(),
              QStringLiteral("/ %1").arg(pages));
    EXPECT_FALSE(Button("actPreviousPage")->isEnabled());
    EXPECT_FALSE(Button("actFirstPage")->isEnabled());

    struct Step {
        const char* what;
        std::function<void()> input;
        int page;
    };
    // The steps run in order and each starts from the page the one before left. The expected pages
    // are 0-based: typing 5 gives 4, and 9999 is held at the last page. Moving past either end
    // stays where it is, so inserting a step means checking those after it.
    const Step steps[] = {
        {"下一页", [&] { Click("actNextPage"); }, 1},
        {"Page Down", [&] { Key(Qt::Key_PageDown); }, 2},
        {"Page Up", [&] { Key(Qt::Key_PageUp); }, 1},
        {"上一页", [&] { Click("actPreviousPage"); }, 0},
        {"Page Up on the first page", [&] { Key(Qt::Key_PageUp); }, 0},
        {"End", [&] { Key(Qt::Key_End); }, pages - 1},
        {"Page Down on the last page", [&] { Key(Qt::Key_PageDown); }, pages - 1},
        {"Home", [&] { Key(Qt::Key_Home); }, 0},
        {"最后一页", [&] { Click("actLastPage"); }, pages - 1},
        {"第一页", [&] { Click("actFirstPage"); }, 0},
        {"the number 5", [&] { Type(PageNumber(), QStringLiteral("5")); }, 4},
        {"a number past the end", [&] { Type(PageNumber(), QStringLiteral("9999")); }, pages - 1},
        {"Ctrl+End", [&] { Key(Qt::Key_End, Qt::ControlModifier); }, pages - 1},
        {"Ctrl+Home", [&] { Key(Qt::Key_Home, Qt::ControlModifier); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.input();
        EXPECT_EQ(FPreview->CurrentPage(), step.page);
        EXPECT_EQ(PageNumber()->text(), QString::number(FPreview->CurrentPage() + 1));
        // The buttons must follow the page after each step: only the first page disables going
        // back, only the last going forward.
        EXPECT_EQ(Button("actPreviousPage")->isEnabled(), FPreview->CurrentPage() > 0);
        EXPECT_EQ(Button("actNextPage")->isEnabled(), FPreview->CurrentPage() < pages - 1);
        // The page shown is the current one: its first row is on it.
        EXPECT_TRUE(
            FTable->Reads.count(FPreview->CurrentPage() * 1LL *
                                ReportPageLayout(*FTable, FLayout, *FPrinter).RowsPerPage()));
    }
}

TEST_F(PreviewTest, ZoomButtonsKeysAndTheZoomBoxScaleThePage) {
    Open(200);
    EXPECT_EQ(FPreview->Mode(), ReportPreview::ZoomMode::FitWidth);
    const int fitWidth = FPreview->ShownImage().width();
    const int viewport = FPreview->PageArea()->viewport()->width();
    EXPECT_LE(fitWidth, viewport);
    // Fitting to the width leaves some room for margins, so the image may take from just over 80%
    // up to the whole of the viewport.
    EXPECT_GT(fitWidth, viewport * 8 / 10);

    Click("actFitPage");
    EXPECT_EQ(FPreview->Mode(), ReportPreview::ZoomMode::FitPage);
    // A portrait page fitted whole into a wider window is narrower.
    EXPECT_LT(FPreview->ShownImage().width(), fitWidth);
    EXPECT_LE(FPreview->ShownImage().height(), FPreview->PageArea()->viewport()->height());

    struct Step {
        const char* what;
        std::function<void()> input;
        double zoom;
    };
    // Each step builds on the zoom before it. In and out move by a quarter here: 1, 1.25, 1.5,
    // then back to 1. The box takes a number with or without the percent sign, and 5000 is held at
    // 4, that is 400%.
    const Step steps[] = {
        {"the zoom box, 100%", [&] { Type(ZoomBox()->lineEdit(), QStringLiteral("100%")); }, 1},
        {"放大", [&] { Click("actZoomIn"); }, 1.25},
        {"Ctrl++", [&] { Key(Qt::Key_Plus, Qt::ControlModifier); }, 1.5},
        {"缩小", [&] { Click("actZoomOut"); }, 1.25},
        {"Ctrl+-", [&] { Key(Qt::Key_Minus, Qt::ControlModifier); }, 1},
        {"the zoom box, 50", [&] { Type(ZoomBox()->lineEdit(), QStringLiteral("50")); }, 0.5},
        {"the zoom box, beyond the largest",
         [&] { Type(ZoomBox()->lineEdit(), QStringLiteral("5000")); }, 4},
        {"放大 at the largest", [&] { Key(Qt::Key_Plus, Qt::ControlModifier); }, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.input();
        EXPECT_EQ(FPreview->Mode(), ReportPreview::ZoomMode::Custom);
        EXPECT_DOUBLE_EQ(FPreview->Zoom(), step.zoom);
        // The box shows the value in force, not the text typed: after 5000 it has to read "400%".
        EXPECT_EQ(ZoomBox()->currentText(), QStringLiteral("%1%").arg(step.zoom * 100));
        // The paper's size on the screen, times the zoom.
        const double inches = FPrinter->pageLayout().fullRect(QPageLayout::Inch).width();
        EXPECT_NEAR(FPreview->ShownImage().width(), inches * Screen->PixelsPerInch() * step.zoom,
                    1);
    }
    // The button is off at the largest zoom, which is why the last step above uses the key: Click
    // would fail on a disabled button.
    EXPECT_FALSE(Button("actZoomIn")->isEnabled());
    Click("actFitWidth");
    EXPECT_EQ(FPreview->Mode(), ReportPreview::ZoomMode::FitWidth);
    EXPECT_EQ(FPreview->ShownImage().width(), fitWidth);
}

TEST_F(PreviewTest, TurningThePaperLaysThePagesOutAgainShowingTheSameRows) {
    Open(1000);
    EXPECT_EQ(FPreview->Orientation(), QPageLayout::Portrait);
    const int portraitPages = FPreview->PageCount();
    // The typed 8 is page index 7, whose first row is noted before the paper is turned. That row,
    // not the page number, is what has to stay in view.
    Type(PageNumber(), QStringLiteral("8"));
    const qint64 firstRow = ReportPageLayout(*FTable, FLayout, *FPrinter).FirstRow(7);

    Click("actLandscape");
    EXPECT_EQ(FPreview->Orientation(), QPageLayout::Landscape);
    EXPECT_GT(FPreview->PageCount(), portraitPages); // fewer rows to a page
    EXPECT_GT(FPreview->ShownImage().width(), FPreview->ShownImage().height());
    // A new layout is needed because the earlier one was computed for upright paper. It relies on
    // the preview having turned the same printer that the fixture holds.
    const ReportPageLayout landscape(*FTable, FLayout, *FPrinter);
    EXPECT_EQ(FPreview->CurrentPage(), landscape.PageOfRow(firstRow));
    EXPECT_EQ(FPreview->findChild<QLabel*>(QStringLiteral("PageCount"))->text().trimmed(),
              QStringLiteral("/ %1").arg(FPreview->PageCount()));

    Click("actPortrait");
    EXPECT_EQ(FPreview->Orientation(), QPageLayout::Portrait);
    EXPECT_EQ(FPreview->PageCount(), portraitPages);
}

TEST_F(PreviewTest, 关闭AndEscapeCloseIt) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "关闭");
        Open(100);
        if (escape)
            Key(Qt::Key_Escape);
        else
            Click("actClose");
        EXPECT_FALSE(FPreview->isVisible());
        EXPECT_EQ(FPreview->result(), QDialog::Rejected);
        // A page that cannot be read also ends in Rejected, so the empty error text is what tells
        // a user's closing from a failure.
        EXPECT_TRUE(FPreview->Error().isEmpty());
    }
}

// The pages are counted without reading a row; a page shown reads its rows,
// each cell once, and a page shown again comes from the last few kept.
TEST_F(PreviewTest, DrawsOnlyThePagesItShows) {
    constexpr qint64 rows = 100000;
    // A separate table and printer, so that working out the expected pages leaves the counts of
    // the previewed table alone.
    auto table = std::make_unique<CountingTable>(rows);
    auto printer = A4Printer();
    const ReportPageLayout pages(*table, FLayout, *printer);
    EXPECT_TRUE(table->Reads.empty());
    ASSERT_GT(pages.PageCount(), 1000);
    // Division rounded up: were 30 rows to fit on a page, (100000 + 29) / 30 = 3334 pages, the
    // last one only partly filled.
    EXPECT_EQ(pages.PageCount(), (rows + pages.RowsPerPage() - 1) / pages.RowsPerPage());

    Open(rows);
    EXPECT_EQ(FTable->RowsRead(), RowsOf(pages, {0}));
    // Reads counts by row, so a row whose cells are each read once has a count equal to the number
    // of columns, four here.
    for (const auto& [row, count] : FTable->Reads)
        EXPECT_EQ(count, FTable->ColumnCount()) << row;
    EXPECT_EQ(FPreview->PagesDrawn(), 1);

    // Page 1000, then back: nothing is read again.
    Type(PageNumber(), QStringLiteral("1000"));
    // The typed 1000 is page index 999. Reads has not been cleared since opening, so the first
    // page's rows are still in the set.
    EXPECT_EQ(FTable->RowsRead(), RowsOf(pages, {0, 999}));
    Click("actFirstPage");
    EXPECT_EQ(FTable->RowsRead(), RowsOf(pages, {0, 999}));
    // The set of rows cannot show a second read of the same row; the number of pages drawn can.
    EXPECT_EQ(FPreview->PagesDrawn(), 2);

    // Beyond the pages kept, the first is drawn again when shown.
    FTable->Forget();
    // Each key press shows one new page, and after CachedPages of them the first page has been
    // pushed out of those kept.
    for (int i = 0; i < ReportPreview::CachedPages; ++i)
        Key(Qt::Key_PageDown);
    Click("actFirstPage");
    // Pages 1 to 4 come from the key presses and page 0 from the return. The list is written out
    // for a CachedPages of 4, so it has to change with that constant.
    EXPECT_EQ(FTable->RowsRead(), RowsOf(pages, {0, 1, 2, 3, 4}));
    // Another zoom draws the shown page only.
    FTable->Forget();
    Click("actZoomIn");
    EXPECT_EQ(FTable->RowsRead(), RowsOf(pages, {0}));
    // Two pages before the Forget, one for each key press, then the first page twice: on the
    // return and at the new zoom. With four pages kept that is 2 + 4 + 2 = 8.
    EXPECT_EQ(FPreview->PagesDrawn(), 2 + ReportPreview::CachedPages + 2);
}

TEST_F(PreviewTest, APageThatCannotBeReadClosesItWithTheReason) {
    Open(1000);
    // Set only after Open, when the first page is already drawn, so the failure comes while
    // turning pages. The index is 999, hence row 1000 in the message.
    FTable->FailAt = FTable->RowCount() - 1;
    Click("actLastPage");
    EXPECT_EQ(FPreview->Error().toStdString(), "第1000行读取失败");
    // The reason is available at once, but the window may close only after further events have
    // run, so the test waits up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !FPreview->isVisible(); }, 5000));
    EXPECT_EQ(FPreview->result(), QDialog::Rejected);
}

// The words pdftotext finds on the first page with their heights.
std::multimap<QString, double> WordHeights(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    std::multimap<QString, double> words;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext -bbox failed";
        return words;
    }
    // Only captures 2, 4 and 5 are used: the top, the bottom and the word itself. Static, so the
    // pattern is compiled once.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)<"));
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        words.emplace(m.captured(5), m.captured(4).toDouble() - m.captured(2).toDouble());
    }
    return words;
}

// The totals under a narrow column print at the rows' size, spreading into
// the empty footer cells beside them; a total with a text beside it keeps
// every digit, drawn smaller.
TEST(ReportPageLayout, TotalsPrintAtTheRowsSizeSpreadingIntoEmptyFooterCells) {
    class Totals : public PrintTable {
    public:
        Totals() {
            for (const char* title : {"类型", "比例", "金额"}) {
                ReportColumn column;
                column.Title = QString::fromUtf8(title);
                column.Kind = ColumnKind::Number;
                column.Width = 60;
                // Narrow enough that the long totals do not fit in their own column at the normal
                // size, which is what forces the spreading or the shrinking.
                column.Unit = WidthUnit::Pixels;
                AddColumn(column);
            }
            // Of the three rows the last two are footers, so row 0 is the only data row and its
            // "12.50" sets the size to compare with.
            SetFooterRows(2);
        }
        qint64 RowCount() const override { return 3; }
        void Cell(qint64, int, CellValue& value) override { value.SetEmpty(); }
        QString CellText(qint64 row, int column) override {
            if (row == 0)
                return column == 2 ? QStringLiteral("12.50") : QString();
            // The first footer row: an empty cell beside the total; the second:
            // a label.
            if (column == 2)
                return row == 1 ? QStringLiteral("4,327,856,854.96")
                                : QStringLiteral("9,876,543,210.12");
            return row == 2 && column == 1 ? QStringLiteral("净额") : QString();
        }
    } table;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("totals.pdf"));
    PrintLayout layout;
    QString error;
    ASSERT_TRUE(PrintReportToPdf(table, layout, pdf, nullptr, error)) << error.toStdString();
    const auto words = WordHeights(pdf);
    // A number that was cut or broken over two lines would be a different word, so finding it also
    // proves that each digit was printed. A miss is reported and gives 0.
    const auto height = [&](const char* text) {
        const auto it = words.find(QString::fromUtf8(text));
        EXPECT_NE(it, words.end()) << text << " not printed whole";
        return it == words.end() ? 0.0 : it->second;
    };
    const double row = height("12.50");
    ASSERT_GT(row, 0);
    // Five percent either way: for a row 10 high, the spreading total must be between 9.5 and
    // 10.5, while the squeezed one below has to stay under 9.
    EXPECT_NEAR(height("4,327,856,854.96"), row, row * 0.05);
    const double squeezed = height("9,876,543,210.12");
    // Rules out the 0 given for a missing word, which would otherwise satisfy the check for a
    // smaller size.
    EXPECT_GT(squeezed, 0);
    EXPECT_LT(squeezed, row * 0.9);
}

} // namespace

#endif
