#pragma once
// The limit of the ledger's export to .xlsx: libxlsxwriter alone (constant
// memory, its scratch files in the target's folder) writing the ledger's
// sheet from plain arrays: the title over the columns, the column titles,
// widths, frozen panes, autofilter and print settings, then per row the
// account set's name (a table by number), the date as a serial with
// "yyyy-mm-dd", the kind's name and the five amounts with their number
// formats, then the footer's three rows: the row count, the kind totals'
// names and the totals of the last amount, summed exactly in scaled
// integers.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <xlsxwriter.h>

#include "LedgerTexts.h"

namespace lwlimits {

struct TLedgerSheet {
    std::string Title;
    std::string Folder; // libxlsxwriter's scratch files
    std::vector<std::string> Titles;
    std::vector<int> Widths; // pixels
    std::size_t Rows = 0;
    const std::int64_t* Book = nullptr;
    const double* Date = nullptr;
    const std::int64_t* Kind = nullptr;
    std::vector<const double*> Amounts;           // five
    std::vector<const std::uint8_t*> AmountNulls; // null flags or nullptr
    std::vector<std::string> AmountFormats;       // Excel number formats
    std::vector<std::string> BookNames;           // by number
    std::string KindNames[2];
};

inline bool WriteLedgerWorkbook(const TLedgerSheet& s, const char* file) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::string folder = s.Folder;
    options.tmpdir = folder.data();
    lxw_workbook* wb = workbook_new_opt(file, &options);
    if (!wb)
        return false;
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    lxw_format* text = workbook_add_format(wb);
    format_set_align(text, LXW_ALIGN_LEFT);
    lxw_format* centred = workbook_add_format(wb);
    format_set_align(centred, LXW_ALIGN_CENTER);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    format_set_align(date, LXW_ALIGN_LEFT);
    std::vector<lxw_format*> amounts;
    for (const std::string& f : s.AmountFormats) {
        lxw_format* money = workbook_add_format(wb);
        format_set_num_format(money, f.c_str());
        format_set_align(money, LXW_ALIGN_RIGHT);
        amounts.push_back(money);
    }

    lxw_worksheet* ws = workbook_add_worksheet(wb, s.Title.c_str());
    const auto columns = static_cast<lxw_col_t>(s.Titles.size());
    for (lxw_col_t c = 0; c < columns; ++c)
        worksheet_set_column_pixels(ws, c, c, static_cast<std::uint32_t>(s.Widths[c]), nullptr);
    worksheet_set_landscape(ws);
    worksheet_set_paper(ws, 9);
    worksheet_fit_to_pages(ws, 1, 0);
    worksheet_repeat_rows(ws, 0, 1);
    worksheet_freeze_panes(ws, 2, 3); // the titles and the key columns
    worksheet_autofilter(ws, 1, 0, static_cast<lxw_row_t>(1 + s.Rows), columns - 1);
    worksheet_merge_range(ws, 0, 0, 0, columns - 1, s.Title.c_str(), title);
    for (lxw_col_t c = 0; c < columns; ++c)
        worksheet_write_string(ws, 1, c, s.Titles[c].c_str(), header);
    // The last amount's totals by kind, exact in hundred-millionths (its
    // format shows at most eight decimals).
    TExactSum sums[2];
    const std::size_t last = s.Amounts.size() - 1;
    for (std::size_t r = 0; r < s.Rows; ++r) {
        const auto row = static_cast<lxw_row_t>(2 + r);
        worksheet_write_string(ws, row, 0, s.BookNames[static_cast<std::size_t>(s.Book[r])].c_str(),
                               text);
        worksheet_write_number(ws, row, 1, s.Date[r], date);
        const int k = s.Kind[r] == 2 ? 1 : 0;
        worksheet_write_string(ws, row, 2, s.KindNames[k].c_str(), centred);
        for (std::size_t a = 0; a < s.Amounts.size(); ++a) {
            if (s.AmountNulls[a] && s.AmountNulls[a][r])
                continue;
            const double v = s.Amounts[a][r];
            worksheet_write_number(ws, row, static_cast<lxw_col_t>(3 + a), v, amounts[a]);
            if (a == last)
                sums[k].Add(std::llround(v * 1e8));
        }
    }
    std::string digits = std::to_string(s.Rows), grouped;
    for (std::size_t d = 0; d < digits.size(); ++d) {
        if (d > 0 && (digits.size() - d) % 3 == 0)
            grouped += ',';
        grouped += digits[d];
    }
    const std::string count = "共 " + grouped + " 行";
    const char* labels[] = {"计提合计", "回补合计", "净额"};
    const TExactSum totals[] = {sums[0], sums[1], sums[0] - sums[1]};
    for (int f = 0; f < 3; ++f) {
        const auto row = static_cast<lxw_row_t>(2 + s.Rows + static_cast<std::size_t>(f));
        if (f == 0)
            worksheet_write_string(ws, row, 0, count.c_str(), text);
        worksheet_write_string(ws, row, 2, labels[f], centred);
        worksheet_write_number(ws, row, static_cast<lxw_col_t>(3 + last), totals[f].Value(),
                               amounts[last]);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace lwlimits
