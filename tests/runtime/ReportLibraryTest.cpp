// The built report library as the report actions meet it: liblwReport.so
// loaded by name, its two C routines called with an action, a list-frame-like
// view and a wide file name. Workbooks are read back with xlrd and openpyxl,
// printed pages with pdftotext.
#ifdef LW_HAVE_REPORT_LIBRARY
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "ElfExports.h"
#include "ModalDialogWatcher.h"
#include "ReportGridFixture.h"
#include "WorkbookReader.h"
#include "data/DB.h"
#include "vcl/Screen.h"

using namespace lwreport::test;

namespace {

// The result is a temporary, so the tests call c_str() on it only inside the argument list, where
// it lives until the library routine has returned. Keeping that pointer in a variable would leave
// it dangling.
std::wstring Wide(const QString& s) {
    return s.toStdWString();
}

} // namespace

TEST(ReportLibrary, ExportsExactlyReportToExcelAndReportPrint) {
    // A machine without nm on the PATH fails this test; it is not skipped.
    const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
    ASSERT_FALSE(nm.isEmpty());
    QProcess p;
    // The dynamic symbol table is what a loader sees, and --defined-only drops the symbols the
    // library merely imports.
    p.start(nm, {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                 QStringLiteral(LW_REPORT_LIBRARY_FILE)});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList names;
    for (const QString& line : QString::fromLatin1(p.readAllStandardOutput()).split(u'\n')) {
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        // nm prints a defined symbol as address, type letter and name, so only lines of three
        // parts carry a name. The empty piece after the final newline has no parts and falls out
        // here.
        if (parts.size() == 3)
            names << parts[2];
    }
    names.sort();
    // The whole list is compared, so a helper that becomes visible in the library fails the test
    // just as a missing routine does.
    EXPECT_EQ(names, (QStringList{QStringLiteral("ReportPrint"), QStringLiteral("ReportToExcel")}));
    EXPECT_NE(LoadReportToExcel(), nullptr);
    EXPECT_NE(LoadReportPrint(), nullptr);
}

// On 32-bit x86 both routines remove their own arguments (four and three
// pointers), as the actions calling them through stdcall pointers expect.
TEST(ReportLibrary, RoutinesUseTheStandardCallConventionOn32BitX86) {
#if !defined(__i386__)
    GTEST_SKIP() << "one calling convention only on this target";
#else
    const TElfExports exports = ReadElfExports(QStringLiteral(LW_REPORT_LIBRARY_FILE));
    ASSERT_TRUE(exports.Error.isEmpty()) << exports.Error.toStdString();
    // The byte counts are the pointer arguments at four bytes each: 4 x 4 = 16 for the export
    // (action, view, file, error) and 3 x 4 = 12 for the print (action, view, error). A new
    // parameter changes its routine's number.
    for (const auto& [name, bytes] :
         {std::pair{"ReportToExcel", 16}, std::pair{"ReportPrint", 12}}) {
        const TElfExport* routine = exports.Find(QString::fromLatin1(name));
        ASSERT_NE(routine, nullptr) << name;
        EXPECT_TRUE(ReturnsPoppingArguments(routine->Code, bytes)) << name;
    }
#endif
}

// Each case exports a fresh view and then checks three things: the state the call must put back,
// the sheet's frame (title, frozen panes, column titles), and each data cell by type, value and
// number format.
TEST(ReportLibrary, TheWorkbookHoldsTheGridsTitlesRowsOrderValuesAndFormats) {
    const TReportToExcelProc toExcel = LoadReportToExcel();
    ASSERT_NE(toExcel, nullptr);
    constexpr int rows = 30;
    struct Case {
        const char* file;
        bool showTitle;
    };
    // The extension picks the workbook format, and the upper-case one must work too. The first two
    // names also check that non-ASCII characters survive the wide string, and the last case covers
    // the layout without a title line.
    const Case cases[] = {{"台账.xlsx", true}, {"台账.xls", true}, {"ledger.XLS", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ReportView view(rows);
        // The sort reverses the sample order, so an export that ignored the data set's current
        // order would show up. Record 7 is neither the first nor the last, so a cursor left at
        // either end of the data is noticed below.
        view.DataSet->SetSort(QStringLiteral("EN_JTJZ DESC"));
        view.DataSet->SetRecNo(7);
        // The hourglass shows while the rows are read.
        std::vector<TCursor> cursors;
        TField* name = view.DataSet->FieldByName(QStringLiteral("VC_NAME"));
        // The handler runs inside the export whenever the name's text is asked for, which makes it
        // a probe for the cursor at that moment. It must set the text itself, here to the field's
        // own string, because the names are compared further down.
        name->OnGetText = TFieldGetTextEvent(name, [&](TField* f, QString& text, bool) {
            cursors.push_back(Screen->Cursor());
            text = f->AsString();
        });
        ReportAction action;
        action.ReportTitle = QStringLiteral("风险金计提回补台账");
        action.ShowTitle = c.showTitle;

        QTemporaryDir dir;
        const QString file = dir.filePath(QString::fromUtf8(c.file));
        QString error;
        ASSERT_TRUE(toExcel(&action, view.Frame, Wide(file).c_str(), &error))
            << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        // Reading the rows moves the data set, so the export has to return to the record the user
        // was on.
        EXPECT_EQ(view.DataSet->RecNo(), 7);
        EXPECT_EQ(Screen->Cursor(), crDefault);
        // Exactly one call for each of the 30 rows: a second pass over the data, for example to
        // measure the text, would fail here. It also keeps the all_of below from passing on an
        // empty list.
        ASSERT_EQ(cursors.size(), static_cast<size_t>(rows));
        EXPECT_TRUE(std::all_of(cursors.begin(), cursors.end(),
                                [](TCursor c) { return c == crHourGlass; }));

        const QJsonObject book = ReadWorkbook(file);
        const QJsonArray sheets = book.value("sheets").toArray();
        ASSERT_EQ(sheets.size(), 1);
        const QJsonObject sheet = sheets.at(0).toObject();
        const QJsonArray cells = sheet.value("rows").toArray();
        const int header = c.showTitle ? 2 : 1;
        ASSERT_EQ(cells.size(), header + rows);
        EXPECT_EQ(sheet.value("freeze_rows").toInt(), header);
        // The grid freezes four columns, but the first of them is the "_Select" check-box column,
        // which is not exported, so three remain.
        EXPECT_EQ(sheet.value("freeze_cols").toInt(), 3);
        if (c.showTitle) {
            EXPECT_EQ(cells.at(0).toArray().at(0).toObject().value("v").toString(),
                      action.ReportTitle);
            EXPECT_EQ(sheet.value("name").toString(), action.ReportTitle);
        }
        QStringList titles;
        for (const QJsonValue& cell : cells.at(header - 1).toArray())
            titles << cell.toObject().value("v").toString();
        EXPECT_EQ(titles, ExportedTitles);

        // Descending by 计提净值: sample rows 30 down to 1.
        for (int r = 0; r < rows; ++r) {
            // For r = 0 this is sample 30 and for r = 29 sample 1. The mapping holds only while
            // Sample's Value rises with its index, so a change to the sample values can break the
            // expected order.
            const SampleRow s = Sample(rows - r);
            SCOPED_TRACE("row " + std::to_string(r));
            const QJsonArray row = cells.at(header + r).toArray();
            // Of the grid's ten columns, "_Select" and the invisible 备注 are left out.
            ASSERT_EQ(row.size(), 8);
            auto cell = [&](int col) {
                return row.at(col).toObject();
            };
            const QString book = BookText(s.Book);
            // Every tenth row has book 9, which the pick list lacks. Its text is then "" and the
            // cell must be empty, not show the bare number 9.
            EXPECT_EQ(cell(0).value("t").toString(), book.isEmpty() ? "empty" : "text");
            if (!book.isEmpty()) {
                EXPECT_EQ(cell(0).value("v").toString(), book);
            }
            EXPECT_EQ(cell(1).value("t").toString(), "date");
            // The reader gives the date back as a number, compared here with the day number from
            // EncodeDate, so an error of a single day in the conversion fails.
            EXPECT_EQ(cell(1).value("v").toDouble(),
                      EncodeDate(s.Date.year(), s.Date.month(), s.Date.day()));
            EXPECT_EQ(cell(1).value("f").toString(), "yyyy-mm-dd");
            EXPECT_EQ(cell(2).value("v").toString(), KindText(s.Kind));
            EXPECT_EQ(cell(3).value("t").toString(), "number");
            EXPECT_DOUBLE_EQ(cell(3).value("v").toDouble(), s.Value);
            // The field's display format starts with a comma, which the export has to turn into
            // Excel's form: ",##0.00##" becomes "#,##0.00##". The optional digits after the point
            // stay as they are.
            EXPECT_EQ(cell(3).value("f").toString(), "#,##0.00##");
            EXPECT_DOUBLE_EQ(cell(4).value("v").toDouble(), s.Ratio);
            EXPECT_EQ(cell(4).value("f").toString(), "#,##0.00########");
            // A null amount, as in every seventh row, must give an empty cell; a 0 would count as
            // a value in the workbook.
            if (s.Amount) {
                EXPECT_EQ(cell(5).value("t").toString(), "number");
                EXPECT_DOUBLE_EQ(cell(5).value("v").toDouble(), *s.Amount);
                EXPECT_EQ(cell(5).value("f").toString(), "#,##0.00######");
            } else {
                EXPECT_EQ(cell(5).value("t").toString(), "empty");
            }
            EXPECT_EQ(cell(6).value("t").toString(), "bool");
            EXPECT_EQ(cell(6).value("v").toBool(), s.Enabled);
            EXPECT_EQ(cell(7).value("v").toString(), s.Name);
        }
    }
}

// The cases share one folder holding a single old workbook. Whatever the reason for the failure,
// the call must answer false with a message, restore the cursor and leave the folder as it found
// it.
TEST(ReportLibrary, ExportFailuresAnswerFalseWithTheReasonAndLeaveTheTargetAlone) {
    const TReportToExcelProc toExcel = LoadReportToExcel();
    ASSERT_NE(toExcel, nullptr);
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.xlsx"));
    struct Case {
        const char* name;
        QString file;
        // Receives a fresh view and a widget without a grid, may first change the view's state,
        // and returns the widget to hand to the library.
        std::function<QWidget*(ReportView&, QWidget& empty)> view;
        // A predicate, not a fixed text, because some messages contain the path of the temporary
        // folder, which differs on each run.
        std::function<bool(const QString&)> reason;
    };
    const auto frame = [](ReportView& v, QWidget&) -> QWidget* {
        return v.Frame;
    };
    const Case cases[] = {
        {"unknown extension", dir.filePath(QStringLiteral("a.csv")), frame,
         [](const QString& e) {
             return e.contains(QStringLiteral("a.csv")) && e.contains(QStringLiteral("（.xls）")) &&
                    e.contains(QStringLiteral("（.xlsx）"));
         }},
        {"missing folder", dir.filePath(QStringLiteral("none/a.xls")), frame,
         [&](const QString& e) {
             return e.contains(dir.filePath(QStringLiteral("none/a.xls"))) &&
                    e.contains(QStringLiteral("No such file or directory"));
         }},
        {"no file name", QString(), frame,
         [](const QString& e) {
             return e == QStringLiteral("没有指定导出的文件名。");
         }},
        {"no grid", dir.filePath(QStringLiteral("b.xlsx")),
         [](ReportView&, QWidget& empty) { return &empty; },
         [](const QString& e) {
             return e == QStringLiteral("报表视图中没有数据表格，无法输出报表。");
         }},
        {"closed data", dir.filePath(QStringLiteral("c.xlsx")),
         [](ReportView& v, QWidget&) -> QWidget* {
             // The grid is still there and still connected; only its data set is closed, which
             // separates this reason from the one for a missing grid.
             v.DataSet->Close();
             return v.Frame;
         },
         [](const QString& e) {
             return e == QStringLiteral("数据表格没有打开的数据，无法输出报表。");
         }},
        {"a row that cannot be read", existing,
         [](ReportView& v, QWidget&) -> QWidget* {
             // This is the only case that targets the existing file. The exception comes from the
             // fifth of eight rows, when the export is already under way, so it shows that a
             // partly read report never replaces the old workbook.
             TField* name = v.DataSet->FieldByName(QStringLiteral("VC_NAME"));
             name->OnGetText = TFieldGetTextEvent(name, [](TField* f, QString& text, bool) {
                 if (f->AsString() == QStringLiteral("单位005"))
                     throw EDatabaseError(QStringLiteral("第5行读取失败"));
                 text = f->AsString();
             });
             return v.Frame;
         },
         [](const QString& e) {
             return e.contains(QStringLiteral("第5行读取失败"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Written anew for each case, so damage done by one case cannot hide in or spill over
            // to the next. The inner block closes the file, and so flushes it, before the library
            // is called.
            QFile old(existing);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old workbook");
        }
        ReportView view(8);
        QWidget empty;
        QWidget* target = c.view(view, empty);
        ReportAction action;
        QString error;
        EXPECT_FALSE(toExcel(&action, target, Wide(c.file).c_str(), &error));
        EXPECT_TRUE(c.reason(error)) << error.toStdString();
        // The failing paths have to put the cursor back as well, including the one where an
        // exception ends the reading.
        EXPECT_EQ(Screen->Cursor(), crDefault);
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old workbook"));
        // The old workbook must still exist, and an empty name has no file to look for, so both
        // are left out of the check that no target was created.
        if (c.file != existing && !c.file.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.file));
        }
        // Nothing but the old file is left in the folder.
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("old.xlsx")});
    }
}

// The print call blocks while its preview is open, so everything a user would do happens in
// watcher callbacks: the outer one works the preview, the inner one the print dialog. The results
// are checked after the call returns.
TEST(ReportLibrary, PrintShowsThePreviewAndPrintsToAPdfFile) {
    const TReportPrintProc print = LoadReportPrint();
    ASSERT_NE(print, nullptr);
    constexpr int rows = 120;
    ReportView view(rows);
    view.DataSet->SetRecNo(12);
    ReportAction action;
    action.ReportTitle = QStringLiteral("风险金计提回补台账");
    action.ShowTitle = true;
    action.AutoFitColsWidth = true;
    action.PageFootControlName = QStringLiteral("lblFoot");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));

    int previewPages = 0;
    bool printDialogShown = false;
    // The watcher has to exist before the print call, since no statement after that call runs
    // until the preview is closed.
    ModalDialogWatcher watcher([&](QWidget* preview) {
        // The library's own class (its copy in the loaded library).
        if (!preview->inherits("lwreport::ReportPreview"))
            return;
        auto* count = preview->findChild<QLabel*>(QStringLiteral("PageCount"));
        // Inside this callback a failed ASSERT leaves only the callback; the test itself goes on
        // to the checks after the print call.
        ASSERT_NE(count, nullptr);
        // The label reads like "/ 4": without the slash and the blanks, 4 remains. Text that is
        // not a number gives 0, which the check for at least three pages catches.
        previewPages = count->text().remove(u'/').trimmed().toInt();
        // The preview's 打印 opens the print dialog, where the user picks the
        // PDF printer and names the file; the preview then prints and closes.
        ModalDialogWatcher printDialog([&](QWidget* d) {
            auto* pd = qobject_cast<QPrintDialog*>(d);
            if (!pd)
                return;
            auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
            // Stays -1 when the dialog has no printer list or the list has no PDF entry. The
            // callback then returns early and printDialogShown remains false, which fails the test
            // later.
            const int pdfPrinter =
                printers ? printers->findText(QStringLiteral("PDF"), Qt::MatchContains) : -1;
            if (!name || pdfPrinter < 0)
                return;
            printers->setCurrentIndex(pdfPrinter);
            name->setText(pdf);
            printDialogShown = true;
            QMetaObject::invokeMethod(d, "accept");
        });
        auto* toolBar = preview->findChild<QToolBar*>();
        ASSERT_NE(toolBar, nullptr);
        QWidget* button =
            toolBar->widgetForAction(preview->findChild<QAction*>(QStringLiteral("actPrint")));
        ASSERT_NE(button, nullptr);
        // The click has to come after the inner watcher is set up and before this callback ends,
        // because the watcher is a local that goes away with it.
        QTest::mouseClick(button, Qt::LeftButton);
    });
    QString error;
    EXPECT_TRUE(print(&action, view.Frame, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // Only the preview is expected in the outer watcher's count, although a print dialog opens in
    // between.
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].className, QStringLiteral("lwreport::ReportPreview"));
    EXPECT_EQ(watcher.Dialogs()[0].title, QStringLiteral("打印预览 - 风险金计提回补台账"));
    EXPECT_GE(previewPages, 3);
    EXPECT_TRUE(printDialogShown);
    EXPECT_EQ(view.DataSet->RecNo(), 12);
    EXPECT_EQ(Screen->Cursor(), crDefault);

    const QString text = PdfText(pdf);
    QStringList pages = text.split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page that would count as one page too many.
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    EXPECT_EQ(pages.size(), previewPages);
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains(action.ReportTitle));
        EXPECT_TRUE(page.contains(QStringLiteral("单位名称")));
        // This is the text of the view's label that PageFootControlName refers to, expected on
        // each page and not just the last.
        EXPECT_TRUE(page.contains(QStringLiteral("制表：测试员")));
    }
    // Looks for each row's name anywhere in the text, so a row lost at a page break is found.
    for (int i = 1; i <= rows; ++i)
        EXPECT_TRUE(text.contains(Sample(i).Name)) << i;
    // Nothing but the PDF in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("printed.pdf")});
}

// A host's batch print: the action's PrintFile takes the pages straight into
// that PDF, with no preview and no dialog; PagesInfo's lines and the print
// time head every page; a failure leaves an existing file as it was.
TEST(ReportLibrary, PrintFilePrintsStraightIntoThePdfWithTheFilterAbovePage) {
    const TReportPrintProc print = LoadReportPrint();
    ASSERT_NE(print, nullptr);
    constexpr int rows = 120;
    ReportView view(rows);
    ReportAction action;
    action.ReportTitle = QStringLiteral("风险金计提回补台账");
    action.ShowTitle = true;
    const QStringList filter{QStringLiteral("账套：已选 2 个账套：1_甲,2_乙"),
                             QStringLiteral("日期：2024-01-01 ～ 2024-12-31　类型：全部")};
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("batch.pdf"));

    struct Case {
        const char* name;
        QVariant pagesInfo;
        QStringList lines;
    };
    // The first case puts an empty string between the two lines: three entries go in and two lines
    // are expected, so blank entries must not leave a gap on the page.
    const Case cases[] = {
        {"a list of lines", QVariant(QVariantList{filter[0], QString(), filter[1]}), filter},
        {"one text", QVariant(filter[1]), QStringList{filter[1]}},
        {"none", QVariant(), QStringList{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ReportAction declares neither PagesInfo nor PrintFile, so both become dynamic
        // properties. Setting an invalid QVariant removes such a property, so the last case equals
        // an action that never had one.
        action.setProperty("PagesInfo", c.pagesInfo);
        action.setProperty("PrintFile", pdf);
        ModalDialogWatcher watcher;
        // The printed time has only minutes, and the minute may change during the print. Taking
        // the time before and after lets either stamp match.
        const QDateTime before = QDateTime::currentDateTime();
        QString error;
        ASSERT_TRUE(print(&action, view.Frame, &error)) << error.toStdString();
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_EQ(watcher.Count(), 0);
        QStringList pages = PdfText(pdf).split(QLatin1Char('\f'));
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        ASSERT_GE(pages.size(), 2);
        const auto stamp = [](const QDateTime& t) {
            return QStringLiteral("打印时间：") + t.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        };
        for (const QString& page : pages) {
            const QStringList lines = page.split(QLatin1Char('\n'));
            // The title, then the filter's lines, then the column titles.
            const qsizetype title = lines.indexOf(QRegularExpression(
                QStringLiteral("^\\s*") + action.ReportTitle + QStringLiteral("\\s*$")));
            // The pattern takes only a line holding the title alone, and the offsets below count
            // from it.
            ASSERT_GE(title, 0) << page.toStdString();
            // The layout text pads with varying blanks, so both sides are simplified, with the
            // wide space turned into a plain one first. Only the start is compared, since the
            // print time may follow on the same line.
            for (qsizetype i = 0; i < c.lines.size(); ++i)
                EXPECT_TRUE(lines.value(title + 1 + i)
                                .simplified()
                                .startsWith(QString(c.lines[i])
                                                .replace(QStringLiteral("　"), QStringLiteral(" "))
                                                .simplified()))
                    << lines.value(title + 1 + i).toStdString();
            // The time shares the last filter line, or has a line of its own when there is no
            // filter. Two lines put it at title + 2 and the column titles at title + 3; none gives
            // title + 1 and title + 2.
            const QString timeLine = lines.value(title + std::max<qsizetype>(c.lines.size(), 1));
            EXPECT_TRUE(timeLine.contains(stamp(before)) || timeLine.contains(stamp(after)))
                << timeLine.toStdString();
            EXPECT_TRUE(lines.value(title + std::max<qsizetype>(c.lines.size(), 1) + 1)
                            .contains(QStringLiteral("单位名称")));
        }
    }

    // A cell that cannot be read half way: the PDF stays as it was, and no
    // other file is left.
    const QByteArray old = [&] {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Without this, a file that could not be read would make the later comparison one of two empty
    // arrays.
    ASSERT_FALSE(old.isEmpty());
    TField* name = view.DataSet->FieldByName(QStringLiteral("VC_NAME"));
    // Row 100 of 120 lies well past the first page, so pages have been produced when the reading
    // fails.
    name->OnGetText = TFieldGetTextEvent(name, [](TField* f, QString& text, bool) {
        if (f->AsString() == QStringLiteral("单位100"))
            throw EDatabaseError(QStringLiteral("第100行读取失败"));
        text = f->AsString();
    });
    QString error;
    // The action still carries PrintFile from the loop's last case, so this failing print aims at
    // the finished PDF.
    EXPECT_FALSE(print(&action, view.Frame, &error));
    EXPECT_EQ(error, QStringLiteral("第100行读取失败"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // Hidden files are listed too, so a temporary file with a leading dot would be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("batch.pdf")});

    // A folder that does not exist: the reason, naming the file.
    action.setProperty("PrintFile", dir.filePath(QStringLiteral("missing/batch.pdf")));
    // An empty event makes each cell readable again, which leaves the missing folder as the only
    // cause of failure.
    name->OnGetText = TFieldGetTextEvent();
    error.clear();
    EXPECT_FALSE(print(&action, view.Frame, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing/batch.pdf"))) << error.toStdString();
}

// One watcher spans both refusals, so its count of zero covers the view without a grid and the one
// with closed data.
TEST(ReportLibrary, PrintWithoutDataAnswersWhyAndShowsNothing) {
    const TReportPrintProc print = LoadReportPrint();
    ASSERT_NE(print, nullptr);
    ModalDialogWatcher watcher;
    QWidget empty;
    ReportAction action;
    QString error;
    EXPECT_FALSE(print(&action, &empty, &error));
    EXPECT_EQ(error, QStringLiteral("报表视图中没有数据表格，无法输出报表。"));
    ReportView view(2);
    view.DataSet->Close();
    // The error string still holds the first reason here, so the exact comparison below also shows
    // that the library replaces the text and does not append to it.
    EXPECT_FALSE(print(&action, view.Frame, &error));
    EXPECT_EQ(error, QStringLiteral("数据表格没有打开的数据，无法输出报表。"));
    EXPECT_EQ(watcher.Count(), 0);
}

#endif
