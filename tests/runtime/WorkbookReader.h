#pragma once
// Test support: small report tables, and a workbook read back by an
// independent reader (xlrd for .xls, openpyxl for .xlsx, run as Python
// scripts beside the tests) as JSON.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

#include "runtime/lwReport/ReportTable.h"

namespace lwreport::test {

// Rows held in memory.
class MemoryTable : public ReportTable {
public:
    std::vector<std::vector<CellValue>> Rows;

    qint64 RowCount() const override { return static_cast<qint64>(Rows.size()); }
    void Cell(qint64 row, int column, CellValue& value) override;
};

// Rows computed from their index: a row count and a function of (row,
// column).
class GeneratedTable : public ReportTable {
public:
    using Generator = std::function<void(qint64 row, int column, CellValue& value)>;
    GeneratedTable(qint64 rows, Generator generator)
        : FRows(rows), FGenerator(std::move(generator)) {}

    qint64 RowCount() const override { return FRows; }
    void Cell(qint64 row, int column, CellValue& value) override;

    // The cells read so far, and whether each came in the reading order
    // (rows ascending, each row's columns from 0 up, every cell once).
    qint64 CellsRead() const { return FCellsRead; }
    bool InOrder() const { return FInOrder; }

private:
    qint64 FRows;
    Generator FGenerator;
    qint64 FCellsRead = 0;
    qint64 FLastRow = 0;
    int FLastColumn = -1;
    bool FInOrder = true;
};

CellValue Text(const QString& s);
CellValue Number(double v);
CellValue Date(TDateTime v);
CellValue Boolean(bool v);
CellValue Empty();

// Runs read_xls.py or read_xlsx.py (chosen by the file's extension) on file
// with the given options; on failure adds a test failure and returns an
// empty object.
QJsonObject ReadWorkbook(const QString& file, const QStringList& options = {});

// The file names in a folder (hidden ones included).
QStringList FolderEntries(const QString& folder);

} // namespace lwreport::test
