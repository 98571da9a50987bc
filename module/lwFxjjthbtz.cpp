#include "lwFxjjthbtz.h"

#include "lwFxjjthbtzForm.h"
#include "vcl/Application.h"

TForm* LW_STDCALL Fxjjthbtz(const wchar_t* AText, std::int32_t ANumber, std::int32_t* AResultCode) {
    // The host's text and number mean nothing to this module.
    (void)AText;
    (void)ANumber;
    if (AResultCode)
        *AResultCode = 0;
    return Create<TlwFxjjthbtzForm>(Application);
}
