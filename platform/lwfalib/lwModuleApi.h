#pragma once
// lwModuleApi: the module library's entry as a host finds and calls it, and
// the command message a host sends to the module's window. The module
// defines the routine (module/lwFxjjthbtz.h); the host reaches it by name
// (dlsym / GetProcAddress) through TFxjjthbtzProc and shares nothing else of
// the module.
//
// The routine creates the module window, owned by the application, and
// answers it unshown. AText and ANumber are the host's and are not read.
// When AResultCode is not null the integer behind it is set to 0 before the
// window is created. A failure while the window is created passes to the
// caller (after that 0 has been written). It uses the standard call
// convention on 32-bit x86 (LW_STDCALL, rtl/StdCall.h).

#include <cstdint>

#include "rtl/StdCall.h"
#include "vcl/Messages.h"

class TForm;

using TFxjjthbtzProc = TForm*(LW_STDCALL*)(const wchar_t* AText, std::int32_t ANumber,
                                           std::int32_t* AResultCode);

// The routine's name, as hosts look it up.
inline constexpr const char* FxjjthbtzProcName = "Fxjjthbtz";

// The message a host sends to the module window through Perform, and its
// command that chooses the account set given in LParam.
constexpr unsigned WM_MODULECOMMAND = WM_USER + 570;
constexpr WPARAM MC_SELECTBOOKS = 9999;
