#include "lwCommon.h"

#include <QString>
#include <QStringList>
#include <exception>

#include "lwfalib/lwBusiness.h"
#include "lwfalib/lwCommonProtocol.h"
#include "lwfalib/lwXMLOperator.h"
#include "lwfalib/lwXmlToRecordSet.h"
#include "lwlib/lwMsgBox.h"
#include "rtl/Classes.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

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

QString MessageOf(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromLocal8Bit(e.what());
}

// Reads the dictionary through the host's business call; false with the
// cause when the call fails or its answer does not read.
bool ReadDictionary(const QString& name, TDictionary& dictionary, QString& cause) {
    try {
        TXMLOperator param(QStringLiteral("<param/>"));
        param.SetElement(QString(), {QString::fromLatin1(LwCommonDictionaryParam)}, {name},
                         QString(), 0);
        Variant result;
        QString error;
        const int code = BussinessMethod(QString::fromLatin1(LwCommonDictionaryMethod),
                                         param.DOMDocument()->xml(), result, error);
        if (code < 0) {
            cause = error.isEmpty() ? QStringLiteral("业务方法返回 %1").arg(code) : error;
            return false;
        }
        RecordsetPtr rows;
        XmlToRecordSet(result.AsString(), rows);
        if (!rows) {
            cause = QStringLiteral("返回的数据无法读取");
            return false;
        }
        Field& codeField = rows->Fields().Item(QString::fromLatin1(LwCommonDictionaryCodeField));
        Field& text = rows->Fields().Item(QString::fromLatin1(LwCommonDictionaryTextField));
        for (rows->MoveFirst(); !rows->adoEOF(); rows->MoveNext()) {
            dictionary.Codes << (codeField.IsNull() ? QString() : codeField.Value().AsString());
            dictionary.Texts << (text.IsNull() ? QString() : text.Value().AsString());
        }
        return true;
    } catch (const std::exception& e) {
        // A name XML cannot carry, an answer that does not read or lacks
        // the two fields, a service that throws.
        cause = MessageOf(e);
        return false;
    } catch (...) {
        cause = QStringLiteral("未知错误");
        return false;
    }
}

// One warning: a message box, which a headless host reports on its standard
// error. Nothing of it escapes.
void Warn(const QString& name, const QString& cause) {
    try {
        lwMsgBox(QStringLiteral("无法读取字典“%1”：%2").arg(name, cause), QStringLiteral("字典"),
                 MB_ICONWARNING);
    } catch (...) {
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
    QString name;
    try {
        name = QString::fromWCharArray(DictName);
        TDictionary dictionary;
        QString cause;
        if (!ReadDictionary(name, dictionary, cause)) {
            Warn(name, cause);
            return 0;
        }
        // The lists change only once the whole answer has been read.
        if (Keys)
            Keys->Assign(dictionary.Codes);
        if (Items)
            Items->Assign(dictionary.Texts);
        return static_cast<std::int32_t>(dictionary.Codes.size());
    } catch (const std::exception& e) {
        // The lists refused the entries (a change handler raised).
        Warn(name, MessageOf(e));
    } catch (...) {
        Warn(name, QStringLiteral("未知错误"));
    }
    return 0;
}
