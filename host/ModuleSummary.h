#pragma once
// The module window's summary by account set, reached as a person reaches
// it: the shown ledger frame's action "acSummary" (its pop-up item
// 按账套汇总…, Ctrl+G) is executed and the window it opens
// ("lwReserveSummaryForm", owned by the module window) is answered, shown
// and laid out. Found generically in the component tree, by name.

#include <QString>

class TForm;

// The summary window, or nullptr with the reason in `error`.
TForm* OpenSummaryWindow(TForm* window, QString& error);
