#include "lwFxjjthbtzFrm.h"

#include <QWidget>

#include "common/lwPubUtils.h"
#include "data/ADODB.h"
#include "data/DB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFooter.h"
#include "lwfalib/lwBusiness.h"
#include "lwfalib/lwXmlToRecordSet.h"
#include "lwlib/lwMsgBox.h"
#include "vcl/ActnList.h"
#include "vcl/Component.h"
#include "vcl/Menus.h"

namespace {

const QString QueryMethod = QStringLiteral("lwFxjjthbtz_query");
const QString QueryCaption = QStringLiteral("获取风险金计提回补台账");

struct TColumnDecl {
    const char* Field;
    const char* Layout;
};

// The ledger's columns, in the grid's order.
const TColumnDecl LedgerColumns[] = {
    {"l_ztbh", "width=120;title=账套;align=left"},
    {"d_rq", "width=80;title=日期;align=left"},
    {"l_tzlb", "width=80;title=类型;align=center"},
    {"en_jtqdwjz", "width=100;title=计提前单位净值;align=right"},
    {"en_jtjz", "width=100;title=计提基准;align=right"},
    {"en_zcfe", "width=100;title=信托份额;align=right"},
    {"en_jtbl", "width=80;title=计提比例(%);align=right"},
    {"en_je", "width=80;title=金额;align=right"},
};

struct TFormatDecl {
    const char* Field;
    const char* Mask;
};

// The amounts' display formats: thousands separators, at least two decimals.
const TFormatDecl AmountFormats[] = {
    {"en_jtqdwjz", ",##0.00########"}, {"en_jtjz", ",##0.00##"},   {"en_zcfe", ",##0.00######"},
    {"en_jtbl", ",##0.00########"},    {"en_je", ",##0.00######"},
};

// The amounts of `data` get their display formats.
void ApplyAmountFormats(TADODataSet* data) {
    for (const TFormatDecl& decl : AmountFormats) {
        TField* field = data->FieldByName(QString::fromLatin1(decl.Field));
        if (auto* numeric = dynamic_cast<TNumericField*>(field))
            numeric->SetDisplayFormat(QString::fromLatin1(decl.Mask));
    }
}

// A recordset with the columns of `rows` and no rows.
RecordsetPtr EmptyLike(const Recordset& rows) {
    auto store = std::make_shared<RowStore>();
    const RowStore& from = rows.Rows();
    for (int column = 0; column < from.ColumnCount(); ++column)
        store->AddColumn(from.Info(column));
    store->CommitRows();
    return Recordset::Create(std::move(store));
}

} // namespace

TlwFxjjthbtzFrm::TlwFxjjthbtzFrm(TComponent* AOwner) : TBaseListFrame(AOwner) {
    SetName(QStringLiteral("lwFxjjthbtzFrm"));
    ADODataSet1 = new TADODataSet(this);
    ADODataSet1->SetName(QStringLiteral("ADODataSet1"));
    // The read-only list keeps no add, edit or delete items in its menu.
    NacAdd->SetVisible(false);
    NacEdit->SetVisible(false);
    NacDel->SetVisible(false);

    // The summary by account set, after 复制表格 in the menu; Ctrl+G goes
    // through the frame's action list as its other shortcuts do.
    acSummary = new TAction(this);
    acSummary->SetName(QStringLiteral("acSummary"));
    acSummary->SetActionList(ActionList1);
    acSummary->SetCaption(QStringLiteral("按账套汇总…"));
    acSummary->SetShortCut(ShortCut('G', scCtrl));
    NacSummary = new TMenuItem(this);
    NacSummary->SetName(QStringLiteral("NacSummary"));
    NacSummary->SetAction(acSummary);
    PopupMenu1->Items()->Insert(PopupMenu1->Items()->IndexOf(NacCopyTable) + 1, NacSummary);

    ADODataSet1->SetEnableBCD(false);
    SetLookField(QStringLiteral("L_ZTBH,D_RQ,L_TZLB"));

    OnRefresh = TRefreshEvent(this, &TlwFxjjthbtzFrm::QueryLedger);
    OnAddNode = TAddNodeEvent(this, &TlwFxjjthbtzFrm::DoAddNode);
    OnEditNode = TEditNodeEvent(this, &TlwFxjjthbtzFrm::DoEditNode);
    OnDelNode = TEditNodeEvent(this, &TlwFxjjthbtzFrm::DoDelNode);

    for (const TColumnDecl& decl : LedgerColumns) {
        const QString field = QString::fromLatin1(decl.Field);
        TColumnEh* column = ColumnByField(field, true);
        ApplyColumnSpec(column, QString::fromUtf8(decl.Layout));
        if (field == QLatin1String("l_ztbh")) {
            FillDictionary(QStringLiteral("用户账套"), column->KeyList(), column->PickList(), true);
        } else if (field == QLatin1String("l_tzlb")) {
            column->KeyList()->SetCommaText(QStringLiteral("1,2"));
            column->PickList()->SetCommaText(QStringLiteral("计提,回补"));
        }
    }

    DBGridEh1->SetFrozenCols(3);
    DeclareTotals(*this);
}

void TlwFxjjthbtzFrm::DeclareTotals(TBaseListFrame& frame) {
    frame.DBGridEh1->SetFooterRowCount(3);
    TColumnFooterEh* count =
        frame.ColumnByField(QStringLiteral("l_ztbh"), false)->Footers()->Items(0);
    count->SetValueType(fvtCount);
    count->SetDisplayFormat(QStringLiteral("'共 ',0' 行'"));

    const QString labels[] = {QStringLiteral("计提合计"), QStringLiteral("回补合计"),
                              QStringLiteral("净额")};
    const std::vector<std::pair<std::int64_t, int>> signs[] = {
        {{1, 1}}, {{2, 1}}, {{1, 1}, {2, -1}}};
    TColumnEh* kind = frame.ColumnByField(QStringLiteral("l_tzlb"), false);
    TColumnEh* amount = frame.ColumnByField(QStringLiteral("en_je"), false);
    for (int row = 0; row < 3; ++row) {
        TColumnFooterEh* label = kind->Footers()->Items(row);
        label->SetValueType(fvtStaticText);
        label->SetValue(labels[row]);
        TColumnFooterEh* total = amount->Footers()->Items(row);
        total->SetValueType(fvtSum);
        total->SetSumSigns(QStringLiteral("l_tzlb"), signs[row]);
    }
}

void TlwFxjjthbtzFrm::QueryLedger(TDataSet*& ADataSet) {
    QString param;
    if (!FOnBuildParam || !FOnBuildParam(param)) {
        // No account set chosen: no query, and no rows of an account set
        // that is no longer chosen stay on screen (or go to print and
        // export). The open data set keeps its columns, so the titles stay.
        if (ADODataSet1->Active() && ADODataSet1->Recordset()) {
            ADODataSet1->SetRecordset(EmptyLike(*ADODataSet1->Recordset()));
            ApplyAmountFormats(ADODataSet1);
            ADataSet = ADODataSet1;
        }
        return;
    }

    Variant result;
    QString error;
    if (BussinessMethod(QueryMethod, param, result, error) < 0) {
        // The rows on screen stay as they were.
        lwMsgBox(error, QueryCaption, 16);
    } else {
        // The answer is given up as it is read: it and the rows read from it
        // are never held whole at once, and it is gone before they are bound.
        RecordsetPtr rows;
        XmlToRecordSet(std::move(result), rows);
        ADODataSet1->SetRecordset(std::move(rows));
        ApplyAmountFormats(ADODataSet1);
    }
    ADataSet = ADODataSet1;
}

bool TlwFxjjthbtzFrm::DoAddNode(Variant&) {
    return false;
}

bool TlwFxjjthbtzFrm::DoEditNode(const Variant&) {
    return false;
}

bool TlwFxjjthbtzFrm::DoDelNode(const Variant&) {
    return false;
}

TBaseListFrame* CreateFxjjthbtzFrm(TComponent* AOwner, int, TBuildParamEvent AOnBuildParam) {
    auto* frame = Create<TlwFxjjthbtzFrm>(AOwner);
    frame->SetName(QString());
    frame->FOnBuildParam = std::move(AOnBuildParam);
    if (AOwner)
        if (auto* parent = qobject_cast<QWidget*>(AOwner->AsQObject()))
            frame->SetParent(parent);
    frame->SetAlign(alClient);
    return frame;
}
