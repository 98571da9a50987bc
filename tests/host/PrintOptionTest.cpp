// `lwhost --print FILE.pdf` end to end on the sample database: the window's
// print action prints the filtered grid straight into the PDF file (no
// preview, no dialog), every page headed by the filter and the print time,
// the totals whole; bad targets get one line and exit code 2, a file that
// cannot be written exits 1 with the reason. Pages are read with pdftotext.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "HostRun.h"

namespace {

QStringList PdfPages(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << file.toStdString();
        return {};
    }
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// pdftotext may add or drop blanks inside Chinese text.
QString Squeezed(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

class PrintOptionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FHome.isValid()); }
    QTemporaryDir FHome;
};

TEST_F(PrintOptionTest, PrintsTheFilteredGridWithTheFilterAndThePrintTimeAboveEveryPage) {
    const QStringList filter{QStringLiteral("--books"), QStringLiteral("1,2"),
                             QStringLiteral("--from"),  QStringLiteral("2026-01-01"),
                             QStringLiteral("--to"),    QStringLiteral("2026-12-31"),
                             QStringLiteral("--kind"),  QStringLiteral("1")};
    const THostRun dump = RunHost(QStringList{QStringLiteral("--dump")} + filter, FHome.path());
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    const QStringList lines = dump.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList rows = WithoutFooter(lines).mid(1);
    ASSERT_GE(rows.size(), 10);
    // The account sets as the picker names them, in their order.
    QStringList books;
    for (const QString& row : rows)
        if (const QString book = row.section(QLatin1Char('\t'), 0, 0); !books.contains(book))
            books << book;
    ASSERT_EQ(books.size(), 2);

    const QString pdf = FHome.filePath(QStringLiteral("ledger.pdf"));
    const QDateTime before = QDateTime::currentDateTime();
    const THostRun run =
        RunHost(QStringList{QStringLiteral("--print"), pdf} + filter, FHome.path());
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out.trimmed(), pdf);
    const QStringList pages = PdfPages(pdf);
    ASSERT_GE(pages.size(), 1);
    const QString account =
        Squeezed(QStringLiteral("账套：已选 2 个账套：") + books.join(QLatin1Char(',')));
    const QString dates = QStringLiteral("日期：2026-01-01～2026-12-31类型：计提");
    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const QStringList pageLines = pages[p].split(QLatin1Char('\n'));
        // Title, the account sets, the dates and kind with the print time,
        // then the column titles.
        qsizetype title = 0;
        while (title < pageLines.size() &&
               Squeezed(pageLines[title]) != QStringLiteral("风险金计提回补台账"))
            ++title;
        ASSERT_LT(title + 3, pageLines.size()) << pages[p].toStdString();
        EXPECT_EQ(Squeezed(pageLines[title + 1]), account);
        const QString second = Squeezed(pageLines[title + 2]);
        EXPECT_TRUE(second.startsWith(dates)) << second.toStdString();
        EXPECT_TRUE(second.endsWith(QStringLiteral("打印时间：") +
                                    before.toString(QStringLiteral("yyyy-MM-ddhh:mm"))) ||
                    second.endsWith(QStringLiteral("打印时间：") +
                                    after.toString(QStringLiteral("yyyy-MM-ddhh:mm"))))
            << second.toStdString();
        EXPECT_TRUE(Squeezed(pageLines[title + 3]).startsWith(QStringLiteral("账套日期类型")))
            << pageLines[title + 3].toStdString();
    }
    // The totals whole, at the end of the last page.
    const QString last = Squeezed(pages.last());
    for (const QString& footer : lines.mid(lines.size() - kLedgerFooterLines))
        EXPECT_TRUE(last.contains(Squeezed(footer))) << footer.toStdString();
    // Every row's amount, whole.
    const QString all = Squeezed(pages.join(QString()));
    for (const QString& row : rows)
        EXPECT_TRUE(all.contains(Squeezed(row.section(QLatin1Char('\t'), -1))))
            << row.toStdString();
    // Nothing else in the folder.
    QStringList left = QDir(FHome.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("ledger.pdf")});
}

TEST_F(PrintOptionTest, BadTargetsExit2AndAFileThatCannotBeWrittenExits1) {
    const THostRun help = RunHost({QStringLiteral("--help")}, FHome.path());
    EXPECT_TRUE(help.Out.contains(QStringLiteral("--print FILE.pdf"))) << help.Out.toStdString();

    struct Case {
        QString target;
        const char* reason;
    };
    ASSERT_TRUE(QDir(FHome.path()).mkdir(QStringLiteral("folder.pdf")));
    const Case bad[] = {
        {FHome.filePath(QStringLiteral("ledger.txt")), "is not a .pdf file name"},
        {FHome.filePath(QStringLiteral("missing/ledger.pdf")), "does not exist"},
        {FHome.filePath(QStringLiteral("folder.pdf")), "is a directory"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.target.toStdString());
        const THostRun run = RunHost({QStringLiteral("--print"), c.target}, FHome.path());
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.reason))) << run.Err.toStdString();
        EXPECT_EQ(run.Err.trimmed().count(QLatin1Char('\n')), 0) << run.Err.toStdString();
    }

    // A name longer than the file system takes: the library's reason, exit 1.
    const QString tooLong = FHome.filePath(QString(300, u'x') + QStringLiteral(".pdf"));
    const THostRun run = RunHost({QStringLiteral("--print"), tooLong}, FHome.path());
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("打印"))) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("无法写入文件"))) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.trimmed().isEmpty()) << run.Out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tooLong));
}

} // namespace
