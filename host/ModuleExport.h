#pragma once
// --export: runs the module window's export action as a script would, with
// no dialog. The action is found by its component name "actExportExcel" and
// set through its published properties: SaveFileDlg off, DefaultFile the
// target, ConfirmOpenFile off. A target that a spreadsheet program has open
// (rtl/OpenFileLock.h) is refused, naming the lock file, unless `force`. Whatever the action
// reports (a missing library, the library's own failure) comes as a message box, which the headless
// run prints on stderr and closes; a run that met one, or that left no file, failed.

#include <QString>

class TForm;
class THeadlessDialogs;

// Exports what the shown window shows into `file`; false with the reason in
// `error` (empty when a message box already said it).
bool ExportWindow(TForm* window, const QString& file, bool force, const THeadlessDialogs* dialogs,
                  QString& error);

// Checks the --export target: an .xls or .xlsx name in an existing folder.
// Answers the absolute name, or an empty text with the one-line error.
QString CheckExportFile(const QString& file, QString& error);
