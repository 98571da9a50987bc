#pragma once
// TReserveSummary: the ledger's rows totalled by account set - the number of
// rows, the accruals (kind 1), the write-backs (kind 2), the net (accruals
// less write-backs) and the first and last date - one entry per account set
// that has rows, in ascending account-set order (a Null account set first).
//
// The amounts are summed as the selection's totals sum them
// (SelectionTotals.h): exact integers at the ledger amount's shown decimals
// plus guard digits, so that the entries add up, to the last shown digit, to
// what the ledger's footer shows for the same rows. A row with a Null amount
// or kind counts in the rows but in no sum; a Null date takes no part in the
// dates.
//
// Build is one pass over the rows it is given, with memory for the account
// sets only; ToRecordset turns the entries into a recordset (the columns in
// SummaryColumns), so that the list frame, its grid, the copy, the export
// and the print show it as they show the ledger.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/Recordset.h"
#include "data/RowStore.h"
#include "listframe/Int128.h"

class TBaseListFrame;

struct TReserveSummaryEntry {
    bool HasBook = false;
    std::int64_t Book = 0;
    std::int64_t Rows = 0;
    TInt128 Accrued;     // at TReserveSummary::Decimals decimals
    TInt128 WrittenBack; // likewise
    bool HasDates = false;
    double First = 0; // TDateTime
    double Last = 0;

    TInt128 Net() const { return Accrued - WrittenBack; }
};

class TReserveSummary {
public:
    // The decimals the ledger's amount shows, and the decimals kept.
    static constexpr int ShownDecimals = 8;
    static int KeptDecimals();
    // The ledger amount's display format, which the summary's amounts use.
    static QString AmountFormat();

    // Totals `rows` over the stored rows of `view`, keeping only those for
    // which `keep` (when set) answers true. The columns are found by the
    // ledger's names (l_ztbh, d_rq, l_tzlb, en_je); EDatabaseError when one
    // is missing or of a kind that cannot be summed.
    void Build(const std::shared_ptr<const RowStore>& rows, TRowView view,
               const std::function<bool(std::uint32_t row)>& keep = {});
    // The rows a list frame of the ledger shows: its data set's rows in
    // their order and under their filter, or with rows selected in multiple
    // selection, those rows. No rows without an open ADO data set.
    void BuildFromFrame(TBaseListFrame& frame);
    void Clear();

    const std::vector<TReserveSummaryEntry>& Entries() const { return FEntries; }
    // The sums of all entries.
    const TReserveSummaryEntry& Total() const { return FTotal; }

    // An exact sum rounded to the shown decimals, for display.
    static double Shown(const TInt128& scaled);

    // One row per entry: l_ztbh, l_hs, en_jt, en_hb, en_je, d_first, d_last.
    RecordsetPtr ToRecordset() const;

private:
    std::vector<TReserveSummaryEntry> FEntries;
    TReserveSummaryEntry FTotal;
};
