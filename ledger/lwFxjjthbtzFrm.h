#pragma once
// TlwFxjjthbtzFrm: the risk-reserve accrual and write-back ledger, the one
// concrete list of the module. A TBaseListFrame with the ledger's eight
// columns and its key fields "L_ZTBH,D_RQ,L_TZLB" (a row key is the array
// account set, date, kind). Its rows come from the host's business method
// "lwFxjjthbtz_query": the frame asks its owner for the parameter document
// through the builder its factory received (no document: no query, and an
// open ADODataSet1 is emptied, keeping its columns), turns
// the XML answer into a recordset and shows it through ADODataSet1, a data
// set of its own without connection or command.
//
// - The account-set column shows each number as "number_name" from the
//   dictionary "用户账套"; the kind column 1 as "计提", 2 as "回补".
// - The five amounts arrive as floating-point fields (EnableBCD off) and are
//   shown with thousands separators and 2 up to 10, 4 or 8 decimals.
// - The first three columns stay in view while the grid scrolls sideways.
// - Three footer rows total the rows shown (or the selected ones): the number
//   of rows under the account set, and under the amount the accruals
//   ("计提合计"), the write-backs ("回补合计") and the net ("净额", accruals
//   less write-backs), in the amount's display format.
// - "按账套汇总…" (acSummary, Ctrl+G; its pop-up menu item NacSummary follows
//   复制表格) opens the rows' summary by account set; the window that hosts
//   the frame gives it its OnExecute (until then it does nothing).
// - The list is read-only: add, edit and delete answer false (no change, no
//   refresh), and their pop-up menu items are hidden.
// - A negative answer of the business method shows its error text in one
//   message box ("获取风险金计提回补台账", error icon) and keeps the rows on
//   screen; a malformed answer raises to the refresh cycle.

#include <QString>

#include "listframe/Base_ListFrame.h"
#include "rtl/Method.h"
#include "rtl/Variants.h"

class TADODataSet;
class TComponent;
class TDataSet;
class TMenuItem;

// The query-parameter builder a frame gets from its owner: AParam comes in
// empty; true means it now holds the parameter document, false that no query
// is to be made.
using TBuildParamEvent = TMethod<bool(QString& AParam)>;

// A navigation node's frame factory: creates a frame owned and parented by
// AOwner that takes its query parameters from AOnBuildParam.
using TCreateFrameFunc = TBaseListFrame* (*)(TComponent* AOwner, int AValue,
                                             TBuildParamEvent AOnBuildParam);

class TlwFxjjthbtzFrm : public TBaseListFrame {
    Q_OBJECT
public:
    explicit TlwFxjjthbtzFrm(TComponent* AOwner);

    TADODataSet* ADODataSet1;
    TAction* acSummary;
    TMenuItem* NacSummary;

    // OnRefresh: queries the ledger and hands ADODataSet1 back. When the
    // builder answers false nothing is queried: an open ADODataSet1 is
    // emptied (same columns, no rows) and handed back; before the first
    // query ADataSet is left as it came.
    void QueryLedger(TDataSet*& ADataSet);
    bool DoAddNode(Variant& NodeID);
    bool DoEditNode(const Variant& NodeID);
    bool DoDelNode(const Variant& NodeID);

    // The ledger's footer rows on `frame`'s grid: the row count under the
    // account set; the accruals, the write-backs and the net (accruals less
    // write-backs, both stored positive) under the amount, named in the kind
    // column. Any list of the ledger's columns can take them.
    static void DeclareTotals(TBaseListFrame& frame);

private:
    friend TBaseListFrame* CreateFxjjthbtzFrm(TComponent*, int, TBuildParamEvent);

    TBuildParamEvent FOnBuildParam;
};

// The ledger's factory (a TCreateFrameFunc): an unnamed frame, so that any
// number of them share one owner, parented on AOwner (a windowed control)
// and filling its client area. AValue is not used.
TBaseListFrame* CreateFxjjthbtzFrm(TComponent* AOwner, int AValue, TBuildParamEvent AOnBuildParam);
