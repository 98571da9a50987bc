#pragma once
// A business service for the ledger tests, registered as a host registers
// its own: it answers "lwFxjjthbtz_query" with the rows the test sets (or a
// negative code with the test's error text), and the common run-time
// library's dictionary and database-date methods, so that the real lwCommon
// fills the account-set column. It counts the ledger queries and keeps the
// parameter documents it received.

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "lwfalib/lwHostServices.h"

struct TLedgerTestRow {
    int Book = 1;
    QString Date = QStringLiteral("2024-01-31");
    int Kind = 1;
    double UnitValue = 1.0;
    double Base = 100.0;
    double Units = 100.0;
    double Ratio = 1.5;
    double Amount = 1.5;
};

// The rows as ADO persisted XML with the ledger's field names and types.
inline QString LedgerRowsXml(const QList<TLedgerTestRow>& rows) {
    QString xml =
        QStringLiteral("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                       "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                       "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                       "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>");
    const auto column = [&xml](const char* name, int number, const char* type) {
        xml += QStringLiteral("<s:AttributeType name='%1' rs:number='%2'>"
                              "<s:datatype dt:type='%3'/></s:AttributeType>")
                   .arg(QLatin1String(name))
                   .arg(number)
                   .arg(QLatin1String(type));
    };
    column("l_ztbh", 1, "int");
    column("d_rq", 2, "dateTime");
    column("l_tzlb", 3, "int");
    column("en_jtqdwjz", 4, "float");
    column("en_jtjz", 5, "float");
    column("en_zcfe", 6, "float");
    column("en_jtbl", 7, "float");
    column("en_je", 8, "float");
    xml += QStringLiteral("<s:extends type='rs:rowbase'/></s:ElementType></s:Schema><rs:data>");
    for (const TLedgerTestRow& r : rows)
        xml += QStringLiteral("<z:row l_ztbh='%1' d_rq='%2T00:00:00' l_tzlb='%3' en_jtqdwjz='%4' "
                              "en_jtjz='%5' en_zcfe='%6' en_jtbl='%7' en_je='%8'/>")
                   .arg(r.Book)
                   .arg(r.Date)
                   .arg(r.Kind)
                   .arg(r.UnitValue, 0, 'g', 17)
                   .arg(r.Base, 0, 'g', 17)
                   .arg(r.Units, 0, 'g', 17)
                   .arg(r.Ratio, 0, 'g', 17)
                   .arg(r.Amount, 0, 'g', 17);
    xml += QStringLiteral("</rs:data></xml>");
    return xml;
}

// A dictionary answer: fields "code" and "text".
inline QString DictionaryXml(const QList<std::pair<QString, QString>>& entries) {
    QString xml =
        QStringLiteral("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                       "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                       "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                       "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
                       "<s:AttributeType name='code' rs:number='1'><s:datatype dt:type='string'/>"
                       "</s:AttributeType><s:AttributeType name='text' rs:number='2'>"
                       "<s:datatype dt:type='string'/></s:AttributeType>"
                       "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema><rs:data>");
    for (const auto& [code, text] : entries)
        xml += QStringLiteral("<z:row code='%1' text='%2'/>").arg(code, text);
    xml += QStringLiteral("</rs:data></xml>");
    return xml;
}

class TLedgerTestService {
public:
    // The ledger's answer.
    QList<TLedgerTestRow> Rows;
    // Set: the ledger query is answered -1 with this text.
    bool Fail = false;
    QString FailText;
    // Set: the ledger query is answered 0 with a document that is no rowset.
    bool Malformed = false;
    // The dictionary "用户账套".
    QList<std::pair<QString, QString>> Books = {
        {QStringLiteral("1"), QStringLiteral("信托一号")},
        {QStringLiteral("3"), QStringLiteral("A")},
        {QStringLiteral("5"), QStringLiteral("信托五号")},
    };

    int QueryCount = 0;
    QStringList Params;
    // Answers only the rows of the kind the parameter names (<l_tzlb> 1 or
    // 2), as the server does; otherwise every row.
    bool ByKind = false;

    TBusinessService AsService() {
        return
            [this](const QString& method, const QString& param, QString& result, QString& error) {
                return Call(method, param, result, error);
            };
    }

private:
    int Call(const QString& method, const QString& param, QString& result, QString& error) {
        if (method == QLatin1String("lwFxjjthbtz_query")) {
            ++QueryCount;
            Params << param;
            if (Fail) {
                error = FailText;
                return -1;
            }
            QList<TLedgerTestRow> rows = Rows;
            for (const int kind : {1, 2})
                if (ByKind && param.contains(QStringLiteral("<l_tzlb>%1</l_tzlb>").arg(kind)))
                    rows.removeIf([kind](const TLedgerTestRow& r) { return r.Kind != kind; });
            result = Malformed ? QStringLiteral("<xml><rs:data>") : LedgerRowsXml(rows);
            return 0;
        }
        if (method == QLatin1String("lwCommon_GetDictionary")) {
            if (!param.contains(QStringLiteral("<dictname>用户账套</dictname>"))) {
                error = QStringLiteral("unknown dictionary");
                return -1;
            }
            result = DictionaryXml(Books);
            return 0;
        }
        if (method == QLatin1String("lwCommon_GetDatabaseDate")) {
            result = QStringLiteral(
                "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
                "<s:AttributeType name='now' rs:number='1'><s:datatype dt:type='dateTime'/>"
                "</s:AttributeType><s:extends type='rs:rowbase'/></s:ElementType></s:Schema>"
                "<rs:data><z:row now='2024-06-30T10:00:00'/></rs:data></xml>");
            return 0;
        }
        error = QStringLiteral("unknown method ") + method;
        return -3;
    }
};
