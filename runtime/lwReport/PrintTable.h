#pragma once
// What printing takes: a report table that also gives the text each cell
// shows (PrintTable), and the settings of the printed pages (PrintLayout).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "ReportTable.h"

namespace lwreport {

// A report table that also gives the text each cell shows, for printing.
class PrintTable : public ReportTable {
public:
    // The text of cell (row, column) as it is shown on screen; a footer row's
    // cell: the footer's text.
    virtual QString CellText(qint64 row, int column) = 0;
};

struct PrintLayout {
    // Fit the columns to the page width.
    bool FitToPageWidth = false;
    // Printed in every page's footer, on the left; empty: none.
    QString FooterText;
    // The lines under the title on every page (what the rows were chosen
    // by); none: no lines.
    QStringList HeaderLines;
    // Printed at the right of the header; invalid: not printed.
    QDateTime PrintTime;
    // The resolution the columns' pixel widths are meant for.
    double ScreenDpi = 96;
};

} // namespace lwreport
