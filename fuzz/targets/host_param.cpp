// Fuzz target: the host's reading of the ledger query's parameter document
// (ParseLedgerQuery). The input is either the document itself, or four
// values separated by the byte 0x01 (account sets, begin date, end date,
// kind) that are put into "<param/>" with TXMLOperator, as the module builds
// the document. Properties checked:
// - reading never throws; a refusal comes with an error text;
// - an accepted query holds account sets, two valid dates and a kind 0-2;
// - values built by the editor are read as exactly those values.

#include <QDate>

#include "FuzzSupport.h"
#include "host/LedgerBusinessService.h"
#include "lwfalib/lwXMLOperator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input = fuzz::Utf8(data, size);
    const std::vector<QString> values = fuzz::Split(input, QChar(1), 4);

    QString document = input;
    if (values.size() == 4) {
        try {
            TXMLOperator op(QStringLiteral("<param/>"));
            op.SetElement(QString(),
                          {QStringLiteral("ztbh"), QStringLiteral("begindate"),
                           QStringLiteral("enddate"), QStringLiteral("l_tzlb")},
                          {values[0], values[1], values[2], values[3]}, QString(), 0);
            document = op.DOMDocument()->xml();
        } catch (const EXMLOperatorError&) {
            return 0;
        }
    }

    TLedgerQuery query;
    QString error;
    if (!ParseLedgerQuery(document, query, error)) {
        fuzz::Check(!error.isEmpty(), "a refused document has an error text", document);
        return 0;
    }
    fuzz::Check(!query.AccountSets.isEmpty() && query.From.isValid() && query.To.isValid() &&
                    query.Kind >= 0 && query.Kind <= 2,
                "an accepted query is complete", document);
    for (int set : query.AccountSets)
        fuzz::Check(set >= 0, "account-set numbers are whole numbers", document);

    if (values.size() == 4) {
        fuzz::Check(
            query.From == QDate::fromString(values[1].trimmed(), QStringLiteral("yyyy-MM-dd")) &&
                query.To == QDate::fromString(values[2].trimmed(), QStringLiteral("yyyy-MM-dd")) &&
                query.Kind == values[3].trimmed().toInt(),
            "the values built are the values read", document);
        QStringList sets;
        for (int set : query.AccountSets)
            sets << QString::number(set);
        QStringList given;
        for (const QString& part : values[0].split(u','))
            given << QString::number(part.trimmed().toInt());
        fuzz::Check(sets == given, "the account sets built are the sets read", document);
    }
    return 0;
}
