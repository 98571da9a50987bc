#pragma once
// An independent writer of the two texts "复制表格" puts on the clipboard for
// the copy benchmark's ledger list, from its raw columns, with the standard
// library alone: the tab-separated text (titles, one line per row, the three
// footer rows) and the HTML table in which the date and the amount carry
// their values. Written for the benchmark's columns (account set by name,
// date, kind by name, amount with two decimals and grouped thousands, note);
// it takes no part of the product.

#include <cstddef>
#include <cstdint>
#include <string>

struct TCopyLimitInput {
    std::size_t Rows = 0;
    const std::int64_t* Book = nullptr;        // account set key, 1..BookCount-1
    const double* Date = nullptr;              // whole days since 1899-12-30
    const std::int64_t* Kind = nullptr;        // 1 accrual, 2 write-back
    const double* Amount = nullptr;            // whole cents
    const char16_t* NoteChars = nullptr;       // the notes, UTF-16, one after another
    const std::size_t* NoteOffsets = nullptr;  // Rows + 1 offsets into NoteChars
    const std::u16string* BookNames = nullptr; // by key
    std::size_t BookCount = 0;
};

// Writes both texts, UTF-8.
void WriteCopyLimit(const TCopyLimitInput& in, std::string& text, std::string& html);
