// The grid's layout settles in one pass at every size: a window walked in
// height pixel by pixel and in width in steps, with rows that fit, just fit
// and just do not fit above a three-row footer, at 96 and 144 dots per inch,
// sorted and not. Each size must leave the event loop idle, show the
// vertical scroll bar exactly when the rows do not fit, and let the last row
// be scrolled wholly above the footer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "GridFixture.h"
#include "LayoutActivity.h"
#include "grid/DBGridEhFooter.h"
#include "vcl/Controls.h"
#include "vcl/Screen.h"

namespace {

// A window holding the grid alone, with the ledger's three footer rows and
// sizes scaled to the screen's dots per inch as the list frame scales them.
struct LayoutWindow {
    // Before the fixture, so that the fixture frees the grid first.
    QWidget Window;
    GridFixture Fixture{1};
    TDBGridEh* Grid = Fixture.Grid;
    int RowHeight = ScaleBy96(18);

    LayoutWindow() {
        QFont font = Grid->font();
        font.setPixelSize(ScaleBy96(12));
        Grid->setFont(font);
        Grid->SetTitleFont(TFont(font, clWindowText));
        Grid->SetFooterFont(TFont(font, clWindowText));
        for (int i = 0; i < Grid->Columns()->Count(); ++i)
            Grid->Columns()->Items(i)->SetWidth(ScaleBy96(80));
        Grid->SetRowHeight(RowHeight);
        Grid->SetFooterRowCount(3);
        Grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
        auto* layout = new QVBoxLayout(&Window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(Grid);
        Window.resize(1280, 900);
        Window.show();
        (void)QTest::qWaitForWindowExposed(&Window);
        // Sizes reach the window through its platform window as a person's
        // resize does; painting them all would only cost time.
        Window.setUpdatesEnabled(false);
    }

    void SetRows(int rows, bool sorted) {
        Fixture.DataSet->SetRecordset(Recordset::Create(GridStore(rows)));
        TColumnEh* amount = Grid->Columns()->Items(4);
        amount->Title()->SetSortMarker(sorted ? smDownEh : smNoneEh);
        if (sorted)
            Fixture.DataSet->SetSort(QStringLiteral("AMT DESC"));
    }

    // What is wrong with the layout now, empty when nothing is.
    std::string Fault(int rows) {
        const QRect area = Grid->viewport()->geometry();
        const QRect footer = Grid->FooterPanel()->geometry();
        if (footer.top() != area.bottom() + 1)
            return "the footer does not start under the rows";
        const int fit = std::max(1, area.height() / RowHeight);
        QScrollBar* bar = Grid->verticalScrollBar();
        if (bar->isVisible() != (rows * RowHeight > area.height()))
            return "the vertical scroll bar does not follow the rows";
        if (bar->maximum() != std::max(0, rows - fit))
            return "the vertical range does not end at the last row";
        if (Grid->horizontalScrollBar()->isVisible() !=
            (Grid->horizontalHeader()->length() > area.width()))
            return "the horizontal scroll bar does not follow the columns";
        bar->setValue(bar->maximum());
        const QRect last = Grid->visualRect(Grid->model()->index(rows - 1, 0));
        if (last.isEmpty() || last.bottom() >= area.height())
            return "the last row cannot be scrolled out from under the footer";
        return {};
    }
};

TEST(DBGridEhLayout, EverySizeSettlesInOnePassWithTheLastRowAboveTheFooter) {
    // Each height from 300 to 900 px, pixel by pixel, gets the two row
    // counts that decide the layout there: as many rows as fit without
    // scroll bars, and one more (the others show or hide no bar from one
    // pixel to the next). Each row count from 1 to 40 is also tried at the
    // walk's ends. Widths go from 500 to 1280 px in two steps, plus the width
    // at which the columns fit only without the vertical scroll bar. So the
    // walk stays within seconds, also in the sanitizer build.
    for (const int ppi : {96, 144}) {
        Screen->SetPixelsPerInch(ppi);
        LayoutWindow w;
        LayoutActivity activity(&w.Window);
        w.SetRows(1, false);
        ASSERT_TRUE(activity.Settle());
        // The window's size beyond the rows' area without scroll bars.
        const int chromeHeight = w.Window.height() - w.Grid->viewport()->height();
        const int chromeWidth = w.Window.width() - w.Grid->viewport()->width();
        const int barWidth = w.Grid->verticalScrollBar()->sizeHint().width();
        const int coupled = w.Grid->horizontalHeader()->length() + chromeWidth + barWidth / 2;
        struct Step {
            int Height, Rows;
        };
        std::vector<Step> steps;
        for (int height = 300; height <= 900; ++height) {
            const int fit = (height - chromeHeight) / w.RowHeight;
            for (const int rows : {fit, fit + 1})
                steps.push_back({height, std::clamp(rows, 1, 40)});
        }
        for (const int height : {900, 300})
            for (int rows = 1; rows <= 40; ++rows)
                steps.push_back({height, rows});
        for (const bool sorted : {false, true})
            for (const int width : {500, 890, 1280, coupled})
                for (const Step& step : steps) {
                    w.SetRows(step.Rows, sorted);
                    w.Window.resize(width, step.Height);
                    const bool idle = activity.Settle();
                    const std::string fault = w.Window.size() == QSize(width, step.Height)
                                                  ? w.Fault(step.Rows)
                                                  : "the window did not take the size";
                    if (!idle || !fault.empty()) {
                        ADD_FAILURE() << ppi << " dpi, " << (sorted ? "sorted, " : "") << step.Rows
                                      << " rows in " << width << " x " << step.Height << ": "
                                      << (idle ? fault : "the layout does not settle");
                        Screen->SetPixelsPerInch(96);
                        return;
                    }
                }
    }
    Screen->SetPixelsPerInch(96);
}

} // namespace
