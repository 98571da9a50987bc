// Fuzz target: the column specification (TBaseListFrame::ApplyColumnSpec)
// on a real grid column of a shown list frame. Byte 0 picks the column and
// the screen's pixels per inch; the rest is the specification. Properties
// checked: applying never fails, the grid keeps its columns, and the column
// ends as the documented rules say (read item by item with the string
// list's delimited-text rule after upper-casing a to z). When byte 0 is
// 0xF0 or more the grid is then painted.

#include <QPixmap>
#include <algorithm>
#include <limits>

#include "FrameSupport.h"
#include "FuzzSupport.h"
#include "rtl/StrUtils.h"
#include "vcl/Screen.h"

namespace {

struct Expected {
    bool WidthKnown = true;
    int Width = 0;
    QString Caption;
    TAlignment Alignment = taLeftJustify;
    bool WordWrap = false, Checkboxes = false, AutoFit = false;
    int Index = 0;
};

Expected Model(TColumnEh* c, const QString& text, int ppi, int columns) {
    Expected e{true,          c->Width(),      c->Title()->Caption(), c->Alignment(),
               c->WordWrap(), c->Checkboxes(), c->AutoFitColWidth(),  c->Index()};
    if (text.isEmpty())
        return e;
    TStringList items;
    items.SetDelimiter(text.contains(u';') ? u';' : u',');
    items.SetDelimitedText(UpperCase(text));
    for (int i = 0; i < items.Count(); ++i) {
        const QString item = items[i];
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = item.left(eq);
        const QString value = Trim(item.mid(eq + 1));
        if (value.isEmpty())
            continue;
        bool b = false;
        if (key == u"WIDTH") {
            int n = e.Width;
            if (!TryStrToInt(value, n))
                n = e.Width;
            const qint64 scaled = static_cast<qint64>(n) * ppi / 96;
            if (scaled > std::numeric_limits<int>::max())
                e.WidthKnown = false; // the text does not say what such a width becomes
            else
                e.Width = static_cast<int>(std::max<qint64>(0, scaled));
        } else if (key == u"TITLE") {
            e.Caption = value;
        } else if (key == u"ALIGNMENT" || key == u"ALIGN") {
            if (value.contains(u"LEFT"))
                e.Alignment = taLeftJustify;
            else if (value.contains(u"RIGHT"))
                e.Alignment = taRightJustify;
            else if (value.contains(u"CENTER"))
                e.Alignment = taCenter;
        } else if (key == u"WORDWRAP") {
            if (TryStrToBool(value, b))
                e.WordWrap = b;
        } else if (key == u"CHECKBOX" || key == u"CHECKBOXS") {
            if (TryStrToBool(value, b))
                e.Checkboxes = b;
        } else if (key == u"AUTOWIDTH") {
            if (TryStrToBool(value, b))
                e.AutoFit = b;
        } else if (key == u"INDEX") {
            const int n = StrToIntDef(value, -1);
            if (n >= 0 && n < columns)
                e.Index = n;
        }
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    fuzz::TFuzzListFrame* frame = fuzz::Frame();
    frame->ResetColumns();
    static const int kDpi[] = {96, 120, 144, 192};
    const int ppi = kDpi[(data[0] >> 4) % 4];
    Screen->SetPixelsPerInch(ppi);
    TDBGridColumnsEh* columns = frame->DBGridEh1->Columns();
    TColumnEh* column = columns->Items(data[0] % fuzz::kFrameColumns);
    const QString text = fuzz::Utf8(data + 1, size - 1);
    const Expected e = Model(column, text, ppi, columns->Count());

    try {
        frame->ApplyColumnSpec(column, text);
    } catch (const Exception& ex) {
        fuzz::Violated("a column specification never fails", ex.Message());
    }
    Screen->SetPixelsPerInch(96);

    fuzz::Check(columns->Count() == fuzz::kFrameColumns, "the grid keeps its columns", text);
    fuzz::Check(!e.WidthKnown || column->Width() == e.Width, "WIDTH sets the scaled width",
                text + QStringLiteral(" -> %1, expected %2").arg(column->Width()).arg(e.Width));
    fuzz::Check(column->Width() >= 0, "a width is never negative", text);
    fuzz::Check(column->Title()->Caption() == e.Caption, "TITLE sets the caption", text);
    fuzz::Check(column->Alignment() == e.Alignment, "ALIGN sets the alignment", text);
    fuzz::Check(column->WordWrap() == e.WordWrap && column->Checkboxes() == e.Checkboxes &&
                    column->AutoFitColWidth() == e.AutoFit,
                "the Boolean keys set their settings", text);
    fuzz::Check(column->Index() == e.Index, "INDEX moves the column", text);

    // Paint the grid with the new settings, for one input in sixteen (a
    // paint costs as much as a few hundred specifications).
    if (data[0] >= 0xF0)
        (void)frame->DBGridEh1->grab();
    fuzz::Settle();
    return 0;
}
