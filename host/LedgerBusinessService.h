#pragma once
// TLedgerBusinessService: the host's business service, the answer to every
// BussinessMethod call of the module and of the common run-time library
// (registered with lwfaLib's registry, lwHostServices.h). It reads the
// parameter document with pugixml, checks every value, asks the database
// (TLedgerDatabase) and answers ADO persisted XML, written straight from the
// rows (AdoXml::WriteRows) and handed on as UTF-8 bytes.
//
// Methods:
// - "lwFxjjthbtz_query": the parameter document "<param>" with the elements
//   "ztbh" (account-set numbers joined by ","), "begindate" and "enddate"
//   ("yyyy-mm-dd") and "l_tzlb" ("0" every kind, "1" accruals, "2"
//   write-backs). Answers the ledger rows (l_ztbh, d_rq, l_tzlb and the five
//   amounts) sorted by account set, date and kind.
// - "lwCommon_GetDictionary", "lwCommon_GetDatabaseDate": the common run-time
//   library's two methods (lwfalib/lwCommonProtocol.h).
//
// Codes: 0 success; BadParameters when the document or a value is wrong (the
// text names the value and what is wrong with it; nothing is asked of the
// database); DatabaseFailed with the database's message; UnknownMethod.
// Strict checks: "ztbh" is a list of whole numbers (digits only, blanks
// around a number allowed, no empty part), each a valid account-set number;
// each date a real calendar day in exactly that form; "l_tzlb" exactly one
// of "0", "1", "2"; each of the four present once. Other elements are
// ignored. A begin date after the end date is not refused (no rows).

#include <QString>

#include "LedgerDatabase.h"
#include "lwfalib/lwHostServices.h"

inline constexpr const char* LedgerQueryMethod = "lwFxjjthbtz_query";

class TLedgerBusinessService {
public:
    static constexpr int Success = 0;
    static constexpr int BadParameters = -1;
    static constexpr int DatabaseFailed = -2;
    static constexpr int UnknownMethod = -3;

    explicit TLedgerBusinessService(TLedgerDatabase& database) : FDatabase(database) {}

    // The result as a UTF-8 string variant (Variant::FromUtf8).
    int Call(const QString& Method, const QString& ParamXml, Variant& Result, QString& ErrorText);
    // The result as a text.
    int Call(const QString& Method, const QString& ParamXml, QString& ResultXml,
             QString& ErrorText);
    // The service for the registry; it calls this object, which must outlive
    // the registration. AsVariantService answers UTF-8 bytes, AsService text.
    TBusinessVariantService AsVariantService();
    TBusinessService AsService();

private:
    int QueryLedger(const QString& paramXml, QByteArray& resultXml, QString& errorText);
    int GetDictionary(const QString& paramXml, QByteArray& resultXml, QString& errorText);
    int GetDatabaseDate(QByteArray& resultXml, QString& errorText);

    TLedgerDatabase& FDatabase;
};

// Reads and checks the ledger query's parameter document; false with the
// error text.
bool ParseLedgerQuery(const QString& paramXml, TLedgerQuery& query, QString& error);
