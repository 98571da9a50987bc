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

// When the module window may use its settings section, which the host's
// module-information answer names only then: in a run for a person (no
// headless option, a display), the window being created reads what it
// remembered, and the window goes with its choice stored once it was shown
// to that person (the event loop ran). A headless run, or a run refused
// before the person had the window (a bad --books or --sort), answers no
// section, so the settings file stays as it was.
class TModuleSettingsGate {
public:
    explicit TModuleSettingsGate(bool forPerson) : FForPerson(forPerson) {}

    // Around the module's entry call: every window made in it is the host's.
    void BeginCreate() { FCreating = true; }
    void EndCreate(HWND window) {
        FCreating = false;
        FWindow = window;
    }
    // The window is in the person's hands now.
    void ShownToPerson() { FShown = true; }
    // Whether the run is for a person (remembered settings are read).
    bool ForPerson() const { return FForPerson; }

    // Whether the module-information answer names the section for `handle`.
    bool Knows(HWND handle) const {
        if (!FForPerson || handle == 0)
            return false;
        return FCreating || (handle == FWindow && FShown);
    }

private:
    bool FForPerson;
    bool FCreating = false;
    bool FShown = false;
    HWND FWindow = 0;
};

// The host's module-information answer: the module's section while `gate`
// knows the window, and only with a settings file to keep it in. `gate` must
// outlive the registration.
TModuleInfoService ModuleInfoAnswer(const TModuleSettingsGate& gate);

// Registers everything. `service` and `gate` must outlive the registration
// (the host clears the registry before it goes).
void RegisterLwHostServices(const QString& libraryDir, const TModuleSettingsGate& gate,
                            TLedgerBusinessService& service, const TAccountBooks& books);
