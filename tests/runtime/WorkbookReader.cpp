/*
 * Supplies tables with known cells to the writer tests and reads the finished workbooks back
 * through a Python process. GeneratedTable also watches how a writer walks through it, counting
 * the reads and checking their order. ReadWorkbook picks a script, runs it on the file and parses
 * its standard output as one JSON object. Its failures are reported to GoogleTest from here, so
 * callers get an empty object and their lookups yield empty values.
 */
#include "WorkbookReader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace lwreport::test {

// A row shorter than the column count is filled up with empty cells, and the assignment replaces
// whatever value held from the previous cell. A row index out of range throws from at().
void MemoryTable::Cell(qint64 row, int column, CellValue& value) {
    const auto& cells = Rows.at(static_cast<size_t>(row));
    value = static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                       : CellValue();
}

void GeneratedTable::Cell(qint64 row, int column, CellValue& value) {
    // With 3 columns, (0,2) may be followed by (1,0) but not by (1,1) or (0,2) again. One step out
    // of order clears FInOrder for good, and so does a second pass starting again at (0,0).
    const bool next = (row == FLastRow && column == FLastColumn + 1) ||
                      (row == FLastRow + 1 && column == 0 && FLastColumn == ColumnCount() - 1);
    if (!next && !(FCellsRead == 0 && row == 0 && column == 0))
        FInOrder = false;
    FLastRow = row;
    FLastColumn = column;
    // Counted before the generator runs, so a cell whose generator throws is included.
    ++FCellsRead;
    FGenerator(row, column, value);
}

CellValue Text(const QString& s) {
    CellValue v;
    v.SetText(s);
    return v;
}
CellValue Number(double n) {
    CellValue v;
    v.SetNumber(n);
    return v;
}
CellValue Date(TDateTime d) {
    CellValue v;
    v.SetDate(d);
    return v;
}
CellValue Boolean(bool b) {
    CellValue v;
    v.SetBoolean(b);
    return v;
}
CellValue Empty() {
    return {};
}

QJsonObject ReadWorkbook(const QString& file, const QStringList& options) {
    const bool xls =
        QFileInfo(file).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
    const QString script = QStringLiteral(LW_RUNTIME_TEST_DIR) +
                           (xls ? QStringLiteral("/read_xls.py") : QStringLiteral("/read_xlsx.py"));
    // Debian's interpreter, where python3-xlrd and python3-openpyxl install.
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        ADD_FAILURE() << "python3 not found";
        return {};
    }
    QProcess p;
    p.start(python, QStringList{script, file} + options);
    // Waits up to 300,000 ms, five minutes. The result is also false when the process could not be
    // started.
    if (!p.waitForFinished(300000)) {
        ADD_FAILURE() << "reader did not finish: " << script.toStdString();
        // The killed process is waited for, so that p is not destroyed while it still runs.
        p.kill();
        p.waitForFinished();
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    // The exit code means something just after a normal exit, so a crash is tested for first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "reader failed (" << p.exitCode() << ") on " << file.toStdString() << ":\n"
                      << p.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    // Valid JSON whose top level is an array is refused here too.
    if (!doc.isObject()) {
        ADD_FAILURE() << "reader output is not JSON: " << error.errorString().toStdString();
        return {};
    }
    return doc.object();
}

// Hidden and system entries and subfolders are listed as well, so a leftover temporary file shows
// up even under a dot name. Sorting by name lets tests compare with a fixed list.
QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace lwreport::test
