#pragma once
// The module window's summary by account set, reached as a person reaches
// it: the shown ledger frame's action "acSummary" (its pop-up item
// 按账套汇总…, Ctrl+G) is executed and the window it opens
// ("lwReserveSummaryForm", owned by the module window) is answered, shown
// and laid out. Found generically in the component tree, by name.

#include <QSize>
#include <QString>

class TForm;

// The summary window, or nullptr with the reason in `error`.
TForm* OpenSummaryWindow(TForm* window, QString& error);

// Renders the summary window's chart page (the widget "ReserveChart", its
// RenderImage) at `size` and writes it as PNG into `file`, whole or not at
// all; false with the reason in `error`.
bool SaveSummaryChart(TForm* summary, const QString& file, const QSize& size, QString& error);
