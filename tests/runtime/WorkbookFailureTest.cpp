// Workbooks that cannot be written: the writers answer false with a reason,
// an existing target keeps its content and no temporary file stays behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "WorkbookReader.h"
#include "rtl/SysUtils.h"
#include "runtime/lwReport/WorkbookWriter.h"

using namespace lwreport;
using namespace lwreport::test;

namespace {

// Drives WriteWorkbook into refusals and into failures halfway through, for both workbook formats,
// and checks what is left on disk. A test builds a GeneratedTable, gives it columns here and,
// where a file is to be replaced or kept, first puts plain text at the target with WriteText.
// After the call it looks at the error text, at the target's bytes through ReadAll, and at the
// folder and scratch listings. The table's count of cells read shows whether a refusal came before
// any data was asked for.
void AddColumns(ReportTable& t, int count) {
    for (int c = 0; c < count; ++c) {
        ReportColumn column;
        column.Title = QStringLiteral("列%1").arg(c + 1);
        column.Kind = ColumnKind::Number;
        column.NumberFormat = QStringLiteral("#,##0.00");
        t.AddColumn(column);
    }
}

void NumberCell(qint64 row, int column, CellValue& v) {
    v.SetNumber(double(row) * 1.5 + column);
}

// A file that cannot be opened gives an empty array, so a target that has vanished fails the
// comparison with its old text.
QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves just this helper while the
// calling test runs on. The content is flushed when f is destroyed on return.
void WriteText(const QString& file, const QByteArray& content) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The scratch files the .xls writer keeps its sheets in.
QStringList Scratch() {
    // Tests take this list before and after a write and compare the two, so files already there
    // beforehand do not count against the writer.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("lwReport-*.biff")}, QDir::Files);
}

// The parameter is the file extension: Name turns "台账" into "台账.xls" in one run and "台账.xlsx" in
// the other. Every test gets a new folder, removed together with dir.
class WorkbookFailure : public ::testing::TestWithParam<const char*> {
protected:
    QTemporaryDir dir;
    QString Name(const QString& base) const {
        return base + u'.' + QString::fromLatin1(GetParam());
    }
};

} // namespace

TEST_P(WorkbookFailure, MissingFolderOrAFileInThePathGivesTheSystemsReason) {
    // The second case uses this file as if it were a folder, which makes the system answer "Not a
    // directory" instead of "No such file or directory".
    WriteText(dir.filePath(QStringLiteral("plain.txt")), "text");
    const struct {
        QString file;
        const char* reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("no-such-folder/") + Name(QStringLiteral("台账"))),
         "No such file or directory"},
        {dir.filePath(QStringLiteral("plain.txt/") + Name(QStringLiteral("台账"))),
         "Not a directory"},
    };
    for (const auto& c : cases) {
        GeneratedTable table(10, NumberCell);
        AddColumns(table, 3);
        QString error;
        EXPECT_FALSE(WriteWorkbook(table, c.file, error));
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(c.file))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        // Zero cells read means the path was found unusable before the table's data was touched.
        EXPECT_EQ(table.CellsRead(), 0);
    }
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("plain.txt")});
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("plain.txt"))), "text");
}

TEST_P(WorkbookFailure, ATableFailingMidwayLeavesTheExistingWorkbookAsItWas) {
    const QString file = dir.filePath(Name(QStringLiteral("台账")));
    WriteText(file, "the previous workbook");
    const QStringList scratchBefore = Scratch();
    // The exception comes from inside the writer's own loop over the cells. Read in order, 3000
    // rows of 4 columns, 12,000 cells, are delivered before it, so output is well under way.
    // WriteWorkbook has to turn the exception into false and carry its message into error.
    GeneratedTable table(5000, [](qint64 row, int column, CellValue& v) {
        if (row == 3000)
            throw EDatabaseError(QStringLiteral("数据集已关闭"));
        NumberCell(row, column, v);
    });
    AddColumns(table, 4);
    QString error;
    EXPECT_FALSE(WriteWorkbook(table, file, error));
    EXPECT_TRUE(error.contains(QStringLiteral("数据集已关闭"))) << error.toStdString();
    EXPECT_EQ(ReadAll(file), "the previous workbook");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QFileInfo(file).fileName()});
    EXPECT_EQ(Scratch(), scratchBefore);
}

TEST_P(WorkbookFailure, AFullDiskLeavesTheExistingWorkbookAsItWas) {
    // A file size limit fails writes as a full disk does, for root too.
    const QString file = dir.filePath(Name(QStringLiteral("台账")));
    WriteText(file, "the previous workbook");
    const QStringList scratchBefore = Scratch();
    // 40,000 rows of 8 columns make 320,000 cells, enough for the output to run into the limit of
    // 262,144 bytes set below.
    GeneratedTable table(40000, NumberCell);
    AddColumns(table, 8);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write call fail with EFBIG, whose
    // text is the "File too large" expected below.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Lowering the soft limit alone leaves the hard limit as it was, so the process may raise the
    // soft one again afterwards.
    limited.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString error;
    // The result is kept and checked later, because the limit holds for the whole process and must
    // be lifted before the test goes on to report anything.
    const bool written = WriteWorkbook(table, file, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(QLatin1String("File too large"))) << error.toStdString();
    EXPECT_EQ(ReadAll(file), "the previous workbook");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QFileInfo(file).fileName()});
    EXPECT_EQ(Scratch(), scratchBefore);
}

TEST_P(WorkbookFailure, ReplacingAWorkbookKeepsItsPermissions) {
    const QString file = dir.filePath(Name(QStringLiteral("台账")));
    WriteText(file, "the previous workbook");
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                QFile::WriteUser | QFile::ReadGroup)); // 0640
    // Read back instead of reusing the flags passed above, so the later comparison is between two
    // answers of the same call.
    const auto permissions = QFile::permissions(file);
    GeneratedTable table(3, NumberCell);
    AddColumns(table, 2);
    QString error;
    ASSERT_TRUE(WriteWorkbook(table, file, error)) << error.toStdString();
    EXPECT_EQ(QFile::permissions(file), permissions);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QFileInfo(file).fileName()});
    const QJsonObject sheet = ReadWorkbook(file).value("sheets").toArray().at(0).toObject();
    // One row of column titles plus 3 data rows; the table has no title row. This also proves that
    // the old text was really replaced.
    EXPECT_EQ(sheet.value("nrows").toInt(), 4);
}

INSTANTIATE_TEST_SUITE_P(Formats, WorkbookFailure, ::testing::Values("xls", "xlsx"),
                         [](const auto& info) { return std::string(info.param); });

TEST(WorkbookWriter, OtherExtensionsAreRefusedNamingTheOnesItWrites) {
    QTemporaryDir dir;
    // The last part of the name decides: "report.xls.bak" is refused although it contains ".xls",
    // and so is a name with no extension.
    for (const char* name : {"report.csv", "report.xlsm", "report", "report.xls.bak"}) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        WriteText(file, "keep me");
        GeneratedTable table(3, NumberCell);
        AddColumns(table, 2);
        QString error;
        EXPECT_FALSE(WriteWorkbook(table, file, error)) << name;
        EXPECT_TRUE(error.contains(QStringLiteral("（.xls）")) &&
                    error.contains(QStringLiteral("（.xlsx）")))
            << error.toStdString();
        EXPECT_EQ(ReadAll(file), "keep me");
        EXPECT_EQ(table.CellsRead(), 0);
    }
    // The extension is matched without regard to case.
    for (const char* name : {"BOOK.XLS", "Book.XlsX"}) {
        GeneratedTable table(3, NumberCell);
        AddColumns(table, 2);
        QString error;
        EXPECT_TRUE(WriteWorkbook(table, dir.filePath(QString::fromLatin1(name)), error))
            << name << ": " << error.toStdString();
    }
}

TEST(WorkbookWriter, MoreColumnsThanTheFormatHoldsAreRefused) {
    QTemporaryDir dir;
    GeneratedTable table(3, NumberCell);
    // One column more than the 256 an .xls sheet holds. The same table is then accepted as .xlsx,
    // which shows that the refusal depends on the format and not on the table.
    AddColumns(table, 257);
    QString error;
    EXPECT_FALSE(WriteWorkbook(table, dir.filePath(QStringLiteral("wide.xls")), error));
    EXPECT_TRUE(error.contains(QLatin1String("256"))) << error.toStdString();
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
    EXPECT_TRUE(WriteWorkbook(table, dir.filePath(QStringLiteral("wide.xlsx")), error))
        << error.toStdString();
}
