/*
 * Hands a window query to the callable the host registered.
 */
#include "lwModuleInfo.h"

#include "lwHostServices.h"

bool GetFormModuleInfo(HWND Handle, QString& First, QString& Second) {
    // A copy, so the callable outlives its replacement in the registry during the call.
    const TModuleInfoService service = HostModuleInfo();
    if (!service)
        return false;
    return service(Handle, First, Second);
}
