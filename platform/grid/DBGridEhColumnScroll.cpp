/*
 * Turns a header's visible sections into scroll positions, one per scrolled column, and moves a
 * scroll bar through them with the wheel. Layout rebuilds the three parallel lists and the limits
 * derived from them. Offset, FirstColumn, PositionOf and Reveal only read that result, so Layout
 * has to run again after widths, hidden columns, the frozen count or the viewport change.
 */
#include "DBGridEhColumnScroll.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

TDBGridEhColumnScroll::TDBGridEhColumnScroll(QScrollBar* bar, QObject* parent)
    : QObject(parent), FBar(bar) {
    FBar->installEventFilter(this);
}

void TDBGridEhColumnScroll::Layout(const QHeaderView* header, int frozenCols, int viewportWidth) {
    struct Section {
        int Logical, Start, Width;
    };
    std::vector<Section> frozen, scrolled;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        const Section s{logical, header->sectionPosition(logical), header->sectionSize(logical)};
        (logical < frozenCols ? frozen : scrolled).push_back(s);
    }
    FFrozenWidth = 0;
    for (const Section& s : frozen)
        FFrozenWidth += s.Width;
    // Held only with room for the widest other column, so that each of them
    // can be shown whole beside the frozen ones.
    int widest = 0;
    for (const Section& s : scrolled)
        widest = std::max(widest, s.Width);
    const int room = viewportWidth - FFrozenWidth;
    // Read before FHeld is overwritten: FShown may move only at the change from held to scrolling,
    // not at every later layout.
    const bool wasHeld = FHeld;
    FHeld = FFrozenWidth > 0 && room > 0 && room >= widest;
    // Frozen columns that start to scroll stay where they were, at the left.
    if (wasHeld && !FHeld && !frozen.empty())
        FShown = frozen.front().Logical;
    if (!FHeld && !frozen.empty())
        scrolled.insert(scrolled.begin(), frozen.begin(), frozen.end());
    // The offset is a column's start less this base. With 100 frozen, others of 80, 60 and 90 and
    // a viewport of 250, positions 0 and 1 give 100 - 100 = 0 and 180 - 100 = 80.
    FBase = FHeld ? FFrozenWidth : 0;
    FRoom = FHeld ? room : viewportWidth;

    FColumns.clear();
    FStarts.clear();
    FWidths.clear();
    for (const Section& s : scrolled) {
        FColumns.push_back(s.Logical);
        FStarts.push_back(s.Start);
        FWidths.push_back(s.Width);
    }
    // The last position: the first from which the remaining columns fit.
    int fit = 0;
    for (int i = static_cast<int>(FWidths.size()) - 1, used = 0; i >= 0; --i) {
        used += FWidths[static_cast<std::size_t>(i)];
        if (used > FRoom)
            break;
        ++fit;
    }
    // A last column wider than FRoom leaves 0 here; without the 1, FMaximum would be one past the
    // last column and Offset would read outside FStarts.
    fit = std::max(fit, 1);
    FMaximum = std::max(0, static_cast<int>(FColumns.size()) - fit);
    FPageStep = fit;
}

int TDBGridEhColumnScroll::Clamp(int position) const {
    return std::clamp(position, 0, FMaximum);
}

int TDBGridEhColumnScroll::Offset(int position) const {
    if (FColumns.empty())
        return 0;
    return FStarts[static_cast<std::size_t>(Clamp(position))] - FBase;
}

int TDBGridEhColumnScroll::FirstColumn(int position) const {
    if (FColumns.empty())
        return -1;
    return FColumns[static_cast<std::size_t>(Clamp(position))];
}

int TDBGridEhColumnScroll::PositionOf(int logical, int fallback) const {
    if (logical < 0)
        return Clamp(fallback);
    // Columns are in logical order: the first one at or after `logical`.
    const auto it = std::lower_bound(FColumns.begin(), FColumns.end(), logical);
    return Clamp(static_cast<int>(it - FColumns.begin()));
}

int TDBGridEhColumnScroll::Reveal(int logical, int position) const {
    const auto it = std::find(FColumns.begin(), FColumns.end(), logical);
    if (it == FColumns.end())
        return position;
    const int column = static_cast<int>(it - FColumns.begin());
    int p = Clamp(position);
    if (column < p)
        return column;
    const int right =
        FStarts[static_cast<std::size_t>(column)] + FWidths[static_cast<std::size_t>(column)];
    // Moves on column by column until the right edge fits; the stop at the column itself ends the
    // loop for one wider than FRoom.
    while (p < column && right - FStarts[static_cast<std::size_t>(p)] > FRoom)
        ++p;
    return Clamp(p);
}

bool TDBGridEhColumnScroll::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FBar || event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint angle = wheel->angleDelta();
    int delta = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
    if (wheel->inverted())
        delta = -delta;
    // A turn the other way drops the remainder, so the new direction does not have to work it off
    // first.
    if (delta != 0 && FWheelRest != 0 && (delta > 0) != (FWheelRest > 0))
        FWheelRest = 0;
    FWheelRest += delta;
    // 120 is one wheel notch in Qt. The division truncates towards zero, so -150 gives -1 step and
    // leaves -30 for the next event.
    const int steps = FWheelRest / 120;
    FWheelRest -= steps * 120;
    // Down and to the right give negative angles: later columns.
    if (steps != 0)
        FBar->setValue(FBar->value() - steps);
    wheel->accept();
    return true;
}
