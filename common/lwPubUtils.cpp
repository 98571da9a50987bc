#include "lwPubUtils.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lwfalib/lwLibLoader.h"
#include "lwlib/lwIni.h"
#include "lwlib/lwMsgBox.h"
#include "rtl/Classes.h"
#include "rtl/FileUtils.h"
#include "vcl/Application.h"

namespace {

// The dictionaries whose items show as code, "_" and text.
bool IsAccountSetDictionary(const QString& name) {
    return name == QStringLiteral("用户账套") || name == QStringLiteral("基金账套") ||
           name == QStringLiteral("管理账套");
}

// Ends update mode of the item list, then of the key list; the key list
// ends it even when the item list's end raises (that exception passes on).
void EndUpdates(TStrings* items, TStrings* keys) {
    try {
        if (items)
            items->EndUpdate();
    } catch (...) {
        if (keys)
            keys->EndUpdate();
        throw;
    }
    if (keys)
        keys->EndUpdate();
}

} // namespace

int FillDictionary(const QString& DictName, TStrings* Keys, TStrings* Items,
                   const Variant& PrefixCodes, bool AddAll) {
    const auto fill = GetLibProcAddress<TFillDictionaryToItems>(
        QStringLiteral("lwCommon.dll"), QStringLiteral("FillDictionaryToItems"));
    if (!fill)
        return 0;

    const std::wstring name = DictName.toStdWString();
    if (Items)
        Items->BeginUpdate();
    if (Keys) {
        try {
            Keys->BeginUpdate();
        } catch (...) {
            if (Items)
                Items->EndUpdate();
            throw;
        }
    }

    int count = 0;
    try {
        count = fill(name.c_str(), Keys, Items);
        if (count > 0) {
            const bool prefix = PrefixCodes.Type() == varBoolean ? PrefixCodes.AsBoolean()
                                                                 : IsAccountSetDictionary(DictName);
            if (prefix && Keys && Items) {
                const int last = std::min({count, Keys->Count(), Items->Count()});
                for (int i = 0; i < last; ++i)
                    Items->Put(i, Keys->Get(i) + QLatin1Char('_') + Items->Get(i));
            }
        }
        if (AddAll && count > 1) {
            if (Keys)
                Keys->Insert(0, QStringLiteral("0"));
            if (Items)
                Items->Insert(0, QStringLiteral("<全部>"));
        }
    } catch (...) {
        // The first failure is the one the caller hears of.
        try {
            EndUpdates(Items, Keys);
        } catch (...) {
        }
        throw;
    }
    EndUpdates(Items, Keys);
    return count;
}

int FillDictionary(const QString& DictName, TStrings* Keys, TStrings* Items) {
    return FillDictionary(DictName, Keys, Items, Variant::MakeNull(), false);
}

int FillDictionary(const QString& DictName, TStrings* Keys, TStrings* Items, bool PrefixCodes) {
    return FillDictionary(DictName, Keys, Items, Variant(PrefixCodes), false);
}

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
    const QString file = AccountDateIniFile();
    ReadIniValue(file, QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step);
    // IncDay keeps the time of day right for values before day 0 as well;
    // the time is dropped afterwards.
    const TDateTime today = DatabaseDate();
    // The date pickers take 0100-01-01 to 9999-12-31: a step that leaves
    // that range is said once and taken as 0.
    const double day = std::trunc(today) + step;
    if (day < EncodeDate(100, 1, 1) || day > EncodeDate(9999, 12, 31)) {
        lwMsgBox(QStringLiteral("“%1”中 [SysInfo] 的 AccountDateStep=%2 使会计日期超出了 "
                                "0100-01-01 至 9999-12-31 的范围，按 0 天处理。")
                     .arg(file, QString::number(step)),
                 QStringLiteral("会计日期"), MB_ICONWARNING);
        return DateOf(today);
    }
    return DateOf(IncDay(today, step));
}
