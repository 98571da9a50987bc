#pragma once
// The services lwhost hands the module through lwfaLib's registry: its
// account sets, its answer about module windows, its settings file and the
// directory of its run-time libraries (its own bin directory).
//
// Until the host has its database, the account sets are a small built-in
// list; there is no business service yet, so the module's queries get
// lwfaLib's "no service" answer.

#include <QString>

#include "lwfalib/lwHostServices.h"
#include "vcl/Messages.h"

// The INI section of the module's settings in the host's settings file.
inline constexpr const char* ModuleSettingsSection = "lwFxjjthbtz";

// The account sets the host offers, in the order the picker shows them.
TAccountBooks BuiltInAccountBooks();

// The user's settings file (lwhost.ini in the application data folder),
// whose folder is created when missing. Empty when no folder could be made.
QString HostSettingsFileName();

// Registers everything. `moduleWindow` is asked for the handle of the window
// the host created; the module-information answer knows that window only.
void RegisterLwHostServices(const QString& libraryDir, HWND (*moduleWindow)());
