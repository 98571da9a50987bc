/*
 * Finds a settings file the host can use and registers it in one call, together with the business
 * service, the account sets, the library folder and a callback that answers questions about module
 * windows.
 */
#include "HostServices.h"

#include <QDir>
#include <QStandardPaths>

#include "LedgerBusinessService.h"
#include "lwlib/lwIni.h"

QString HostSettingsFileName(QString* warning) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return QString();
    const QString file = QDir(dir).filePath(QStringLiteral("lwhost.ini"));
    QString error;
    if (!CheckIniFile(file, error)) {
        // Only a file refused by CheckIniFile fills `warning`; a folder that cannot be made
        // returns above without touching it.
        if (warning)
            *warning = error;
        return QString();
    }
    return file;
}

TModuleInfoService ModuleInfoAnswer(const TModuleSettingsGate& gate) {
    // The closure holds just a reference to the gate, so each question meets its state of that
    // moment: in a run for a person, a created window is refused until ShownToPerson, then
    // accepted.
    return [&gate](HWND handle, QString& first, QString& second) {
        // Without a settings file there is nowhere to keep the module's
        // settings, so the host does not offer a section.
        if (!gate.Knows(handle) || HostSettingsFile().isEmpty())
            return false;
        first = QStringLiteral("Fxjjthbtz");
        second = QString::fromLatin1(ModuleSettingsSection);
        return true;
    };
}

void RegisterLwHostServices(const QString& libraryDir, const TModuleSettingsGate& gate,
                            TLedgerBusinessService& service, const TAccountBooks& books) {
    THostServices services;
    services.BusinessVariantService = service.AsVariantService();
    services.AccountBooks = books;
    services.ModuleInfo = ModuleInfoAnswer(gate);
    services.SettingsFile = HostSettingsFileName();
    services.LibraryDir = libraryDir;
    RegisterHostServices(services);
}
