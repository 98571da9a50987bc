#pragma once
// TReserveSeries: the cumulative net reserve over time, by account set, for
// the ledger's chart: the accruals (kind 1) less the write-backs (kind 2),
// summed by the month of d_rq and accumulated month by month, at every month
// in which any row falls.
//
// Lines: the account sets with the largest |net| over the rows (at most
// OwnLines; ties: the lower number first), each as its own line, in that
// order; the rest together as one line ("其他", only when there is a rest);
// and all of them ("合计"). A row with a Null amount, kind or date adds
// nothing; the account sets are those with such rows as well.
//
// Build is one pass over the rows with memory for the (account set, month)
// pairs that occur, then work in the number of months times the lines.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/RowStore.h"

class TBaseListFrame;

class TReserveSeries {
public:
    static constexpr int OwnLines = 10;

    enum class TLineKind { Book, Others, Total };
    struct TLine {
        TLineKind Kind = TLineKind::Book;
        bool HasBook = false;
        std::int64_t Book = 0;
        // The cumulative net at the end of each of Months().
        std::vector<double> Values;
    };

    // Months as year * 12 + month - 1.
    static int MonthOf(double date);
    // The last day of such a month, as a TDateTime.
    static double MonthEnd(int month);

    void Build(const std::shared_ptr<const RowStore>& rows, TRowView view,
               const std::function<bool(std::uint32_t row)>& keep = {});
    void BuildFromFrame(TBaseListFrame& frame);
    void Clear();

    bool IsEmpty() const { return FMonths.empty(); }
    const std::vector<int>& Months() const { return FMonths; }
    const std::vector<TLine>& Lines() const { return FLines; }

private:
    std::vector<int> FMonths;
    std::vector<TLine> FLines;
};
