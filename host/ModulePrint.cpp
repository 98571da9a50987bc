/*
 * Prints by handing the target to the window's print action for the length of one Execute call,
 * then judges the outcome by the count of message boxes and by the file on disk. CheckPrintFile
 * has to pass the name first, as PrintWindow does not check its form.
 */
#include "ModulePrint.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include "GridDump.h"
#include "HeadlessDialogs.h"
#include "data/DB.h"
#include "grid/DBGridEh.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"

bool PrintWindow(TForm* window, const QString& file, const THeadlessDialogs* dialogs,
                 QString& error) {
    auto* action = dynamic_cast<TAction*>(window->FindComponent(QStringLiteral("actReportPrint")));
    QObject* object = action ? action->AsQObject() : nullptr;
    if (!object) {
        error = QStringLiteral("--print: the window has no print action \"actReportPrint\"");
        return false;
    }
    // A ledger that could not be read was reported already: printing it
    // would only add a second message that hides the first.
    if (dialogs && dialogs->Errors() > 0) {
        // Errors counted so far end the run only when the first grid has no active data set to
        // print.
        const TDBGridEh* grid = FindFirstGrid(window);
        if (!grid || !grid->DataSet() || !grid->DataSet()->Active())
            return false;
    }
    const QString target = QDir::toNativeSeparators(file);
    // The result is not tested: setProperty answers false for a dynamic property even when it has
    // set it.
    object->setProperty("PrintFile", target);
    const int shown = dialogs ? dialogs->Errors() : 0;
    const bool executed = action->Execute();
    // An invalid QVariant removes the dynamic property, so a later print by the same action does
    // not find this target. It is done before the test of `executed`, so that both outcomes clear
    // it.
    object->setProperty("PrintFile", QVariant());
    if (!executed) {
        error = QStringLiteral("--print: the print action is disabled");
        return false;
    }
    if (dialogs && dialogs->Errors() > shown)
        return false; // the message box's line says why
    if (!QFileInfo::exists(file)) {
        error = QStringLiteral("--print: no PDF file was written to %1").arg(file);
        return false;
    }
    return true;
}

QString CheckPrintFile(const QString& file, QString& error) {
    if (file.isEmpty()) {
        error = QStringLiteral("--print: needs a file name");
        return {};
    }
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        error = QStringLiteral("--print: \"%1\" is not a .pdf file name").arg(file);
        return {};
    }
    const QFileInfo info(file);
    if (info.isDir()) {
        error = QStringLiteral("--print: \"%1\" is a directory").arg(file);
        return {};
    }
    if (!info.absoluteDir().exists()) {
        error = QStringLiteral("--print: the folder of \"%1\" does not exist").arg(file);
        return {};
    }
    return info.absoluteFilePath();
}
