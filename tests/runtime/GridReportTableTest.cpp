// The grid's report table (columns, cells, order, the cursor left alone, a
// change of the data stopping the read) and the printed pages (PDF text
// through pdftotext, column widths).
#ifdef LW_HAVE_REPORT_LIBRARY
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "ReportGridFixture.h"
#include "data/AdoXml.h"
#include "runtime/lwReport/GridReportTable.h"
#include "runtime/lwReport/ReportPrinter.h"
#include "vcl/Screen.h"

using namespace lwreport;
using namespace lwreport::test;

namespace {

// The sample row ids of a data set's records in its order.
std::vector<int> SampleIdsInOrder(int count, const std::function<bool(int)>& keep,
                                  bool descending) {
    // Ids start at 1 and are collected in ascending order. Reversing them stands in for a DESC
    // sort, which works only for sort fields whose values rise with the sample id.
    std::vector<int> ids;
    for (int i = 1; i <= count; ++i)
        if (keep(i))
            ids.push_back(i);
    if (descending)
        std::reverse(ids.begin(), ids.end());
    return ids;
}

// Checks one exported row against sample row i.
void ExpectRow(GridReportTable& t, qint64 row, int i) {
    SCOPED_TRACE("row " + std::to_string(row) + " (sample " + std::to_string(i) + ")");
    const SampleRow s = Sample(i);
    // One value is reused for all the reads, so Cell has to set the kind each time, also for an
    // empty cell that follows a filled one.
    CellValue v;
    t.Cell(row, 0, v);
    // A blank text is expected as an Empty cell, not as a Text cell holding an empty string.
    if (BookText(s.Book).isEmpty()) {
        EXPECT_EQ(v.Kind, CellKind::Empty);
    } else {
        EXPECT_EQ(v.Kind, CellKind::Text);
        EXPECT_EQ(v.Text, BookText(s.Book));
    }
    t.Cell(row, 1, v);
    EXPECT_EQ(v.Kind, CellKind::Date);
    // The cell carries the date as EncodeDate returns it. Turning it into an Excel serial is a
    // separate step, ExcelDateSerial.
    EXPECT_EQ(v.Number, EncodeDate(s.Date.year(), s.Date.month(), s.Date.day()));
    t.Cell(row, 2, v);
    EXPECT_EQ(v.Kind, CellKind::Text);
    EXPECT_EQ(v.Text, KindText(s.Kind));
    t.Cell(row, 3, v);
    EXPECT_EQ(v.Kind, CellKind::Number);
    EXPECT_DOUBLE_EQ(v.Number, s.Value);
    t.Cell(row, 4, v);
    EXPECT_EQ(v.Kind, CellKind::Number);
    EXPECT_DOUBLE_EQ(v.Number, s.Ratio);
    t.Cell(row, 5, v);
    // A null amount must stay empty. Exported as 0 it would look like a real value.
    if (s.Amount) {
        EXPECT_EQ(v.Kind, CellKind::Number);
        EXPECT_DOUBLE_EQ(v.Number, *s.Amount);
    } else {
        EXPECT_EQ(v.Kind, CellKind::Empty);
    }
    t.Cell(row, 6, v);
    EXPECT_EQ(v.Kind, CellKind::Boolean);
    EXPECT_EQ(v.Bool, s.Enabled);
    t.Cell(row, 7, v);
    EXPECT_EQ(v.Kind, CellKind::Text);
    EXPECT_EQ(v.Text, s.Name);
}

} // namespace

TEST(GridReportTable, TakesTheVisibleColumnsWithFieldsAsTheGridShowsThem) {
    ReportView view(5);
    // The screen object is shared by the whole program, so its resolution is changed only while
    // the table is built and then put back. The widths checked below still show the 144 dpi ratio,
    // because the table converts them when it is built: 110 grid pixels become 110 * 96 / 144 =
    // 73.33.
    const int savedDpi = Screen->PixelsPerInch();
    Screen->SetPixelsPerInch(144); // the grid's widths are screen pixels at 144 dpi
    GridReportTable t(*view.Grid);
    Screen->SetPixelsPerInch(savedDpi);

    // "_Select" (no field) and 备注 (not visible) are left out.
    QStringList titles;
    for (const ReportColumn& c : t.Columns())
        titles << c.Title;
    EXPECT_EQ(titles, ExportedTitles);
    // Formats are expected in Excel's form, with "#,##" for grouping. Text and Boolean columns
    // carry none.
    struct Expected {
        ColumnKind kind;
        const char* format;
        ColumnAlignment alignment;
        double width; // pixels at 96 dpi
    };
    const Expected expected[] = {
        {ColumnKind::Text, "", ColumnAlignment::Left, 80},
        {ColumnKind::Date, "yyyy-mm-dd", ColumnAlignment::Left, 80 * 96.0 / 144},
        {ColumnKind::Text, "", ColumnAlignment::Center, 40},
        {ColumnKind::Number, "#,##0.00##", ColumnAlignment::Right, 100 * 96.0 / 144},
        {ColumnKind::Number, "#,##0.00########", ColumnAlignment::Right, 110 * 96.0 / 144},
        {ColumnKind::Number, "#,##0.00######", ColumnAlignment::Right, 100 * 96.0 / 144},
        {ColumnKind::Boolean, "", ColumnAlignment::Center, 40 * 96.0 / 144},
        {ColumnKind::Text, "", ColumnAlignment::Left, 80},
    };
    // Stops the test here if the count differs, because the loop indexes both expected and titles
    // up to 7.
    ASSERT_EQ(t.ColumnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(titles[c].toStdString());
        EXPECT_EQ(t.Column(c).Kind, expected[c].kind);
        EXPECT_EQ(t.Column(c).NumberFormat, QString::fromUtf8(expected[c].format));
        EXPECT_EQ(t.Column(c).Alignment, expected[c].alignment);
        EXPECT_EQ(t.Column(c).Unit, WidthUnit::Pixels);
        EXPECT_NEAR(t.Column(c).Width, expected[c].width, 1e-9);
    }
    // FrozenCols 4 covers "_Select", 账套, 日期 and 类型: three of them exported.
    EXPECT_EQ(t.FrozenColumns(), 3);
    EXPECT_EQ(t.RowCount(), 5);
}

TEST(GridReportTable, RowsFollowTheDataSetsOrderAndFilterWithoutMovingTheCursor) {
    constexpr int rows = 40;
    struct Case {
        const char* name;
        const char* sort;
        const char* filter;
        // Restates the filter in terms of sample ids: "L_TZLB = 1" keeps the even samples. The two
        // must be changed together.
        std::function<bool(int)> keep;
        bool descending;
    };
    const Case cases[] = {
        {"stored order", "", "", [](int) { return true; }, false},
        {"sorted descending", "EN_JTJZ DESC", "", [](int) { return true; }, true},
        {"filtered and sorted", "D_RQ DESC", "L_TZLB = 1", [](int i) { return i % 2 == 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportView view(rows);
        // An empty string means that the case leaves the data set's sort or filter untouched.
        if (*c.sort)
            view.DataSet->SetSort(QString::fromUtf8(c.sort));
        if (*c.filter) {
            view.DataSet->SetFilter(QString::fromUtf8(c.filter));
            view.DataSet->SetFiltered(true);
        }
        // The cursor is placed before the table is built and before the scroll counter is
        // attached, so this move is not counted.
        view.DataSet->SetRecNo(3);
        const int gridRow = view.Grid->currentIndex().row();
        int scrolls = 0;
        view.DataSet->AfterScroll =
            TDataSetNotifyEvent(view.DataSet, [&](TDataSet*) { ++scrolls; });

        GridReportTable t(*view.Grid);
        const std::vector<int> ids = SampleIdsInOrder(rows, c.keep, c.descending);
        // The loop uses r as an index into ids, so a wrong count has to end the test first.
        ASSERT_EQ(t.RowCount(), static_cast<qint64>(ids.size()));
        for (qint64 r = 0; r < t.RowCount(); ++r)
            ExpectRow(t, r, ids[static_cast<size_t>(r)]);

        EXPECT_EQ(view.DataSet->RecNo(), 3);
        EXPECT_EQ(view.Grid->currentIndex().row(), gridRow);
        // The record number alone would also match if the cursor had been moved and put back. The
        // counter shows that it never moved, so handlers and linked controls saw nothing.
        EXPECT_EQ(scrolls, 0);
    }
}

// Checks the text form of the cells, which shows numbers grouped and a false Boolean as blank.
// QString() stands for any blank text here, since Qt treats null and empty strings as equal.
TEST(GridReportTable, CellTextsAreTheGridsTexts) {
    ReportView view(8);
    GridReportTable t(*view.Grid);
    // Row 1 is sample 1, row 7 sample 8 (a null amount on sample 7).
    const QStringList first{QStringLiteral("2_上海"),
                            QStringLiteral("2024-01-02"),
                            QStringLiteral("回补"),
                            QStringLiteral("1,000.5625"),
                            QStringLiteral("0.125"),
                            QStringLiteral("-12.25"),
                            QString(),
                            QStringLiteral("单位001")};
    // Rows count from 0, so this is row index 6, the record of sample 7. Its null amount gives a
    // blank text.
    const QStringList seventh{QStringLiteral("2_上海"),
                              QStringLiteral("2024-01-08"),
                              QStringLiteral("回补"),
                              QStringLiteral("7,003.5625"),
                              QStringLiteral("0.875"),
                              QString(),
                              QString(),
                              QStringLiteral("单位007")};
    for (int c = 0; c < t.ColumnCount(); ++c) {
        EXPECT_EQ(t.CellText(0, c), first[c]) << c;
        EXPECT_EQ(t.CellText(6, c), seventh[c]) << c;
    }
    EXPECT_EQ(t.CellText(1, 6), QStringLiteral("√")); // sample 2 is enabled
}

// The two handlers act at different levels: one on a field turns the whole column into text, while
// one on a grid column is judged cell by cell. Both are attached before the table is built.
TEST(GridReportTable, HandlersThatChangeTheShownTextChangeTheCell) {
    ReportView view(4);
    // A field text handler makes its column a text column.
    TField* name = view.DataSet->FieldByName(QStringLiteral("VC_NAME"));
    name->OnGetText = TFieldGetTextEvent(name, [](TField* f, QString& text, bool) {
        text = QStringLiteral("<") + f->AsString() + QStringLiteral(">");
    });
    // A cell handler hiding large values shows its text instead of the number.
    TColumnEh* value = view.Grid->Columns()->Items(4);
    value->OnGetCellParams =
        TGetColCellParamsEventEh(value, [](TObject*, bool, TColCellParamsEh* params) {
            // The test looks at the formatted text, not the value. Among the four samples it
            // matches only sample 3, which is row 2, so row 0 still yields a number.
            if (params->Text.startsWith(QLatin1String("3,")))
                params->Text = QStringLiteral("***");
        });
    GridReportTable t(*view.Grid);
    CellValue v;
    t.Cell(0, 7, v);
    EXPECT_EQ(v.Kind, CellKind::Text);
    EXPECT_EQ(v.Text, QStringLiteral("<单位001>"));
    t.Cell(0, 3, v);
    EXPECT_EQ(v.Kind, CellKind::Number);
    EXPECT_DOUBLE_EQ(v.Number, 1000.5625);
    t.Cell(2, 3, v);
    EXPECT_EQ(v.Kind, CellKind::Text);
    EXPECT_EQ(v.Text, QStringLiteral("***"));
    EXPECT_EQ(t.CellText(2, 3), QStringLiteral("***"));
}

// Rows and columns are addressed by index, so after a change the same index could mean another
// record or field. The table has to refuse further reads rather than mix old and new data in one
// report.
TEST(GridReportTable, AChangeOfTheDataWhileReadingStopsTheRead) {
    struct Case {
        const char* name;
        std::function<void(ReportView&)> change;
    };
    // Comparing counts would not catch all of these: sorting keeps the six rows and moving a
    // column keeps the number of columns. The added column counts as a change even though it has
    // been given no field.
    const Case cases[] = {
        {"sorted",
         [](ReportView& v) {
             v.DataSet->SetSort(QStringLiteral("L_ZTBH DESC"));
         }},
        {"closed",
         [](ReportView& v) {
             v.DataSet->Close();
         }},
        {"new rows",
         [](ReportView& v) {
             v.DataSet->SetRecordset(AdoXml::Read(SampleXml(2)));
         }},
        {"column added",
         [](ReportView& v) {
             v.Grid->Columns()->Add();
         }},
        {"column moved",
         [](ReportView& v) {
             v.Grid->Columns()->Move(1, 2);
         }},
        {"other source",
         [](ReportView& v) {
             v.Grid->SetDataSource(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportView view(6);
        GridReportTable t(*view.Grid);
        CellValue v;
        // Reads before the change, and after a mere cursor move, must succeed. This ties the
        // exceptions below to the change itself.
        t.Cell(0, 0, v);
        view.DataSet->SetRecNo(4); // moving the cursor is no change
        t.Cell(1, 0, v);
        c.change(view);
        EXPECT_THROW(t.Cell(2, 0, v), EReportError);
        EXPECT_THROW(t.CellText(2, 0), EReportError);
    }
}

// Failures are answered with a null pointer and a message in error, not with an exception. The
// same string is reused, so each failure has to replace the text of the one before.
TEST(GridReportTable, FromViewFindsTheGridOrSaysWhy) {
    ReportView view(3);
    QString error;
    // The frame's grid, found inside its panel; the grid itself also serves.
    EXPECT_NE(GridReportTable::FromView(view.Frame, error), nullptr) << error.toStdString();
    EXPECT_NE(GridReportTable::FromView(view.Grid, error), nullptr) << error.toStdString();
    EXPECT_EQ(FindReportGrid(view.Frame), view.Grid);

    QWidget empty;
    EXPECT_EQ(GridReportTable::FromView(&empty, error), nullptr);
    EXPECT_EQ(error, QStringLiteral("报表视图中没有数据表格，无法输出报表。"));
    EXPECT_EQ(GridReportTable::FromView(nullptr, error), nullptr);
    EXPECT_EQ(error, QStringLiteral("没有指定报表视图，无法输出报表。"));
    // Closed last, because the successful lookups above need open data.
    view.DataSet->Close();
    EXPECT_EQ(GridReportTable::FromView(view.Frame, error), nullptr);
    EXPECT_EQ(error, QStringLiteral("数据表格没有打开的数据，无法输出报表。"));
}

// ------------------------------------------------------------------ printing

namespace {

// Page size and orientation are fixed so that page counts and widths do not depend on the
// machine's default printer settings.
std::unique_ptr<QPrinter> PdfPrinter(const QString& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

} // namespace

// Renders a real PDF and reads its text back. The data is sorted in descending order so that
// printing in stored order would fail.
TEST(ReportPrinter, PdfHoldsTheTitleTheColumnTitlesOnEveryPageAndEveryRowInOrder) {
    constexpr int rows = 120;
    ReportView view(rows);
    view.DataSet->SetSort(QStringLiteral("EN_JTJZ DESC"));
    view.DataSet->SetRecNo(10);
    GridReportTable t(*view.Grid);
    t.SetTitle(QStringLiteral("风险金计提回补台账"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    auto printer = PdfPrinter(file);
    const int pages = ReportPageCount(t, *printer);
    // Three pages or more guarantee a page that is neither first nor last.
    ASSERT_GE(pages, 3);

    PrintLayout layout;
    layout.FooterText = QStringLiteral("制表：测试员");
    QString error;
    ASSERT_TRUE(RenderReport(t, *printer, layout, error)) << error.toStdString();
    EXPECT_EQ(view.DataSet->RecNo(), 10);

    // pdftotext ends each page with a form feed, so splitting leaves an empty piece at the end. It
    // is dropped before the pages are counted against ReportPageCount.
    QStringList pageTexts = PdfText(file).split(QLatin1Char('\f'));
    while (!pageTexts.isEmpty() && pageTexts.last().trimmed().isEmpty())
        pageTexts.removeLast();
    ASSERT_EQ(pageTexts.size(), pages);
    qsizetype seen = 0;
    // Kept across pages: each page has to continue with the row after the last one found.
    int next = rows; // descending: sample 120 first
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const QString& text = pageTexts[p];
        EXPECT_TRUE(text.contains(QStringLiteral("风险金计提回补台账")));
        for (const QString& title : ExportedTitles)
            EXPECT_TRUE(text.contains(title)) << title.toStdString();
        // pdftotext drops the blanks between Chinese characters.
        EXPECT_TRUE(QString(text)
                        .remove(QLatin1Char(' '))
                        .contains(QStringLiteral("第%1页/共%2页").arg(p + 1).arg(pages)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("制表：测试员")));
        // The rows of this page, in order, each once in the whole report.
        qsizetype at = 0;
        while (next >= 1) {
            // Searching from the previous hit enforces the order down the page. A name not found
            // is taken to belong to the next page; if it is missing altogether, next stays stuck
            // and the totals below fail. The names have zero-padded numbers, so none is the start
            // of another.
            const qsizetype found = text.indexOf(Sample(next).Name, at);
            if (found < 0)
                break;
            at = found + 1;
            --next;
            ++seen;
        }
    }
    // Each hit raises seen and lowers next, so all 120 rows were found exactly when seen is 120
    // and next is 0.
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(next, 0);
    // Numbers as the grid shows them.
    EXPECT_TRUE(pageTexts[0].contains(QStringLiteral("120,060.0625")));
}

TEST(ReportPrinter, ColumnWidthsFollowTheGridOrFitThePage) {
    ReportView view(2);
    GridReportTable t(*view.Grid);
    QTemporaryDir dir;
    auto printer = PdfPrinter(dir.filePath(QStringLiteral("w.pdf")));
    const double dpi = printer->resolution();
    double page = 0;

    // The grid's widths scaled to the printer, when they fit.
    PrintLayout natural;
    // This call also reports the usable page width through the pointer; the later checks compare
    // against it.
    std::vector<double> widths = ReportColumnWidths(t, *printer, natural, &page);
    ASSERT_EQ(widths.size(), 8u);
    double total = 0;
    for (int c = 0; c < 8; ++c) {
        // Widths are pixels at 96 dpi, so a column of 80 would take 1000 dots on a 1200 dpi
        // printer.
        EXPECT_NEAR(widths[c], t.Column(c).Width * dpi / 96, 1e-6) << c;
        total += widths[c];
    }
    // The next part relies on this: with room to spare, page / total is above 1 and fitting has to
    // enlarge the columns.
    ASSERT_LT(total, page);

    // Fitted: the same proportions across the whole page.
    PrintLayout fitted;
    fitted.FitToPageWidth = true;
    widths = ReportColumnWidths(t, *printer, fitted);
    double fittedTotal = 0;
    for (int c = 0; c < 8; ++c) {
        EXPECT_NEAR(widths[c], t.Column(c).Width * dpi / 96 * page / total, 1e-6) << c;
        fittedTotal += widths[c];
    }
    EXPECT_NEAR(fittedTotal, page, 1e-6);

    // Too wide for the page: shrunk to fit, never cut off.
    PrintLayout wide;
    // Reading the same pixel widths at 10 dpi instead of 96 makes them 9.6 times as wide on paper,
    // which pushes the total past the page.
    wide.ScreenDpi = 10;
    widths = ReportColumnWidths(t, *printer, wide);
    double wideTotal = 0;
    for (double w : widths)
        wideTotal += w;
    EXPECT_NEAR(wideTotal, page, 1e-6);
}

TEST(ReportPrinter, APrinterThatCannotBeWrittenAnswersWhy) {
    ReportView view(3);
    GridReportTable t(*view.Grid);
    QTemporaryDir dir;
    // The folder "missing" does not exist in the new temporary directory, so the file cannot be
    // created. The error has to name the path so the user can see which file failed.
    const QString file = dir.filePath(QStringLiteral("missing/report.pdf"));
    auto printer = PdfPrinter(file);
    QString error;
    EXPECT_FALSE(RenderReport(t, *printer, PrintLayout(), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法写入打印文件"))) << error.toStdString();
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
}

// The exception must not leave RenderReport: it returns false and passes the message on unchanged.
// Sample 50 of 60 fails, so reading breaks off part way through the data.
TEST(ReportPrinter, ACellThatCannotBeReadStopsThePrintWithItsMessage) {
    ReportView view(60);
    TField* name = view.DataSet->FieldByName(QStringLiteral("VC_NAME"));
    name->OnGetText = TFieldGetTextEvent(name, [](TField* f, QString& text, bool) {
        if (f->AsString() == QStringLiteral("单位050"))
            throw EDatabaseError(QStringLiteral("第50行读取失败"));
        text = f->AsString();
    });
    GridReportTable t(*view.Grid);
    QTemporaryDir dir;
    auto printer = PdfPrinter(dir.filePath(QStringLiteral("r.pdf")));
    QString error;
    EXPECT_FALSE(RenderReport(t, *printer, PrintLayout(), error));
    EXPECT_EQ(error, QStringLiteral("第50行读取失败"));
}

#endif
