#pragma once
// lwModuleInfo: GetFormModuleInfo, the module's question to the host about
// one of its windows.
//
// Asks the module-information answer the host registered (RegisterModuleInfo,
// lwHostServices.h) and answers what it says: true when the host knows the
// window, with the second text naming the INI section of the module's
// settings (the first is the host's own). False, with both texts left as they
// came, when no answer is registered. An exception of the host's answer
// passes to the caller.

#include <QString>

#include "vcl/Messages.h"

bool GetFormModuleInfo(HWND Handle, QString& First, QString& Second);
