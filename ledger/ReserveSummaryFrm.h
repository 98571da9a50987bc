#pragma once
// TReserveSummaryFrm: the ledger's rows by account set (ReserveSummary.h) as
// a list of its own: a TBaseListFrame whose rows are the summary of the rows
// another ledger frame (the source) shows - in multiple selection with rows
// selected, of those rows - with the columns 账套, 行数, 计提合计, 回补合计,
// 净额, 首次日期 and 末次日期, sorted by account set and sortable by a title
// click, and one footer row of the column totals, worked out exactly
// (the amounts agree with the source's footer to its last shown digit).
//
// Following the source: CheckSource compares what the source shows (its
// recordset, that recordset's filter and order, the selection) with what the
// summary was made of; when it differs it schedules one rebuild with a
// zero-time single-shot timer, so any number of changes before control
// returns to the event loop cost one pass, and a rebuild never runs inside a
// paint. The window that shows the frame calls CheckSource from its idle
// step. OnRebuilt follows every rebuild. Every command of the list but refresh, find and 复制表格
// is hidden; refresh rebuilds it.

#include <QPointer>
#include <cstdint>
#include <memory>

#include "ledger/ReserveSummary.h"
#include "listframe/Base_ListFrame.h"

class TADODataSet;
class Recordset;
class RowStore;

class TReserveSummaryFrm : public TBaseListFrame {
    Q_OBJECT
public:
    explicit TReserveSummaryFrm(TComponent* AOwner);

    TADODataSet* ADODataSet1;

    // The frame whose rows are summed (not owned; a weak reference). Takes
    // the source's account-set names and rebuilds at once.
    void SetSource(TBaseListFrame* source);
    TBaseListFrame* Source() const { return FSource.data(); }

    // Schedules a rebuild when the source shows other rows than the summary
    // was made of; answers whether it did.
    bool CheckSource();
    // Whether a rebuild is scheduled.
    bool RebuildPending() const { return FPending; }

    // Raised after every rebuild (Sender: the frame).
    TNotifyEvent OnRebuilt;

    // The summary shown now.
    const TReserveSummary& Summary() const { return FSummary; }

private:
    struct TFingerprint {
        std::weak_ptr<Recordset> Shown;
        const RowStore* Rows = nullptr;
        std::uint64_t ViewVersion = 0;
        bool Selecting = false;
        quint64 SelectionRevision = 0;
        bool Active = false;
    };
    TFingerprint SourceFingerprint() const;
    static bool Same(const TFingerprint& a, const TFingerprint& b);
    // OnRefresh: rebuilds the summary from the source.
    void Rebuild(TDataSet*& ADataSet);
    void ShowTotals();

    QPointer<TBaseListFrame> FSource;
    TReserveSummary FSummary;
    TFingerprint FBuiltFrom;
    bool FPending = false;
};
