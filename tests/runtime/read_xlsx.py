#!/usr/bin/python3
"""Reads an .xlsx workbook with openpyxl and prints what it holds as JSON.

usage: read_xlsx.py FILE [--values]

The same shape as read_xls.py: per sheet name, size, frozen panes, merged
ranges (row/column ranges, end exclusive), column widths, the autofilter,
the print settings and the rows; dates are given as Excel serial numbers.
"""
import json
import sys

try:
    import openpyxl
    from openpyxl.utils import column_index_from_string
    from openpyxl.utils.cell import coordinate_from_string, range_boundaries
    from openpyxl.utils.datetime import to_excel
except ImportError:
    print("python3-openpyxl is not installed (scripts/setup installs it)", file=sys.stderr)
    sys.exit(3)


def cell_json(cell, values_only):
    value = cell.value
    if value is None:
        kind = "empty"
    elif cell.data_type == "b" or isinstance(value, bool):
        kind, value = "bool", bool(value)
    elif cell.is_date:
        kind, value = "date", to_excel(value)
    elif cell.data_type == "n":
        kind = "number"
    else:
        kind = "text"
    if values_only:
        return value
    return {"t": kind, "v": value, "f": cell.number_format, "b": bool(cell.font and cell.font.b)}


def page_count(value):
    return 1 if value is None else int(value)


def main():
    path = sys.argv[1]
    values_only = "--values" in sys.argv
    book = openpyxl.load_workbook(path)
    out = {"sheets": []}
    for ws in book.worksheets:
        rows = [[cell_json(c, values_only) for c in row] for row in ws.iter_rows()]
        freeze_rows = freeze_cols = 0
        if ws.freeze_panes:
            col, row = coordinate_from_string(ws.freeze_panes)
            freeze_rows, freeze_cols = row - 1, column_index_from_string(col) - 1
        merged = []
        for rng in ws.merged_cells.ranges:
            c1, r1, c2, r2 = range_boundaries(str(rng))
            merged.append([r1 - 1, r2, c1 - 1, c2])
        widths = {}
        for letter, dim in ws.column_dimensions.items():
            if dim.width and dim.customWidth:
                widths[str(column_index_from_string(letter) - 1)] = dim.width
        out["sheets"].append({
            "name": ws.title,
            "nrows": ws.max_row,
            "ncols": ws.max_column,
            "frozen": bool(ws.freeze_panes),
            "freeze_rows": freeze_rows,
            "freeze_cols": freeze_cols,
            "merged": merged,
            "widths": widths,
            "autofilter": ws.auto_filter.ref,
            "print": {
                "fit_to_page": bool(ws.sheet_properties.pageSetUpPr
                                    and ws.sheet_properties.pageSetUpPr.fitToPage),
                "landscape": ws.page_setup.orientation == "landscape",
                # Absent, both are 1 (the schema's default).
                "fit_width": page_count(ws.page_setup.fitToWidth),
                "fit_height": page_count(ws.page_setup.fitToHeight),
                "paper": int(ws.page_setup.paperSize) if ws.page_setup.paperSize is not None else None,
                "title_rows": ws.print_title_rows,
            },
            "rows": rows,
        })
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
