// The list frame the list benchmarks measure: a ledger list (key L_ZTBH,
// D_RQ, L_TZLB) over a shared RowStore, with the ledger's columns: the
// account set shown by name through its key and pick lists (the account-set
// dictionary, as the ledger fills it), the date, the kind through its pick
// list ("计提", "回补"), the amount with the display format "#,##0.00" and,
// when the rows have it, the note. Each refresh hands the handler's time to
// HandlerTime, so that a benchmark can take it out. With Answer set the
// handler reads its rows from that ADO XML text, as the ledger reads the
// service's answer, instead of sharing the RowStore.
#pragma once

#include <QString>
#include <memory>

#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/AdoXml.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "listframe/Base_ListFrame.h"

namespace lwbench {

// The name the dictionary gives account set `n`.
inline QString AccountSetName(int n) {
    return QStringLiteral("账套%1").arg(n);
}

class TBenchList : public TBaseListFrame {
public:
    // `accountSets` names in the account set's lists (1 .. accountSets).
    TBenchList(std::shared_ptr<const RowStore> rows, int accountSets)
        : TBaseListFrame(nullptr), FRows(std::move(rows)) {
        ADODataSet1 = new TADODataSet(this);
        ADODataSet1->SetEnableBCD(false);
        SetLookField(QStringLiteral("L_ZTBH,D_RQ,L_TZLB"));
        OnRefresh = TRefreshEvent(this, &TBenchList::QueryRows);
        const char* columns[][2] = {{"L_ZTBH", "width=120;title=账套"},
                                    {"D_RQ", "width=80;title=日期"},
                                    {"L_TZLB", "width=60;title=类型"},
                                    {"EN_JE", "width=90;title=金额;align=right"},
                                    {"VC_BZ", "width=100;title=备注"}};
        for (const auto& c : columns)
            if (FRows->IndexOf(QString::fromLatin1(c[0])) >= 0)
                ApplyColumnSpec(ColumnByField(QLatin1String(c[0]), true), QString::fromUtf8(c[1]));
        TColumnEh* books = ColumnByField(QStringLiteral("L_ZTBH"), false);
        books->KeyList()->BeginUpdate();
        books->PickList()->BeginUpdate();
        for (int n = 1; n <= accountSets; ++n) {
            books->KeyList()->Add(QString::number(n));
            books->PickList()->Add(AccountSetName(n));
        }
        books->KeyList()->EndUpdate();
        books->PickList()->EndUpdate();
        TColumnEh* kind = ColumnByField(QStringLiteral("L_TZLB"), false);
        kind->KeyList()->SetCommaText(QStringLiteral("1,2"));
        kind->PickList()->SetCommaText(QStringLiteral("计提,回补"));
    }

    void QueryRows(TDataSet*& ADataSet) {
        const auto start = Clock::now();
        ADODataSet1->SetRecordset(Answer.isEmpty() ? Recordset::Create(FRows)
                                                   : AdoXml::Read(Answer));
        if (auto* amount =
                dynamic_cast<TNumericField*>(ADODataSet1->FieldByName(QStringLiteral("EN_JE"))))
            amount->SetDisplayFormat(QStringLiteral("#,##0.00"));
        ADataSet = ADODataSet1;
        HandlerTime += Clock::now() - start;
    }

    TADODataSet* ADODataSet1;
    Clock::duration HandlerTime{};
    QString Answer;

private:
    std::shared_ptr<const RowStore> FRows;
};

} // namespace lwbench
