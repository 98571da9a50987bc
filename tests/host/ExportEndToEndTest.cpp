// Excel export and printing end to end, from the host's sample database:
// `lwhost --export` writes what `lwhost --dump` shows (titles, rows, their
// order, the values and the number formats the grid shows them with), read
// back by openpyxl (.xlsx) and xlrd (.xls) through the Python readers of the
// report library's tests; a ledger beyond one sheet of the Excel 97-2003
// format takes two sheets; and the window's print command, printed to a PDF
// file from the print dialog, holds the title, the column titles on every
// page and every row (read with pdftotext).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <map>

#include "HostRun.h"
#include "ModalDialogWatcher.h"
#include "SampleWindow.h"
#include "vcl/ToolBar.h"

namespace {

const QString kTitle = QStringLiteral("风险金计提回补台账");

// The workbook format each amount column gets from its display format.
const std::map<QString, QString> kAmountFormats = {
    {QStringLiteral("计提前单位净值"), QStringLiteral("#,##0.00########")},
    {QStringLiteral("计提基准"), QStringLiteral("#,##0.00##")},
    {QStringLiteral("信托份额"), QStringLiteral("#,##0.00######")},
    {QStringLiteral("计提比例(%)"), QStringLiteral("#,##0.00########")},
    {QStringLiteral("金额"), QStringLiteral("#,##0.00######")},
};
const QString kDateTitle = QStringLiteral("日期");

QString ScriptDir() {
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../runtime"));
}

// The workbook as the Python reader of its format sees it.
QJsonObject ReadWorkbook(const QString& file, bool valuesOnly) {
    const QString script =
        QDir(ScriptDir())
            .filePath(file.endsWith(QStringLiteral(".xlsx")) ? QStringLiteral("read_xlsx.py")
                                                             : QStringLiteral("read_xls.py"));
    QStringList arguments{script, file};
    if (valuesOnly)
        arguments << QStringLiteral("--values");
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!reader.waitForFinished(300000) || reader.exitCode() != 0) {
        ADD_FAILURE() << script.toStdString() << " failed on " << file.toStdString() << ": "
                      << reader.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// A number as Excel shows it under a format of the form "#,##0.00##".
QString Shown(double value, const QString& format) {
    const QString decimals = format.section(QLatin1Char('.'), 1);
    const int least = static_cast<int>(decimals.count(QLatin1Char('0')));
    const int most = least + static_cast<int>(decimals.count(QLatin1Char('#')));
    // Excel shows at most 15 significant digits.
    const int whole =
        value == 0 ? 1
                   : std::max(1, 1 + static_cast<int>(std::floor(std::log10(std::fabs(value)))));
    QString text = QString::number(std::fabs(value), 'f', std::clamp(15 - whole, least, most));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    while (text.size() - point - 1 > least && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (format.contains(QLatin1Char(',')))
        for (qsizetype at = (point < 0 ? text.size() : point) - 3; at > 0; at -= 3)
            text.insert(at, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + text : text;
}

// Checks one workbook cell against the dump's text of it under its title.
void CheckCell(const QJsonValue& cell, const QString& title, const QString& shown,
               const std::string& where) {
    const bool full = cell.isObject();
    const QJsonValue value = full ? cell.toObject().value(QStringLiteral("v")) : cell;
    const QString type = full ? cell.toObject().value(QStringLiteral("t")).toString() : QString();
    const QString format = full ? cell.toObject().value(QStringLiteral("f")).toString() : QString();
    const auto amount = kAmountFormats.find(title);
    if (amount != kAmountFormats.end()) {
        ASSERT_TRUE(value.isDouble()) << where;
        if (full) {
            EXPECT_EQ(type, QStringLiteral("number")) << where;
            EXPECT_EQ(format, amount->second) << where;
        }
        EXPECT_EQ(Shown(value.toDouble(), amount->second), shown) << where;
    } else if (title == kDateTitle) {
        ASSERT_TRUE(value.isDouble()) << where;
        if (full) {
            EXPECT_EQ(type, QStringLiteral("date")) << where;
            EXPECT_EQ(format, QStringLiteral("yyyy-mm-dd")) << where;
        }
        const double serial = value.toDouble();
        EXPECT_EQ(serial, std::floor(serial)) << where;
        EXPECT_EQ(QDate(1899, 12, 30).addDays(static_cast<qint64>(serial)).toString(Qt::ISODate),
                  shown)
            << where;
    } else {
        EXPECT_EQ(value.toString(), shown) << where;
        if (full) {
            EXPECT_EQ(type, QStringLiteral("text")) << where;
        }
    }
}

// Checks a cell of a footer row: the totals under the amount are numbers in
// the amount's format, every other footer a text, empty where the grid
// shows nothing.
void CheckFooterCell(const QJsonValue& cell, const QString& title, const QString& shown,
                     const std::string& where) {
    const bool full = cell.isObject();
    const QJsonValue value = full ? cell.toObject().value(QStringLiteral("v")) : cell;
    if (shown.isEmpty()) {
        EXPECT_TRUE(value.isNull() || value.toString().isEmpty()) << where;
        return;
    }
    if (title == QStringLiteral("金额")) {
        ASSERT_TRUE(value.isDouble()) << where;
        const QString format = kAmountFormats.at(title);
        if (full) {
            EXPECT_EQ(cell.toObject().value(QStringLiteral("f")).toString(), format) << where;
        }
        EXPECT_EQ(Shown(value.toDouble(), format), shown) << where;
    } else {
        EXPECT_EQ(value.toString(), shown) << where;
    }
}

QString CellValueText(const QJsonValue& cell) {
    return (cell.isObject() ? cell.toObject().value(QStringLiteral("v")) : cell).toString();
}

// Every sheet starts with the report title and the dump's column titles;
// the sheets' rows, one after the other, are the dump's rows and its footer
// rows; and the footer's totals are what a spreadsheet's sum of the amount
// cells of each kind shows.
void CheckWorkbook(const QJsonObject& book, const QStringList& dump, int sheets) {
    const QJsonArray all = book.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(all.size(), sheets);
    const QStringList titles = dump[0].split(QLatin1Char('\t'));
    const qsizetype footer = dump.size() - kLedgerFooterLines;
    long double accruals = 0, writeBacks = 0;
    qsizetype next = 1; // the dump line the next workbook row must show
    for (qsizetype s = 0; s < all.size(); ++s) {
        const QJsonObject sheet = all[s].toObject();
        const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
        ASSERT_GE(rows.size(), 2) << "sheet " << s;
        EXPECT_LE(rows.size(), 65536) << "sheet " << s;
        EXPECT_EQ(CellValueText(rows[0].toArray()[0]), kTitle) << "sheet " << s;
        const QJsonArray header = rows[1].toArray();
        ASSERT_EQ(header.size(), titles.size()) << "sheet " << s;
        for (qsizetype c = 0; c < titles.size(); ++c)
            EXPECT_EQ(CellValueText(header[c]), titles[c]) << "sheet " << s << " column " << c;
        for (qsizetype r = 2; r < rows.size(); ++r, ++next) {
            ASSERT_LT(next, dump.size()) << "more rows than the grid shows";
            const QStringList cells = dump[next].split(QLatin1Char('\t'));
            const QJsonArray row = rows[r].toArray();
            ASSERT_EQ(row.size(), cells.size()) << "sheet " << s << " row " << r;
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const std::string where = "sheet " + std::to_string(s) + " row " +
                                          std::to_string(r) + " column " + std::to_string(c);
                if (next < footer)
                    CheckCell(row[c], titles[c], cells[c], where);
                else
                    CheckFooterCell(row[c], titles[c], cells[c], where);
                if (testing::Test::HasFatalFailure())
                    return;
            }
            if (next < footer) {
                const QJsonValue amount =
                    row[7].isObject() ? row[7].toObject().value(QStringLiteral("v")) : row[7];
                (cells[2] == QStringLiteral("计提") ? accruals : writeBacks) += amount.toDouble();
            }
        }
    }
    EXPECT_EQ(next, dump.size()) << "the workbook lacks rows the grid shows";
    const QString format = kAmountFormats.at(QStringLiteral("金额"));
    EXPECT_EQ(Shown(static_cast<double>(accruals), format), dump[footer].section('\t', 7, 7));
    EXPECT_EQ(Shown(static_cast<double>(writeBacks), format), dump[footer + 1].section('\t', 7, 7));
    EXPECT_EQ(Shown(static_cast<double>(accruals - writeBacks), format),
              dump[footer + 2].section('\t', 7, 7));
}

class ExportEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FHome.isValid()); }

    QStringList Database(const QString& name = QStringLiteral("ledger.db")) const {
        return {QStringLiteral("--database"), QStringLiteral("sqlite:") + FHome.filePath(name)};
    }
    QStringList Dump(const QStringList& arguments) const {
        const THostRun run =
            RunHost(arguments + QStringList{QStringLiteral("--dump")}, FHome.path());
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        return run.Out.trimmed().split(QLatin1Char('\n'));
    }
    bool Export(const QStringList& arguments, const QString& file) const {
        const THostRun run =
            RunHost(arguments + QStringList{QStringLiteral("--export"), file}, FHome.path());
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // The written workbook's path on stdout.
        EXPECT_EQ(run.Out.trimmed(), QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
        return run.ExitCode == 0;
    }

    QTemporaryDir FHome;
};

TEST_F(ExportEndToEndTest, TheWorkbookHoldsWhatTheDumpShows) {
    struct TCase {
        const char* File;
        QStringList Sort;
    };
    const TCase cases[] = {
        {"ledger.xlsx", {}},
        {"ledger.xls", {}},
        {"sorted.xlsx", {QStringLiteral("--sort"), QStringLiteral("en_je DESC")}},
        {"sorted.xls", {QStringLiteral("--sort"), QStringLiteral("en_je DESC")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const QStringList arguments = Database() + c.Sort;
        const QStringList dump = Dump(arguments);
        ASSERT_GT(dump.size(), 20);
        const QString file = FHome.filePath(QString::fromLatin1(c.File));
        ASSERT_TRUE(Export(arguments, file));
        CheckWorkbook(ReadWorkbook(file, false), dump, 1);
    }
}

// A workbook that a spreadsheet program has open is refused (exit 1, the
// lock file named, the workbook as it was) unless --force is given; the
// last line on stderr is ours, after any of libxlsxwriter's own, and names
// the cause when the write fails (a file-size limit here).
TEST_F(ExportEndToEndTest, AnOpenWorkbookIsReplacedOnlyWithForce) {
    for (const char* lockName : {".~lock.open.xlsx#", "~$open.xls"}) {
        SCOPED_TRACE(lockName);
        const QString lock = FHome.filePath(QString::fromUtf8(lockName));
        const QString file =
            FHome.filePath(QString::fromUtf8(lockName).contains(u'#') ? QStringLiteral("open.xlsx")
                                                                      : QStringLiteral("open.xls"));
        {
            QFile f(lock), old(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the open workbook");
        }
        const THostRun refused =
            RunHost(Database() + QStringList{QStringLiteral("--export"), file}, FHome.path());
        EXPECT_EQ(refused.ExitCode, 1);
        EXPECT_TRUE(refused.Err.contains(lock)) << refused.Err.toStdString();
        EXPECT_TRUE(refused.Err.contains(QStringLiteral("--force"))) << refused.Err.toStdString();
        EXPECT_TRUE(refused.Out.isEmpty()) << refused.Out.toStdString();
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "the open workbook");
        old.close();

        ASSERT_TRUE(Export(Database() + QStringList{QStringLiteral("--force")}, file));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_NE(old.readAll(), "the open workbook");
    }
    const THostRun alone = RunHost({QStringLiteral("--force")}, FHome.path());
    EXPECT_NE(alone.ExitCode, 0);
    EXPECT_TRUE(alone.Err.contains(QStringLiteral("--force goes only with --export")))
        << alone.Err.toStdString();
}

TEST_F(ExportEndToEndTest, TheLastLineOfAFailedXlsxExportIsOursAndNamesTheCause) {
    const QString file = FHome.filePath(QStringLiteral("limited.xlsx"));
    ASSERT_TRUE(Export(Database(), file)); // the database exists before the limit
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    ASSERT_FALSE(sh.isEmpty());
    // A file-size limit of a few KiB fails the packing inside libxlsxwriter,
    // which reports it in its own lines first.
    const QString command = QStringLiteral("ulimit -f 4; exec '%1' --database 'sqlite:%2' "
                                           "--export '%3'")
                                .arg(QStringLiteral(LW_HOST_EXE), FHome.filePath("ledger.db"),
                                     FHome.filePath("big.xlsx"));
    const THostRun run = RunHostThrough(sh, {QStringLiteral("-c"), command}, FHome.path());
    EXPECT_EQ(run.ExitCode, 1);
    const QStringList lines = run.Err.trimmed().split(u'\n');
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("lwhost: "))) << run.Err.toStdString();
    EXPECT_TRUE(lines.last().contains(FHome.filePath("big.xlsx"))) << run.Err.toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("File too large"))) << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(FHome.filePath("big.xlsx")));
}

TEST_F(ExportEndToEndTest, SeventyThousandRowsTakeTwoSheetsOfTheOldFormat) {
    const QStringList arguments =
        Database(QStringLiteral("large.db")) +
        QStringList{QStringLiteral("--seed-rows"), QStringLiteral("70000"),
                    QStringLiteral("--from"),      QStringLiteral("2000-01-01"),
                    QStringLiteral("--to"),        QStringLiteral("2100-12-31")};
    const QStringList dump = Dump(arguments);
    // The sixth account set belongs to another user; the rest is more than
    // one sheet holds.
    ASSERT_GT(dump.size(), 65536);
    ASSERT_LE(dump.size(), 70001);
    const QString file = FHome.filePath(QStringLiteral("large.xls"));
    ASSERT_TRUE(Export(arguments, file));
    CheckWorkbook(ReadWorkbook(file, true), dump, 2);
}

// pdftotext's text of the file, pages separated by form feeds.
QString PdfText(const QString& file, bool layout) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftotext not found (poppler-utils; scripts/setup installs it)";
        return {};
    }
    QStringList arguments;
    if (layout)
        arguments << QStringLiteral("-layout");
    arguments << file << QStringLiteral("-");
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << file.toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext keeps the blanks between cells but may drop or add them inside
// Chinese text: lines are compared without blanks.
QString Squeezed(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

bool IsNumberOrDate(const QString& cell) {
    static const QRegularExpression form(
        QStringLiteral("^-?[0-9][0-9,]*(\\.[0-9]+)?$|^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return form.match(cell).hasMatch();
}

// The pattern of a printed line showing the row: its cells one after the
// other, each maybe cut with "…" to its column (numbers and dates only when
// `cutNumbers`).
QRegularExpression PrintedRow(const QString& row, bool cutNumbers) {
    QString pattern;
    for (const QString& cell : row.split(QLatin1Char('\t'))) {
        QString alternatives = QRegularExpression::escape(Squeezed(cell));
        if (cutNumbers || !IsNumberOrDate(cell))
            for (qsizetype cut = cell.size() - 1; cut > 0; --cut)
                alternatives += QLatin1Char('|') +
                                QRegularExpression::escape(Squeezed(cell.left(cut))) +
                                QStringLiteral("…");
        pattern += QStringLiteral("(?:") + alternatives + QLatin1Char(')');
    }
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
}

// Every row of the dump, in order, as one printed line.
void CheckRowsPrinted(const QStringList& dump, const QStringList& pages, bool cutNumbers) {
    QStringList lines;
    for (const QString& page : pages)
        lines << page.split(QLatin1Char('\n'));
    qsizetype at = 0;
    for (qsizetype r = 1; r < dump.size(); ++r) {
        const QRegularExpression row = PrintedRow(dump[r], cutNumbers);
        const qsizetype from = at;
        while (at < lines.size() && !row.match(Squeezed(lines[at])).hasMatch())
            ++at;
        if (at < lines.size()) {
            ++at;
            continue;
        }
        // Say what was printed instead: the row with a number cut, or nothing.
        const QRegularExpression cut = PrintedRow(dump[r], true);
        QString printed;
        for (qsizetype i = from; i < lines.size() && printed.isEmpty(); ++i)
            if (cut.match(Squeezed(lines[i])).hasMatch())
                printed = lines[i].trimmed();
        FAIL() << "row " << r << " is not printed whole and in order: " << dump[r].toStdString()
               << (printed.isEmpty() ? std::string("\nnot printed at all")
                                     : "\nprinted with a number or date cut to its column: " +
                                           printed.toStdString());
    }
}

class PrintEndToEndTest : public SampleWindowTest {
protected:
    // Shows the window, prints it with the tool bar's print button to a PDF
    // file chosen in the print dialog, and answers the pages' text; `dump`
    // gets what the grid shows.
    QStringList PrintToPdf(QStringList& dump) {
        TDBGridEh* grid = Show();
        if (!grid)
            return {};
        dump = GridDumpLines(grid);
        EXPECT_GT(dump.size(), 60); // more than one page
        auto* print = Named<TToolButton>("btnPrint");
        EXPECT_NE(print, nullptr);
        if (!print)
            return {};
        const QString pdf = FDir.filePath(QStringLiteral("ledger.pdf"));

        bool chosen = false;
        ModalDialogWatcher watcher([&](QWidget* dialog) {
            if (!dialog->inherits("lwreport::ReportPreview"))
                return;
            // The print dialog: the user picks the PDF printer and names the
            // file.
            ModalDialogWatcher printDialog([&](QWidget* d) {
                if (!d->inherits("QPrintDialog"))
                    return;
                auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
                auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
                const int pdfPrinter =
                    printers ? printers->findText(QStringLiteral("PDF"), Qt::MatchContains) : -1;
                if (!name || pdfPrinter < 0)
                    return;
                printers->setCurrentIndex(pdfPrinter);
                name->setText(pdf);
                chosen = true;
                QMetaObject::invokeMethod(d, "accept");
            });
            // The preview's 打印 button.
            auto* toolBar = dialog->findChild<QToolBar*>();
            auto* action = dialog->findChild<QAction*>(QStringLiteral("actPrint"));
            QWidget* button = toolBar && action ? toolBar->widgetForAction(action) : nullptr;
            EXPECT_NE(button, nullptr);
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
        });
        QTest::mouseClick(print, Qt::LeftButton);
        EXPECT_GE(watcher.Count(), 1);
        if (watcher.Count() > 0) {
            EXPECT_EQ(watcher.Dialogs()[0].className, QStringLiteral("lwreport::ReportPreview"));
        }
        EXPECT_TRUE(chosen) << "no print dialog with a PDF printer";
        EXPECT_TRUE(QFileInfo::exists(pdf));
        QStringList pages = PdfText(pdf, true).split(QLatin1Char('\f'));
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }
};

TEST_F(PrintEndToEndTest, PrintedToPdfHoldsTheTitleTheColumnTitlesOnEveryPageAndEveryRow) {
    QStringList dump;
    const QStringList pages = PrintToPdf(dump);
    ASSERT_GE(pages.size(), 2);
    const QStringList titles = dump[0].split(QLatin1Char('\t'));
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QString page = Squeezed(pages[p]);
        EXPECT_TRUE(page.contains(kTitle)) << "page " << p;
        for (const QString& title : titles)
            EXPECT_TRUE(page.contains(Squeezed(title)))
                << "page " << p << ": " << title.toStdString();
    }
    CheckRowsPrinted(dump, pages, true);
}

// A printed ledger must show its amounts and dates whole: a name may be cut
// to its column, a number may not.
TEST_F(PrintEndToEndTest, PrintedAmountsAndDatesAreWhole) {
    QStringList dump;
    const QStringList pages = PrintToPdf(dump);
    ASSERT_GE(pages.size(), 2);
    CheckRowsPrinted(dump, pages, false);
}

} // namespace
