#include "XlsWriter.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Biff8.h"
#include "ColumnFit.h"
#include "CompoundFile.h"
#include "WorkbookLayout.h"
#include "rtl/SysUtils.h"
#include "rtl/TargetFile.h"

namespace lwreport {

namespace {

using biff::BiffStream;
using biff::Bytes;
namespace rec = biff::record;

// Counts the header rows too. The last row index is then 65,535, the highest that the 16-bit row
// field of a cell record can hold.
constexpr qint64 XlsMaxRows = 65536;
constexpr int XlsMaxColumns = 256;

constexpr quint16 RegularFont = 0;
constexpr quint16 BoldFont = 5; // font index 4 does not exist in BIFF
constexpr quint16 StyleXfCount = 15;
// The first index after the style XFs 0 to 14. Styles::Write puts the default cell XF there, and
// the XFs that cells ask for start at 16.
constexpr quint16 DefaultCellXf = 15;

enum : quint8 { AlignGeneral = 0, AlignLeft = 1, AlignCenter = 2, AlignRight = 3 };
enum : quint8 { AlignTop = 0, AlignMiddle = 1, AlignBottom = 2 };

quint8 Horizontal(ColumnAlignment alignment) {
    switch (alignment) {
    case ColumnAlignment::Left:
        return AlignLeft;
    case ColumnAlignment::Center:
        return AlignCenter;
    case ColumnAlignment::Right:
        return AlignRight;
    case ColumnAlignment::Default:
        break;
    }
    return AlignGeneral;
}

// Both BOF kinds share this body: WriteGlobals passes 0x0005 for the workbook globals, WriteSheet
// 0x0010 for a worksheet.
Bytes BofData(quint16 kind) {
    Bytes b;
    // BIFF8, build 3515 of 1996, no file history flags, lowest BIFF version 6.
    b.U16(0x0600).U16(kind).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06);
    return b;
}

// Fonts, number formats and XFs: each distinct combination of font, format
// and alignment a cell needs gets one cell XF.
class Styles {
public:
    // Returns the index a cell record stores, adding an XF when the combination is new. Since the
    // index is final as soon as it is given out, entries are never removed or reordered.
    quint16 Xf(quint16 font, const QString& format, quint8 horizontal,
               quint8 vertical = AlignBottom) {
        const quint16 formatId = FormatId(format);
        // Each part has its own bits, so two combinations cannot share a key: font 5, format 0,
        // centre (2) and middle (1) give 0x500000201.
        const quint64 key = (quint64(font) << 32) | (quint64(formatId) << 16) |
                            (quint64(horizontal) << 8) | vertical;
        const auto it = FXfIndex.constFind(key);
        if (it != FXfIndex.constEnd())
            return *it;
        // The first XF added gets 15 + 1 + 0 = 16, the next 17.
        const auto index = static_cast<quint16>(StyleXfCount + 1 + FXfs.size());
        FXfs.push_back({font, formatId, horizontal, vertical});
        FXfIndex.insert(key, index);
        return index;
    }

    // Records carry no index of their own for fonts and XFs; a reader counts them. The order here
    // must therefore match the numbers Xf has given out, and every Xf call must come before this
    // one.
    void Write(BiffStream& out) const {
        for (int i = 0; i < 5; ++i) // indexes 0, 1, 2, 3 and 5
            out.Record(rec::Font, FontData(i == 4));
        for (size_t i = 0; i < FFormats.size(); ++i)
            out.Record(
                rec::Format,
                Bytes().U16(static_cast<quint16>(FirstCustomFormat + i)).String(FFormats[i]));
        // Style XFs: Normal, then 14 for the outline levels' styles.
        out.Record(rec::Xf, XfData(RegularFont, 0, true, AlignGeneral, AlignBottom, 0x00));
        for (int i = 1; i < StyleXfCount; ++i)
            out.Record(rec::Xf, XfData(RegularFont, 0, true, AlignGeneral, AlignBottom, 0xF4));
        // The default cell XF, inheriting everything from Normal.
        out.Record(rec::Xf, XfData(RegularFont, 0, false, AlignGeneral, AlignBottom, 0x00));
        // Written in the order of FXfs, so that entry 0 lands on index 16 as Xf promised.
        for (const XfKey& x : FXfs)
            out.Record(rec::Xf, XfData(x.Font, x.Format, false, x.Horizontal, x.Vertical, 0xFC));
        // The built-in Normal style on XF 0.
        out.Record(rec::Style, Bytes().U16(0x8000).U8(0).U8(0xFF));
    }

private:
    static constexpr quint16 FirstCustomFormat = 164;

    struct XfKey {
        quint16 Font;
        quint16 Format;
        quint8 Horizontal;
        quint8 Vertical;
    };

    // Gives equal format strings one id. The first custom format gets 164, the second 165;
    // FFormats keeps that order, from which Write derives the same ids again.
    quint16 FormatId(const QString& format) {
        if (format.isEmpty())
            return 0; // General
        const auto it = FFormatIds.constFind(format);
        if (it != FFormatIds.constEnd())
            return *it;
        const auto id = static_cast<quint16>(FirstCustomFormat + FFormats.size());
        FFormats.push_back(format);
        FFormatIds.insert(format, id);
        return id;
    }

    static Bytes FontData(bool bold) {
        Bytes b;
        // 10 pt, the bold flag (which Excel sets beside the weight), automatic
        // colour, weight, no escapement or underline, family and character set
        // unspecified.
        b.U16(200).U16(bold ? 0x0001 : 0).U16(0x7FFF).U16(bold ? 700 : 400).U16(0);
        b.U8(0).U8(0).U8(0).U8(0);
        b.ShortString(QStringLiteral("Arial"));
        return b;
    }

    // usedAttributes: for a cell XF the attribute groups it sets itself (all:
    // 0xFC), for a style XF those it leaves alone.
    static Bytes XfData(quint16 font, quint16 format, bool style, quint8 horizontal,
                        quint8 vertical, quint8 usedAttributes) {
        Bytes b;
        b.U16(font).U16(format);
        // Locked; a style XF has no parent (0xFFF), a cell XF has Normal.
        b.U16(style ? 0xFFF5 : 0x0001);
        // Horizontal alignment sits in the low bits and vertical from bit 4 up: centre and middle
        // give 0x12.
        b.U8(static_cast<quint8>(horizontal | (vertical << 4)));
        b.U8(0); // no rotation
        b.U8(0); // no indent
        b.U8(usedAttributes);
        b.U32(0).U32(0); // no borders, no fill
        b.U16(0x20C0);   // pattern colours: automatic foreground and background
        return b;
    }

    QHash<QString, quint16> FFormatIds;
    // The list gives the order for Write; the hash beside it serves the lookup by text. Both must
    // grow together, as must FXfs and FXfIndex.
    std::vector<QString> FFormats;
    std::vector<XfKey> FXfs;
    QHash<quint64, quint16> FXfIndex;
};

class XlsBook {
public:
    XlsBook(ReportTable& table, const WorkbookLayout& layout)
        : FTable(table), FLayout(layout), FFit(table) {}

    // Sheets go to scratch and the finished document to out. The steps cannot change places: cells
    // need the XF indexes from CreateStyles, and the globals need all the strings that the sheets
    // add.
    bool Write(QIODevice& scratch, QIODevice& out, QString& reason) {
        CreateStyles();
        BiffStream sheets(&scratch);
        std::vector<qint64> offsets;
        for (int s = 0; s < FLayout.SheetCount(); ++s) {
            // Counted from the start of the sheets' part, because the size of the globals before
            // it is not known yet.
            offsets.push_back(sheets.Position());
            WriteSheet(sheets, s);
            if (sheets.Failed())
                break;
        }
        // Buffered records must reach the scratch file before it is read back. The loop's early
        // break also arrives here, so a write failure is reported in one place.
        if (!sheets.Flush()) {
            reason = sheets.ErrorString();
            return false;
        }
        const qint64 sheetsSize = sheets.Position();

        BiffStream globals;
        const std::vector<qint64> boundSheets = WriteGlobals(globals);
        const qint64 globalsSize = globals.Position();
        // BOUNDSHEET holds a sheet's position in 32 bits, so the whole stream has to stay below
        // that range; the check comes before the casts that would otherwise wrap around.
        if (globalsSize + sheetsSize > qint64(0xFFFFFFFF) - 4096) {
            reason = QStringLiteral("数据超出了 Excel 97-2003 工作簿的大小上限");
            return false;
        }
        // Makes the offsets count from the start of the joined stream: with 5,000 bytes of
        // globals, a sheet at offset 12,000 gets position 17,000. Patching replaces four bytes in
        // place, so globalsSize stays true.
        for (size_t s = 0; s < boundSheets.size(); ++s)
            globals.Patch32(boundSheets[s], static_cast<quint32>(globalsSize + offsets[s]));

        // Writing left the scratch file at its end; the copy has to start at the first sheet.
        if (!scratch.seek(0)) {
            reason = scratch.errorString();
            return false;
        }
        return WriteCompoundFile(out, QStringLiteral("Workbook"), globals.Data(), &scratch,
                                 sheetsSize, reason);
    }

private:
    // The XFs of one table column. Data serves the column's ordinary cells, Date the cells that
    // hold a date, whatever kind the column is.
    struct ColumnXfs {
        quint16 Data;
        quint16 Date;
    };

    // Fills FColumns with one entry per table column, in column order, which WriteSheet relies on
    // when it indexes by column number.
    void CreateStyles() {
        FTitleXf = FStyles.Xf(BoldFont, {}, AlignCenter, AlignMiddle);
        FHeaderXf = FStyles.Xf(BoldFont, {}, AlignCenter);
        for (const ReportColumn& column : FTable.Columns()) {
            const quint8 h = Horizontal(column.Alignment);
            // A date can turn up in a column of another kind. That column's own format is meant
            // for its other values and might show the date as a plain number, so such a cell gets
            // yyyy-mm-dd.
            const QString dateFormat =
                column.Kind == ColumnKind::Date && !column.NumberFormat.isEmpty()
                    ? column.NumberFormat
                    : QStringLiteral("yyyy-mm-dd");
            ColumnXfs x;
            x.Date = FStyles.Xf(RegularFont, dateFormat, h);
            x.Data = column.Kind == ColumnKind::Date
                         ? x.Date
                         : FStyles.Xf(RegularFont, column.NumberFormat, h);
            FColumns.push_back(x);
        }
    }

    // Returns the offsets of the BOUNDSHEET records' stream positions.
    std::vector<qint64> WriteGlobals(BiffStream& g) {
        g.Record(rec::Bof, BofData(0x0005));
        g.Record(rec::CodePage, Bytes().U16(1200));
        // Window position and size (twips), horizontal and vertical scroll
        // bars and sheet tabs shown, first sheet active and the only one
        // selected, tab bar ratio 60%.
        g.Record(rec::Window1,
                 Bytes().U16(0).U16(0).U16(0x4000).U16(0x2000).U16(0x0038).U16(0).U16(0).U16(1).U16(
                     0x0258));
        g.Record(rec::DateMode, Bytes().U16(0)); // dates count from 1900
        FStyles.Write(g);
        std::vector<qint64> positions;
        for (int s = 0; s < FLayout.SheetCount(); ++s) {
            positions.push_back(g.Position() + 4);
            // Position (patched later), visible, a worksheet, its name.
            g.Record(rec::BoundSheet, Bytes().U32(0).U8(0).U8(0).ShortString(FLayout.SheetName(s)));
        }
        WritePrintTitles(g);
        biff::WriteSharedStrings(g, FStrings);
        g.Record(rec::Eof, QByteArray());
        return positions;
    }

    // Each sheet's header rows repeat on every printed page: its built-in
    // name Print_Titles, the rows over all columns as a 3-D reference through
    // the workbook's own SUPBOOK and one EXTERNSHEET entry per sheet.
    void WritePrintTitles(BiffStream& g) const {
        const int sheets = FLayout.SheetCount();
        const auto lastRow = static_cast<quint16>(FLayout.HeaderRows() - 1);
        g.Record(rec::SupBook, Bytes().U16(static_cast<quint16>(sheets)).U16(0x0401));
        Bytes refs;
        refs.U16(static_cast<quint16>(sheets));
        for (int s = 0; s < sheets; ++s)
            refs.U16(0).U16(static_cast<quint16>(s)).U16(static_cast<quint16>(s));
        g.Record(rec::ExternSheet, refs);
        for (int s = 0; s < sheets; ++s) {
            Bytes formula;
            // tArea3d: EXTERNSHEET index, rows, columns 0 to 255 (absolute).
            formula.U8(0x3B).U16(static_cast<quint16>(s)).U16(0).U16(lastRow).U16(0).U16(0x00FF);
            Bytes name;
            name.U16(0x0020) // built-in
                .U8(0)       // no shortcut key
                .U8(1)       // name length: the built-in code
                .U16(static_cast<quint16>(formula.Data().size()))
                .U16(0)                           // reserved
                .U16(static_cast<quint16>(s + 1)) // local to sheet s
                .U8(0)
                .U8(0)
                .U8(0)
                .U8(0) // no menu, description, help, status texts
                .U8(0)
                .U8(0x07); // 8-bit characters: Print_Titles
            g.Record(rec::Name, QByteArray(name.Data()).append(formula.Data()));
        }
    }

    // An empty text writes no record and adds no shared string. Other texts are cut before they
    // are added, so two that differ only beyond the cell limit share one string.
    void Text(BiffStream& out, quint16 row, quint16 col, quint16 xf, const QString& text) {
        if (!text.isEmpty())
            out.LabelSst(row, col, xf, FStrings.Add(CellText(text)));
    }

    void WriteSheet(BiffStream& out, int sheet) {
        const int columns = FTable.ColumnCount();
        const int header = FLayout.HeaderRows();
        const qint64 rows = FLayout.RowsOn(sheet);
        const int frozen = std::min(FLayout.FrozenColumns(), 255); // PANE holds at most 255

        out.Record(rec::Bof, BofData(0x0010));
        // Printed fitted to the page (the default options and "fit to page").
        out.Record(rec::WsBool, Bytes().U16(0x04C1 | 0x0100));
        // A4, landscape, one page wide and as many long as needed, 600 dpi,
        // half-inch header and footer margins, one copy.
        out.Record(rec::Setup, Bytes()
                                   .U16(9)   // A4
                                   .U16(100) // scale (unused when fitting)
                                   .U16(1)   // first page number
                                   .U16(1)   // pages wide
                                   .U16(0)   // pages high: as many as needed
                                   .U16(0)   // landscape; paper, orientation set
                                   .U16(600)
                                   .U16(600)
                                   .F64(0.5)
                                   .F64(0.5)
                                   .U16(1));
        // Every column gets its width; the widths are filled in once the
        // sheet's rows are measured (ColumnFit.h).
        FFit.Reset();
        std::vector<qint64> widthAt;
        for (int c = 0; c < columns; ++c) {
            const auto c16 = static_cast<quint16>(c);
            widthAt.push_back(out.Position() + 8);
            out.Record(rec::ColInfo, Bytes()
                                         .U16(c16)
                                         .U16(c16)
                                         .U16(0)
                                         .U16(DefaultCellXf)
                                         .U16(0x0002) // width set by the user
                                         .U16(0));
        }
        const int usedColumns = std::max(columns, FLayout.HasTitle() ? 1 : 0);
        // First row, last row + 1, first column, last column + 1.
        out.Record(rec::Dimensions, Bytes()
                                        .U32(0)
                                        .U32(static_cast<quint32>(header + rows))
                                        .U16(0)
                                        .U16(static_cast<quint16>(usedColumns))
                                        .U16(0));

        if (FLayout.HasTitle())
            Text(out, 0, 0, FTitleXf, FTable.Title());
        for (int c = 0; c < columns; ++c) {
            FFit.AddTitle(c, FTable.Column(c).Title);
            Text(out, static_cast<quint16>(header - 1), static_cast<quint16>(c), FHeaderXf,
                 FTable.Column(c).Title);
        }

        const qint64 first = FLayout.FirstRow(sheet);
        for (qint64 r = 0; r < rows && !out.Failed(); ++r) {
            const auto row = static_cast<quint16>(header + r);
            for (int c = 0; c < columns; ++c) {
                FTable.Cell(first + r, c, FValue);
                FFit.Add(c, FValue);
                const auto col = static_cast<quint16>(c);
                const ColumnXfs& x = FColumns[static_cast<size_t>(c)];
                switch (FValue.Kind) {
                case CellKind::Empty:
                    break;
                case CellKind::Text:
                    Text(out, row, col, x.Data, FValue.Text);
                    break;
                case CellKind::Number:
                    if (std::isfinite(FValue.Number))
                        out.Number(row, col, x.Data, FValue.Number);
                    else
                        Text(out, row, col, x.Data, NumberFallbackText(FValue.Number));
                    break;
                case CellKind::Date: {
                    double serial = 0;
                    if (ExcelDateSerial(FValue.Number, serial))
                        out.Number(row, col, x.Date, serial);
                    else
                        Text(out, row, col, x.Data, DateFallbackText(FValue.Number));
                    break;
                }
                case CellKind::Boolean:
                    out.Boolean(row, col, x.Data, FValue.Bool);
                    break;
                }
            }
        }

        for (int c = 0; c < columns && !out.Failed(); ++c) {
            const double width = std::min(ExcelColumnWidth(FFit.Fitted(c)), 255.0);
            out.Patch16(widthAt[static_cast<size_t>(c)],
                        static_cast<quint16>(std::lround(width * 256)));
        }

        // Frozen panes below the header rows and right of the frozen columns.
        const quint8 activePane = frozen > 0 ? 0 : 2; // lower right, or lower left
        const quint16 options = 0x0002 | 0x0004 | 0x0008 | 0x0010 | 0x0020 | 0x0080 | 0x0100 |
                                (sheet == 0 ? 0x0200 | 0x0400 : 0);
        // Grid lines, headers, frozen, zeros, automatic grid colour, outline
        // symbols, frozen without split; the first sheet selected and shown.
        out.Record(rec::Window2, Bytes()
                                     .U16(options)
                                     .U16(0)
                                     .U16(0)
                                     .U16(0x40) // automatic grid line colour
                                     .U16(0)
                                     .U16(0)
                                     .U16(0)
                                     .U32(0));
        out.Record(rec::Pane, Bytes()
                                  .U16(static_cast<quint16>(frozen))
                                  .U16(static_cast<quint16>(header))
                                  .U16(static_cast<quint16>(header))
                                  .U16(static_cast<quint16>(frozen))
                                  .U8(activePane)
                                  .U8(0));
        out.Record(rec::Selection, Bytes()
                                       .U8(activePane)
                                       .U16(static_cast<quint16>(header))
                                       .U16(static_cast<quint16>(frozen))
                                       .U16(0)
                                       .U16(1)
                                       .U16(static_cast<quint16>(header))
                                       .U16(static_cast<quint16>(header))
                                       .U8(static_cast<quint8>(frozen))
                                       .U8(static_cast<quint8>(frozen)));
        if (FLayout.HasTitle() && columns > 1)
            out.Record(rec::MergedCells,
                       Bytes().U16(1).U16(0).U16(0).U16(0).U16(static_cast<quint16>(columns - 1)));
        out.Record(rec::Eof, QByteArray());
    }

    ReportTable& FTable;
    const WorkbookLayout& FLayout;
    ColumnFit FFit;
    Styles FStyles;
    // Grows through all sheets. Its indexes are already in the scratch file, so strings must keep
    // their places until WriteGlobals writes them.
    biff::SharedStrings FStrings;
    quint16 FTitleXf = DefaultCellXf;
    quint16 FHeaderXf = DefaultCellXf;
    std::vector<ColumnXfs> FColumns;
    // Reused for every cell, so that the row loop need not build a new value each time.
    CellValue FValue;
};

} // namespace

bool WriteXls(ReportTable& table, const QString& fileName, QString& error) {
    // Checked before Create, so a table that is too wide leaves the disk untouched.
    if (table.ColumnCount() > XlsMaxColumns) {
        error = QStringLiteral(
                    "Excel 97-2003 工作簿（.xls）最多只能有%1列，表格有%2列；请导出为 .xlsx。")
                    .arg(XlsMaxColumns)
                    .arg(table.ColumnCount());
        return false;
    }
    // Every return before Commit destroys this object, which drops the temporary file and leaves
    // an existing target alone.
    TargetFile target;
    if (!target.Create(fileName, error))
        return false;
    // The sheets' scratch file: unnamed, beside the target, unbuffered
    // (BiffStream buffers, and writes through WriteFully for the system's
    // reason when one fails).
    QFile scratch;
    if (!target.CreateScratch(scratch, error))
        return false;

    QString reason;
    bool ok = false;
    // Reading the table's cells can throw in the middle of a sheet. Each handler only sets the
    // reason; ok stays false, so the failure takes the same way out as a write error.
    try {
        const WorkbookLayout layout(table, XlsMaxRows);
        XlsBook book(table, layout);
        ok = book.Write(scratch, target.File(), reason);
    } catch (const Exception& e) {
        reason = e.Message();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        reason = QStringLiteral("未知错误");
    }
    if (!ok) {
        error = target.WriteError(reason);
        return false;
    }
    return target.Commit(error);
}

} // namespace lwreport
