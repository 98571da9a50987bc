/*
 * Shows another list frame's rows totalled by account set and keeps that summary in step with the
 * frame. Rebuild is the OnRefresh handler, so SetSource, the refresh command and the timer started
 * by CheckSource reach it through RefreshData. It records a fingerprint of the source, totals the
 * rows into FSummary, binds them to ADODataSet1 and then writes the footer texts. CheckSource
 * compares the source's present fingerprint with the recorded one to decide whether another pass
 * is due.
 */
#include "ledger/ReserveSummaryFrm.h"

#include <QTimer>

#include "data/ADODB.h"
#include "data/DB.h"
#include "data/DisplayFormat.h"
#include "data/Recordset.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFooter.h"
#include "vcl/Application.h"
#include "vcl/Menus.h"

namespace {

struct TSummaryColumn {
    const char* Field;
    const char* Layout;
};

const TSummaryColumn SummaryColumns[] = {
    {"l_ztbh", "width=160;title=账套;align=left"},
    {"l_hs", "width=70;title=行数;align=right"},
    {"en_jt", "width=130;title=计提合计;align=right"},
    {"en_hb", "width=130;title=回补合计;align=right"},
    {"en_je", "width=130;title=净额;align=right"},
    {"d_first", "width=80;title=首次日期;align=left"},
    {"d_last", "width=80;title=末次日期;align=left"},
};

const char* const AmountFields[] = {"en_jt", "en_hb", "en_je"};

} // namespace

TReserveSummaryFrm::TReserveSummaryFrm(TComponent* AOwner) : TBaseListFrame(AOwner) {
    SetName(QStringLiteral("ReserveSummaryFrm"));
    ADODataSet1 = new TADODataSet(this);
    ADODataSet1->SetName(QStringLiteral("ADODataSet1"));
    ADODataSet1->SetEnableBCD(false);
    for (TMenuItem* hidden : {NacAdd, NacEdit, NacDel, NacUndo, NacVerify, NacUnVerify})
        hidden->SetVisible(false);
    // The summary has one row per account set, so this field alone identifies a row and lets
    // RefreshData find the current one again after a rebuild.
    SetLookField(QStringLiteral("L_ZTBH"));
    OnRefresh = TRefreshEvent(this, &TReserveSummaryFrm::Rebuild);

    // The columns are created here. SetSource and ShowTotals look them up without creating them
    // and use the result unchecked, so the fields they name must stay in this table.
    for (const TSummaryColumn& decl : SummaryColumns)
        ApplyColumnSpec(ColumnByField(QString::fromLatin1(decl.Field), true),
                        QString::fromUtf8(decl.Layout));
    DBGridEh1->SetFrozenCols(1);
    DBGridEh1->SetFooterRowCount(1);
    for (int i = 0; i < DBGridEh1->Columns()->Count(); ++i)
        DBGridEh1->Columns()->Items(i)->Footers()->Items(0)->SetValueType(fvtStaticText);
    SetSortEnabled(true);
}

void TReserveSummaryFrm::SetSource(TBaseListFrame* source) {
    FSource = source;
    TColumnEh* books = ColumnByField(QStringLiteral("l_ztbh"), false);
    TColumnEh* named = source ? source->ColumnByField(QStringLiteral("l_ztbh"), false) : nullptr;
    if (named) {
        books->KeyList()->Assign(*named->KeyList());
        books->PickList()->Assign(*named->PickList());
    }
    RefreshData(Null());
}

TReserveSummaryFrm::TFingerprint TReserveSummaryFrm::SourceFingerprint() const {
    TFingerprint f;
    TBaseListFrame* source = FSource.data();
    if (!source)
        return f;
    auto* data = dynamic_cast<TADODataSet*>(source->dsData ? source->dsData->DataSet() : nullptr);
    if (!data || !data->Active() || !data->Recordset())
        return f;
    f.Active = true;
    f.Shown = data->Recordset();
    f.Rows = &data->Recordset()->Rows();
    f.ViewVersion = data->Recordset()->ViewVersion();
    if (TRowSelection* selection = source->RowSelection()) {
        f.Selecting = selection->Count() > 0;
        f.SelectionRevision = selection->List().Revision();
    }
    return f;
}

bool TReserveSummaryFrm::Same(const TFingerprint& a, const TFingerprint& b) {
    if (a.Active != b.Active)
        return false;
    if (!a.Active)
        return true;
    // The recordsets are held weakly: one that has been freed locks to null and counts as changed,
    // so a new recordset at the same address cannot pass for it.
    const auto shownA = a.Shown.lock();
    const auto shownB = b.Shown.lock();
    // The selection's revision counts only while rows are selected; with none selected the whole
    // view is summed, whatever was selected in between.
    return shownA && shownA == shownB && a.Rows == b.Rows && a.ViewVersion == b.ViewVersion &&
           a.Selecting == b.Selecting &&
           (!a.Selecting || a.SelectionRevision == b.SelectionRevision);
}

bool TReserveSummaryFrm::CheckSource() {
    if (FPending || (ComponentState() & csDestroying))
        return false;
    if (Same(SourceFingerprint(), FBuiltFrom))
        return false;
    FPending = true;
    QTimer::singleShot(0, this, [this] {
        RunGuarded([this] {
            // Cleared before the refresh, so that a refresh that throws does not block later calls
            // of CheckSource.
            FPending = false;
            if (!(ComponentState() & csDestroying))
                RefreshData(Null());
        });
    });
    return true;
}

void TReserveSummaryFrm::Rebuild(TDataSet*& ADataSet) {
    // Recorded before the totalling: if that throws, CheckSource sees an unchanged source and does
    // not schedule the same failing pass again.
    FBuiltFrom = SourceFingerprint();
    if (TBaseListFrame* source = FSource.data())
        FSummary.BuildFromFrame(*source);
    else
        FSummary.Clear();
    ADODataSet1->SetRecordset(FSummary.ToRecordset());
    for (const char* name : AmountFields)
        if (auto* amount =
                dynamic_cast<TNumericField*>(ADODataSet1->FieldByName(QString::fromLatin1(name))))
            amount->SetDisplayFormat(TReserveSummary::AmountFormat());
    ShowTotals();
    ADataSet = ADODataSet1;
    if (OnRebuilt)
        OnRebuilt(this);
}

void TReserveSummaryFrm::ShowTotals() {
    const TReserveSummaryEntry& total = FSummary.Total();
    const TFloatFormat amount(TReserveSummary::AmountFormat());
    auto put = [this](const char* field, const QString& text) {
        ColumnByField(QString::fromLatin1(field), false)->Footers()->Items(0)->SetValue(text);
    };
    put("l_ztbh", QStringLiteral("合计 %1 个账套").arg(FSummary.Entries().size()));
    put("l_hs", QString::number(total.Rows));
    put("en_jt", amount.Format(TReserveSummary::Shown(total.Accrued)));
    put("en_hb", amount.Format(TReserveSummary::Shown(total.WrittenBack)));
    // The net is subtracted on the exact integers and rounded once, not taken from the two rounded
    // sums above.
    put("en_je", amount.Format(TReserveSummary::Shown(total.Net())));
}
