#pragma once
// The services lwhost hands the module and the run-time libraries through
// lwfaLib's registry: its business service (TLedgerBusinessService over the
// host's database), the account sets and grants of the host's user from the
// same database, its answer about module windows, its settings file and the
// directory of its run-time libraries (its own bin directory).

#include <QString>

#include "lwfalib/lwHostServices.h"
#include "vcl/Messages.h"

class TLedgerBusinessService;

// The INI section of the module's settings in the host's settings file.
inline constexpr const char* ModuleSettingsSection = "lwFxjjthbtz";

// The user's settings file (lwhost.ini in the application data folder),
// whose folder is created when missing. Empty when no folder could be made,
// or when what lies there cannot serve as settings (a device, a FIFO, a
// directory, more than lwIni reads; CheckIniFile): then `warning`, when
// given, says why, and the host keeps no settings (reads none, writes none).
QString HostSettingsFileName(QString* warning = nullptr);

// Registers everything. `service` must outlive the registration (the host
// clears the registry before it goes); `moduleWindow` is asked for the handle
// of the window the host created; the module-information answer knows that
// window only.
void RegisterLwHostServices(const QString& libraryDir, HWND (*moduleWindow)(),
                            TLedgerBusinessService& service, const TAccountBooks& books);
