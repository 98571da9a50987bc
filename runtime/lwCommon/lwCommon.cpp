#include "lwCommon.h"

#include <QString>
#include <QStringList>
#include <exception>

#include "lwCommonProtocol.h"
#include "lwfalib/lwBusiness.h"
#include "lwfalib/lwXMLOperator.h"
#include "lwfalib/lwXmlToRecordSet.h"
#include "rtl/Classes.h"
#include "rtl/DateUtils.h"

namespace {

// Calls one of the host's methods and reads its rowset answer; nullptr when
// the call fails or the answer does not read.
RecordsetPtr AskHost(const char* method, const QString& param) {
    try {
        Variant result;
        QString error;
        if (BussinessMethod(QString::fromLatin1(method), param, result, error) < 0)
            return nullptr;
        RecordsetPtr rows;
        XmlToRecordSet(result, rows);
        return rows;
    } catch (const std::exception&) {
        return nullptr;
    }
}

struct TDictionary {
    QStringList Codes;
    QStringList Texts;
};

bool ReadDictionary(const QString& name, TDictionary& dictionary) {
    try {
        TXMLOperator param(QStringLiteral("<param/>"));
        param.SetElement(QString(), {QString::fromLatin1(LwCommonDictionaryParam)}, {name},
                         QString(), 0);
        const RecordsetPtr rows = AskHost(LwCommonDictionaryMethod, param.DOMDocument()->xml());
        if (!rows)
            return false;
        Field& code = rows->Fields().Item(QString::fromLatin1(LwCommonDictionaryCodeField));
        Field& text = rows->Fields().Item(QString::fromLatin1(LwCommonDictionaryTextField));
        for (rows->MoveFirst(); !rows->adoEOF(); rows->MoveNext()) {
            dictionary.Codes << (code.IsNull() ? QString() : code.Value().AsString());
            dictionary.Texts << (text.IsNull() ? QString() : text.Value().AsString());
        }
        return true;
    } catch (const std::exception&) {
        // A name XML cannot carry, an answer without the two fields.
        return false;
    }
}

} // namespace

double LW_STDCALL GetDatabaseDate() {
    try {
        const RecordsetPtr rows = AskHost(LwCommonDatabaseDateMethod, QStringLiteral("<param/>"));
        if (rows && !rows->adoEOF()) {
            const Field& now = rows->Fields().Item(QString::fromLatin1(LwCommonDatabaseDateField));
            if (!now.IsNull())
                return now.Value().AsDate();
        }
    } catch (const std::exception&) {
        // Falls back to the local clock below.
    }
    return Now();
}

std::int32_t LW_STDCALL FillDictionaryToItems(const wchar_t* DictName, TStrings* Keys,
                                              TStrings* Items) {
    if (!DictName)
        return 0;
    TDictionary dictionary;
    if (!ReadDictionary(QString::fromWCharArray(DictName), dictionary))
        return 0;
    // The lists change only once the whole answer has been read.
    if (Keys)
        Keys->Assign(dictionary.Codes);
    if (Items)
        Items->Assign(dictionary.Texts);
    return static_cast<std::int32_t>(dictionary.Codes.size());
}
