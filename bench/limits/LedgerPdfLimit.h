// The limit of printing the ledger into a PDF file, written with Qt alone:
// the texts the ledger's grid shows, made from the raw columns by hand (the
// account set's name by its number, the date as yyyy-mm-dd, the kind's name,
// the amount with two decimals and thousands separators), drawn into a
// QPdfWriter page by page in framed cells, under the title and the column
// titles, with the page number at the foot of every page and the row count
// and the kinds' totals after the last row. It includes no header of the
// product.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct LedgerPdfRows {
    const std::vector<std::int64_t>* Books = nullptr; // account-set numbers
    const std::vector<double>* Dates = nullptr;       // whole days since 1899-12-30
    const std::vector<std::int64_t>* Kinds = nullptr; // 1 accrual, 2 write-back
    const std::vector<double>* Amounts = nullptr;
    const QStringList* BookNames = nullptr; // by number
};

struct LedgerPdfLook {
    QString Title;
    QStringList ColumnTitles;
    // The columns' widths in pixels at 96 dots per inch.
    std::vector<double> Widths;
};

// Writes the pages into `file` (A4, landscape when the columns are wider than
// a portrait page, margins of 10 mm, 1200 dots per inch); answers the number
// of pages, 0 when the file cannot be written.
int WriteLedgerPdfLimit(const QString& file, const LedgerPdfRows& rows, const LedgerPdfLook& look);
