#include "lwPubUtils.h"

#include "lwfalib/lwLibLoader.h"
#include "lwlib/lwIni.h"
#include "rtl/FileUtils.h"
#include "vcl/Application.h"

TDateTime DatabaseDate() {
    const auto proc = GetLibProcAddress<TGetDatabaseDate>(QStringLiteral("lwCommon.dll"),
                                                          QStringLiteral("GetDatabaseDate"));
    if (proc)
        return proc();
    return Now();
}

QString AccountDateIniFile() {
    return ChangeFileExt(Application->ExeName(), QStringLiteral(".ini"));
}

TDateTime GetAccountDate() {
    int step = 0;
    ReadIniValue(AccountDateIniFile(), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"),
                 step);
    // IncDay keeps the time of day right for values before day 0 as well;
    // the time is dropped afterwards.
    return DateOf(IncDay(DatabaseDate(), step));
}
