/*
 * Drives the window's own export action: ExportWindow finds it, sets three properties on it,
 * executes it, then judges the outcome from outside, by the count of message boxes and by the file
 * on disk. It does not check the form of the name, so CheckExportFile has to pass the name first.
 * A false result with an empty reason means the failure was already reported.
 */
#include "ModuleExport.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include "GridDump.h"
#include "HeadlessDialogs.h"
#include "data/DB.h"
#include "grid/DBGridEh.h"
#include "rtl/OpenFileLock.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"

bool ExportWindow(TForm* window, const QString& file, bool force, const THeadlessDialogs* dialogs,
                  QString& error) {
    // A missing component and one that is not a TAction both end as a null object, so one test
    // covers them.
    auto* action = dynamic_cast<TAction*>(window->FindComponent(QStringLiteral("actExportExcel")));
    QObject* object = action ? action->AsQObject() : nullptr;
    if (!object) {
        error = QStringLiteral("--export: the window has no export action \"actExportExcel\"");
        return false;
    }
    // A workbook open in a spreadsheet program is replaced only on --force;
    // the action then does not ask.
    const QString lock = OpenFileLock(file);
    if (!lock.isEmpty() && !force) {
        error = QStringLiteral("--export: %1 is open in another program (lock file %2); "
                               "--force overwrites it")
                    .arg(QDir::toNativeSeparators(file), lock);
        return false;
    }
    // setProperty answers false for a property the class does not declare, so a renamed one stops
    // the run here, before anything is executed.
    if (!object->setProperty("SaveFileDlg", false) ||
        !object->setProperty("DefaultFile", QDir::toNativeSeparators(file)) ||
        !object->setProperty("ConfirmOpenFile", !force)) {
        error = QStringLiteral(
            "--export: the export action lacks SaveFileDlg, DefaultFile or ConfirmOpenFile");
        return false;
    }
    // A ledger that could not be read was reported already: exporting it
    // would only add a second message that hides the first.
    if (dialogs && dialogs->Errors() > 0) {
        // An earlier error alone does not stop the export; it goes on while the first grid's data
        // set is active.
        const TDBGridEh* grid = FindFirstGrid(window);
        if (!grid || !grid->DataSet() || !grid->DataSet()->Active())
            return false;
    }
    // Errors met before this point must not count: with 1 before, 1 after passes and 2 fails.
    const int shown = dialogs ? dialogs->Errors() : 0;
    if (!action->Execute()) {
        error = QStringLiteral("--export: the export action is disabled");
        return false;
    }
    if (dialogs && dialogs->Errors() > shown)
        return false; // the message box's line says why
    if (!QFileInfo::exists(file)) {
        error = QStringLiteral("--export: no workbook was written to %1").arg(file);
        return false;
    }
    return true;
}

QString CheckExportFile(const QString& file, QString& error) {
    if (file.isEmpty()) {
        error = QStringLiteral("--export: needs a file name");
        return {};
    }
    if (!file.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) &&
        !file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        error = QStringLiteral("--export: \"%1\" is not an .xls or .xlsx file name").arg(file);
        return {};
    }
    const QFileInfo info(file);
    if (info.isDir()) {
        error = QStringLiteral("--export: \"%1\" is a directory").arg(file);
        return {};
    }
    // For "out/a.xls" this asks for the folder "out" under the current directory.
    if (!info.absoluteDir().exists()) {
        error = QStringLiteral("--export: the folder of \"%1\" does not exist").arg(file);
        return {};
    }
    return info.absoluteFilePath();
}
