#pragma once
// The module's one export, Fxjjthbtz: creates the risk-reserve ledger window,
// owned by the application, and answers it unshown. A host finds it by name
// and calls it through TFxjjthbtzProc (lwfalib/lwModuleApi.h, which says what
// the routine does with its arguments).

#include <cstdint>

#include "lwfalib/lwModuleApi.h"

class TForm;

#if defined(_WIN32)
#define LW_FXJJTHBTZ_EXPORT extern "C" __declspec(dllexport)
#else
#define LW_FXJJTHBTZ_EXPORT extern "C" __attribute__((visibility("default")))
#endif

LW_FXJJTHBTZ_EXPORT TForm* LW_STDCALL Fxjjthbtz(const wchar_t* AText, std::int32_t ANumber,
                                                std::int32_t* AResultCode);
