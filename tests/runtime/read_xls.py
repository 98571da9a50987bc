#!/usr/bin/python3
"""Reads an .xls workbook with xlrd and prints what it holds as JSON.

usage: read_xls.py FILE [--values] [--check-extsst]

Per sheet: name, size, frozen panes, merged ranges, column widths, the
print settings (from the sheet's WSBOOL and SETUP records and its built-in
name Print_Titles) and the rows; a cell is {"t": type, "v": value, "f": number format, "b": bold}, or
only its value with --values. --check-extsst also checks that the EXTSST
record points at the first string of each of its buckets.
"""
import json
import struct
import sys

try:
    import xlrd
    from xlrd import compdoc
except ImportError:
    print("python3-xlrd is not installed (scripts/setup installs it)", file=sys.stderr)
    sys.exit(3)

TYPES = {
    xlrd.XL_CELL_EMPTY: "empty",
    xlrd.XL_CELL_BLANK: "empty",
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "bool",
    xlrd.XL_CELL_ERROR: "error",
}


def cell_value(cell):
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return bool(cell.value)
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return None
    return cell.value


def check_extsst(path):
    """True when every EXTSST bucket points at its first string."""
    with open(path, "rb") as f:
        data = f.read()
    stream = compdoc.CompDoc(data).get_named_stream("Workbook")
    pos = 0
    sst_parts = []  # (record start, record data)
    extsst = None
    in_sst = False
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        body = stream[pos + 4:pos + 4 + size]
        if rtype == 0x00FC:
            in_sst = True
            sst_parts.append((pos, body))
        elif rtype == 0x003C and in_sst:
            sst_parts.append((pos, body))
        else:
            if rtype == 0x00FF:
                extsst = body
            in_sst = False
        if rtype == 0x000A:
            break
        pos += 4 + size
    if not sst_parts or extsst is None:
        return {"ok": False, "reason": "no SST or EXTSST"}
    unique = struct.unpack_from("<I", sst_parts[0][1], 4)[0]
    # Walk the strings, noting where each one's header is.
    starts = []
    part, off = 0, 8
    for _ in range(unique):
        if off >= len(sst_parts[part][1]):
            part, off = part + 1, 0
        rec_start, body = sst_parts[part]
        starts.append((rec_start + 4 + off, 4 + off))
        cch, flags = struct.unpack_from("<HB", body, off)
        off += 3
        width = 2 if flags & 1 else 1
        left = cch
        while left > 0:
            if off >= len(body):
                part, off = part + 1, 0
                rec_start, body = sst_parts[part]
                width = 2 if body[0] & 1 else 1
                off = 1
            n = min(left, (len(body) - off) // width)
            off += n * width
            left -= n
    dsst = struct.unpack_from("<H", extsst, 0)[0]
    buckets = (len(extsst) - 2) // 8
    expected = (unique + dsst - 1) // dsst
    if buckets != expected or dsst != max(unique // 128 + 1, 8):
        return {"ok": False, "reason": "bucket count %d (dsst %d) for %d strings" % (buckets, dsst, unique)}
    for b in range(buckets):
        ib, cb = struct.unpack_from("<IH", extsst, 2 + 8 * b)
        if (ib, cb) != starts[b * dsst]:
            return {"ok": False, "reason": "bucket %d: %r, string at %r" % (b, (ib, cb), starts[b * dsst])}
    return {"ok": True, "buckets": buckets, "records": len(sst_parts)}


def print_settings(path):
    """Per sheet, in order: fit to page (WSBOOL), landscape, pages wide and
    high, paper size (SETUP)."""
    with open(path, "rb") as f:
        data = f.read()
    stream = compdoc.CompDoc(data).get_named_stream("Workbook")
    pos, sheets, current = 0, [], None
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        body = stream[pos + 4:pos + 4 + size]
        if rtype == 0x0809 and struct.unpack_from("<H", body, 2)[0] == 0x0010:
            current = {"fit_to_page": False, "landscape": False, "fit_width": None,
                       "fit_height": None, "paper": None}
            sheets.append(current)
        elif current is not None and rtype == 0x0081:
            current["fit_to_page"] = bool(struct.unpack_from("<H", body)[0] & 0x0100)
        elif current is not None and rtype == 0x00A1:
            paper, _, _, wide, high, options = struct.unpack_from("<6H", body)
            current.update(paper=paper, fit_width=wide, fit_height=high,
                           landscape=not (options & 0x0002) and not (options & 0x0044))
        pos += 4 + size
    return sheets


def print_titles(book):
    """Per sheet index: the rows (first, last + 1) its Print_Titles name repeats."""
    titles = {}
    for name in book.name_obj_list:
        if name.name == "Print_Titles" and name.result is not None and name.result.value:
            ref = name.result.value[0]
            shtxlo, shtxhi, rowxlo, rowxhi, colxlo, colxhi = ref.coords
            titles[name.scope] = {"sheets": [shtxlo, shtxhi], "rows": [rowxlo, rowxhi],
                                  "cols": [colxlo, colxhi]}
    return titles


def main():
    path = sys.argv[1]
    values_only = "--values" in sys.argv
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {"sheets": []}
    settings = print_settings(path)
    titles = print_titles(book)
    for index, sheet in enumerate(book.sheets()):
        rows = []
        for r in range(sheet.nrows):
            row = []
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if values_only:
                    row.append(cell_value(cell))
                    continue
                xf = book.xf_list[cell.xf_index]
                row.append({
                    "t": TYPES.get(cell.ctype, "?"),
                    "v": cell_value(cell),
                    "f": book.format_map[xf.format_key].format_str,
                    "b": bool(book.font_list[xf.font_index].bold),
                })
            rows.append(row)
        out["sheets"].append({
            "name": sheet.name,
            "nrows": sheet.nrows,
            "ncols": sheet.ncols,
            "frozen": bool(sheet.panes_are_frozen),
            "freeze_rows": sheet.horz_split_pos,
            "freeze_cols": sheet.vert_split_pos,
            "merged": [list(m) for m in sheet.merged_cells],
            "widths": {str(c): info.width / 256.0 for c, info in sheet.colinfo_map.items()},
            "print": dict(settings[index], title_rows=titles.get(index)),
            "rows": rows,
        })
    if "--check-extsst" in sys.argv:
        out["extsst"] = check_extsst(path)
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
