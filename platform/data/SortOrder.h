#pragma once
// TSortOrder: the Sort text of an ADO recordset ("FIELD ASC, FIELD2 DESC")
// parsed against a row store, and the stable row permutation it gives.
//
// Field names are matched without regard to case and may be written in
// brackets; ASC (the default) and DESC are case-insensitive. A field the
// store does not hold raises EDatabaseError naming it. Nulls sort before all
// values ascending and after them descending; texts compare without regard
// to case (by UTF-16 code units otherwise); equal keys keep the rows' stored
// order (the sort is stable and always starts from the stored order).
//
// Plain C++ (no Qt class beyond QString). Sorting never touches the rows: each key column is turned
// into 64-bit order-preserving codes (doubles by their bit pattern, texts by their rank), packed
// per row with the row number, and sorted with std::stable_sort; the result is the permutation.

#include <QString>
#include <cstdint>
#include <vector>

class RowStore;

struct TSortKey {
    int Column = -1;
    bool Descending = false;
    friend bool operator==(const TSortKey&, const TSortKey&) = default;
};

class TSortOrder {
public:
    TSortOrder() = default;
    // Parses `text`; an empty or blank text is no order.
    TSortOrder(const QString& text, const RowStore& store);

    bool IsEmpty() const { return FKeys.empty(); }
    const std::vector<TSortKey>& Keys() const { return FKeys; }
    // The stored rows 0..n-1 in this order.
    std::vector<std::uint32_t> Permutation(const RowStore& store) const;

    friend bool operator==(const TSortOrder& a, const TSortOrder& b) { return a.FKeys == b.FKeys; }

private:
    std::vector<TSortKey> FKeys;
};
