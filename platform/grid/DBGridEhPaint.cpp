// How TDBGridEh paints a data cell: its parameters, the handlers, the text
// or check box, and the focus frame.
#include "DBGridEh.h"
#include "DBGridEh_p.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <exception>

#include "DBGridEhViews.h"
#include "vcl/Application.h"

namespace {

// The check box of a cell: 13 by 13 pixels centred, or the cell's full width
// or height where it is smaller.
TRect CheckBoxRect(const TRect& cell) {
    TRect box = cell;
    // Whole-pixel division decides where the odd pixel goes. A cell from 100 to 120 gets a box
    // from 100 + 10 - 6 = 104 to 117, with 4 pixels free before it and 3 after. At a width of
    // exactly 13 the offset is 6 - 6 = 0 and the box equals the cell, so the two cases meet
    // without a jump.
    if (cell.Width() >= 13) {
        box.Left = cell.Left + cell.Width() / 2 - 6;
        box.Right = box.Left + 13;
    }
    if (cell.Height() >= 13) {
        box.Top = cell.Top + cell.Height() / 2 - 6;
        box.Bottom = box.Top + 13;
    }
    return box;
}

unsigned DrawTextAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    case taLeftJustify:
        break;
    }
    return DT_LEFT;
}

} // namespace

// --------------------------------------------------------------- painting

void TDBGridEh::paintEvent(QPaintEvent* event) {
    // A cell that fails makes PaintCell skip the cells after it, so the flag has to be cleared
    // before the base class paints, or the grid would stay unpainted after one error.
    // FPaintErrorReported is left alone here, so the same failure on the next paint is not
    // reported again.
    d->FPaintFailed = false;
    QTableView::paintEvent(event);
}

TGridDrawState TDBGridEhPrivate::CellState(int row, int column) const {
    const QModelIndex current = Grid.currentIndex();
    TGridDrawState state = 0;
    // Rows other than the current one get no state. Row highlight and row select spread gdSelected
    // over the whole current row, while gdFocused stays with the one current cell.
    if (!current.isValid() || current.row() != row)
        return state;
    const bool currentCell = current.column() == column;
    if (currentCell || (FOptionsEh & dghRowHighlight) || (FOptions & dgRowSelect))
        state |= gdSelected;
    if (currentCell && Grid.hasFocus())
        state |= gdFocused;
    return state;
}

namespace {

// Restores the painter and detaches the canvas on every path out.
struct TPaintGuard {
    QPainter* Painter;
    TCanvas& Canvas;
    TPaintGuard(QPainter* painter, TCanvas& canvas) : Painter(painter), Canvas(canvas) {
        Painter->save();
    }
    ~TPaintGuard() {
        Canvas.SetPainter(nullptr);
        Painter->restore();
    }
    TPaintGuard(const TPaintGuard&) = delete;
    TPaintGuard& operator=(const TPaintGuard&) = delete;
};

} // namespace

void TDBGridEhPrivate::PaintCell(QPainter* painter, const QRect& viewRect, const QWidget* view,
                                 const QModelIndex& index) {
    if (FDestroying || FPaintFailed || !painter)
        return;
    const int row = index.row();
    const int col = index.column();
    if (col < 0 || col >= FColumns->Count() || row < 0 || row >= FModel->Rows())
        return;
    // The main view's frozen cells lie under the frozen view.
    if (view == &Grid && col < FFrozenCols && FFrozen->isVisible())
        return;
    if (!DataReadable())
        return;
    try {
        // View rows count from 0 and records from 1, hence row + 1. DisplayText reads the active
        // record, so the scope has to span the handlers too: OnDrawColumnCell may call
        // DefaultDrawColumnCell, which reads the text again.
        TDataSet::ActiveRecordScope scope(*Grid.DataSet(), row + 1);
        // Declared after the record scope and so destroyed before it: the canvas is detached and
        // the painter restored while the record is still active, also when a handler throws.
        TPaintGuard guard(painter, FCanvas);
        const QPoint origin = ViewOrigin(view);
        // The two shifts cancel out on screen. With an origin of 50, a cell at x 10 of its view
        // becomes x 60, and the painter takes the 50 off again. Handlers and FCutRight thus work
        // in one coordinate system, whichever view is painting.
        painter->translate(-origin);
        const QRect cell = viewRect.translated(origin);
        // A grid line takes the last pixel column or row of the cell, so the content gives it up
        // beforehand; the lines filled further down then cover none of it.
        QRect content = cell;
        if (FOptions & dgColLines)
            content.setRight(content.right() - 1);
        if (FOptions & dgRowLines)
            content.setBottom(content.bottom() - 1);
        const TRect rect(content);

        TColumnEh* column = FColumns->Items(col);
        const TGridDrawState state = CellState(row, col);
        TFont font = column->Font();
        TColor background = column->Color();
        if (state & gdSelected) {
            background = clHighlight;
            font.Color = clHighlightText;
        }
        // This handler runs before params is filled, so its font reaches GetColCellParams through
        // params, and that later call has the last word on what is drawn.
        if (Grid.OnGetCellParams)
            Grid.OnGetCellParams(&Grid, column, &font, background, state);

        TColCellParamsEh params;
        params.Background = background;
        params.Font = font;
        params.State = state;
        params.Text = column->DisplayText();
        params.Alignment = column->Alignment();
        params.CheckboxState = column->Checkboxes() ? column->CheckboxState() : cbUnchecked;
        params.ReadOnly = FReadOnly || column->ReadOnly();
        params.Col = col + IndicatorOffset();
        // rowAt(0) is the row at the viewport's top, or -1 if there is none, which max turns into
        // 0. With a title offset of 1 and row 10 at the top, row 12 gives 1 + 12 - 10 = 3.
        params.Row = TitleOffset() + row - std::max(0, Grid.rowAt(0));
        column->GetColCellParams(false, &params);

        FCanvas.SetPainter(painter);
        FCutRight = Grid.viewport()->geometry().right() + 1;
        DrawCellContents(rect, column, params);

        const QColor line = ColorToQColor(clSilver);
        if (FOptions & dgColLines)
            painter->fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), line);
        if (FOptions & dgRowLines)
            painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), line);

        if (Grid.OnDrawColumnCell) {
            // DefaultDrawColumnCell takes its colour and font back from the canvas, so a handler
            // can change them there and then ask for the default drawing.
            FCanvas.Brush.Color = params.Background;
            FCanvas.Font = params.Font;
            Grid.OnDrawColumnCell(&Grid, rect, col, column, state);
        }
        if ((FOptionsEh & dghHighlightFocus) && (state & gdFocused))
            DrawFocusCell(painter, rect, params.Font);
    } catch (...) {
        // One report per data state; the rest of &Grid paint is skipped.
        FPaintFailed = true;
        if (!FPaintErrorReported) {
            FPaintErrorReported = true;
            // The exception is kept alive past this catch block, so that it is reported from the
            // event loop and not in the middle of painting. With the grid as context, the call is
            // dropped if the grid is gone by then.
            std::exception_ptr error = std::current_exception();
            QTimer::singleShot(0, &Grid, [error] {
                try {
                    std::rethrow_exception(error);
                } catch (...) {
                    HandleCurrentException();
                }
            });
        }
    }
}

void TDBGridEhPrivate::DrawCellContents(const TRect& rect, TColumnEh* column,
                                        const TColCellParamsEh& params) {
    FCanvas.Brush.Color = params.Background;
    FCanvas.Font = params.Font;
    FCanvas.FillRect(rect);
    if (column->Checkboxes()) {
        PaintButtonControlEh(FCanvas.Handle(), CheckBoxRect(rect), params.Background, bcsCheckboxEh,
                             0, FFlat, true, true, params.CheckboxState);
        return;
    }
    TRect textRect = rect;
    // TextCut repeats this inset of 2 pixels at the left and right in its own arithmetic; change
    // both together.
    InflateRect(textRect, -2, -1);
    unsigned format = DrawTextAlignment(params.Alignment) | DT_NOPREFIX;
    format |= column->WordWrap() ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
    Grid.DrawCellText(textRect, params.Text, format);
}

void TDBGridEh::DrawCellText(const TRect& Rect, const QString& Text, unsigned Format) {
    HDC dc = d->FCanvas.Handle();
    if (!dc)
        return;
    // A line that the grid's right edge cuts ends in "…" at the edge, so that
    // what is left of it cannot be read as a whole value; one that fits the
    // part in view is shown whole there.
    const int cut = d->FCutRight - 2;
    if (!(Format & DT_SINGLELINE) || Rect.Right <= cut) {
        DrawTextA(dc, Text, Rect, Format);
        return;
    }
    TRect shown = Rect;
    // With FCutRight at 300 the cut is 298, so text from 252 to 338 is elided to 46 pixels. For a
    // cell that begins beyond the cut, max keeps the width at 0 instead of negative.
    shown.Right = std::max(shown.Left, cut);
    DrawTextA(dc, dc->fontMetrics().elidedText(Text, Qt::ElideRight, shown.Width()), shown, Format);
}

bool TDBGridEhPrivate::TextCut(const QModelIndex& index, const QRect& viewRect,
                               const QWidget* view) const {
    if (!index.isValid() || index.column() >= FColumns->Count())
        return false;
    TColumnEh* column = FColumns->Items(index.column());
    if (column->Checkboxes() || column->WordWrap())
        return false;
    const QRect cell = viewRect.translated(ViewOrigin(view));
    const int cut = Grid.viewport()->geometry().right() + 1;
    const int right = cell.right() + 1 - ((FOptions & dgColLines) ? 1 : 0) - 2;
    if (right <= cut - 2)
        return false;
    // The same sum as in DrawCellText, starting from the cell instead of the inset text: a cell at
    // 250 with the edge at 300 has 298 - 252 = 46 pixels of room, and wider text counts as cut.
    const int room = std::max(0, cut - 2 - (cell.left() + 2));
    return QFontMetrics(column->Font()).horizontalAdvance(CellText(index.row(), index.column())) >
           room;
}

void TDBGridEhPrivate::DrawFocusCell(QPainter* painter, const TRect& rect, const TFont& font) {
    // A dotted frame just inside the cell, over whatever the cell shows.
    if (rect.Width() < 2 || rect.Height() < 2)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(ColorToQColor(font.Color), 0, Qt::DotLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the given size, hence the - 1: a
    // cell 20 wide at 10 is framed from pixel 10 to 29.
    painter->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    painter->restore();
}

void TDBGridEh::DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column,
                                      TGridDrawState State) {
    // Works just while PaintCell has a painter on the canvas, that is, from within
    // OnDrawColumnCell. ReadOnly and Row are not filled in, as DrawCellContents does not read
    // them.
    if (!Column || !d->FCanvas.Painter())
        return;
    TColCellParamsEh params;
    params.Background = d->FCanvas.Brush.Color;
    params.Font = d->FCanvas.Font;
    params.State = State;
    params.Text = Column->DisplayText();
    params.Alignment = Column->Alignment();
    params.CheckboxState = Column->Checkboxes() ? Column->CheckboxState() : cbUnchecked;
    params.Col = DataCol + d->IndicatorOffset();
    d->DrawCellContents(Rect, Column, params);
}
