#pragma once
// Sideways scrolling of TDBGridEh by whole columns (private to the grid).
//
// The horizontal scroll bar counts columns, not pixels: at position p the
// p-th scrolled column starts at the frozen boundary (the right edge of the
// frozen columns, or the left edge of the cells without them), so no column
// is ever partly hidden behind the frozen ones. The last position is the
// first one from which the remaining columns fit; a column wider than the
// room is shown from its left edge and cut at the right, as the last column
// of any grid is.
//
// The frozen columns stay in place while they leave room right of them for
// the widest other column. When they leave less (frozen columns almost as
// wide as the grid, or wider), every column scrolls, frozen ones included,
// so that each column can still be reached and read whole.
//
// The wheel over the grid or its scroll bar moves one column per notch,
// small steps of high-resolution wheels adding up.

#include <QObject>
#include <vector>

class QHeaderView;
class QScrollBar;

class TDBGridEhColumnScroll : public QObject {
public:
    TDBGridEhColumnScroll(QScrollBar* bar, QObject* parent);

    // Recomputes the positions from the header's sections (hidden ones left
    // out), the number of frozen columns and the width of the cells' area.
    void Layout(const QHeaderView* header, int frozenCols, int viewportWidth);

    // The frozen columns stay in place (and their view is shown).
    bool FrozenHeld() const { return FHeld; }
    // The width of the visible frozen columns.
    int FrozenWidth() const { return FFrozenWidth; }
    int Maximum() const { return FMaximum; }
    int PageStep() const { return FPageStep; }
    // The header offset in pixels that shows position `position`.
    int Offset(int position) const;
    // The logical index of the first scrolled column at `position` (-1
    // without one).
    int FirstColumn(int position) const;
    // The position whose first scrolled column is `logical`, or the first
    // one after it; `fallback` when `logical` is -1 or not known.
    int PositionOf(int logical, int fallback) const;
    // The position nearest to `position` that shows column `logical` whole
    // (from its left edge when it is wider than the room); `position` for a
    // frozen or hidden column.
    int Reveal(int logical, int position) const;
    // Notes the column first at `position` as the one to keep first when
    // the layout changes.
    void Show(int position) { FShown = FirstColumn(position); }
    int ShownColumn() const { return FShown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Clamp(int position) const;

    QScrollBar* FBar;
    std::vector<int> FColumns; // logical indices of the scrolled columns
    std::vector<int> FStarts;  // their section positions
    std::vector<int> FWidths;
    int FFrozenWidth = 0;
    int FBase = 0; // section position shown at the frozen boundary at 0
    int FRoom = 0; // width right of the frozen columns (all when not held)
    bool FHeld = false;
    int FMaximum = 0;
    int FPageStep = 1;
    int FShown = -1;
    int FWheelRest = 0; // wheel angle not yet turned into a column
};
