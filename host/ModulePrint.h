#pragma once
// --print: runs the module window's print action as a script would, with no
// preview and no dialog. The action is found by its component name
// "actReportPrint" and given the target in its dynamic property "PrintFile",
// which makes the report library print straight into that PDF file (written
// whole or not at all) instead of showing its preview. Whatever the action
// reports (a missing library, the library's own failure) comes as a message
// box, which the headless run prints on stderr and closes; a run that met
// one, or that left no file, failed.

#include <QString>

class TForm;
class THeadlessDialogs;

// Prints what the shown window shows into the PDF `file`; false with the
// reason in `error` (empty when a message box already said it).
bool PrintWindow(TForm* window, const QString& file, const THeadlessDialogs* dialogs,
                 QString& error);

// Checks the --print target: a .pdf name in an existing folder. Answers the
// absolute name, or an empty text with the one-line error.
QString CheckPrintFile(const QString& file, QString& error);
