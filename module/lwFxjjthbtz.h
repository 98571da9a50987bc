#pragma once
// The module's one export, Fxjjthbtz: creates the risk-reserve ledger window,
// owned by the application, and answers it unshown. A host finds it by name
// (dlsym / GetProcAddress) and calls it through TFxjjthbtzProc.
//
// AText and ANumber are the host's and are not read. When AResultCode is not
// null the integer behind it is set to 0 before the window is created. A
// failure while the window is created passes to the caller (after that 0 has
// been written).

#include <cstdint>

#include "rtl/StdCall.h"
#include "vcl/Messages.h"

class TForm;

#if defined(_WIN32)
#define LW_FXJJTHBTZ_EXPORT extern "C" __declspec(dllexport)
#else
#define LW_FXJJTHBTZ_EXPORT extern "C" __attribute__((visibility("default")))
#endif

LW_FXJJTHBTZ_EXPORT TForm* LW_STDCALL Fxjjthbtz(const wchar_t* AText, std::int32_t ANumber,
                                                std::int32_t* AResultCode);

using TFxjjthbtzProc = TForm*(LW_STDCALL*)(const wchar_t* AText, std::int32_t ANumber,
                                           std::int32_t* AResultCode);

// The routine's name, as hosts look it up.
inline constexpr const char* FxjjthbtzProcName = "Fxjjthbtz";

// The message a host sends to the module window through Perform, and its
// command that chooses the account set given in LParam.
constexpr unsigned WM_MODULECOMMAND = WM_USER + 570;
constexpr WPARAM MC_SELECTBOOKS = 9999;
