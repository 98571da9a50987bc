#pragma once
// TFilterCriteria: the criteria text of an ADO recordset's Filter, parsed once
// against a row store's columns and then evaluated row by row on the typed
// columns.
//
// The text is ADO's: comparisons "Field op value" with = <> < > <= >= and
// LIKE, joined by AND and OR (AND binds closer) and grouped by parentheses.
// Field names are matched without regard to case and may be written in
// brackets ([Field Name]). Values are quoted texts ('O''Brien'), numbers,
// dates between # signs (#2024-01-31#, #2024-01-31 12:30:00#, #1/31/2024#),
// TRUE/FALSE, or NULL (only "Field = NULL" and "Field <> NULL").
//
// As in ADO, texts compare without regard to case, and LIKE takes * or % as
// a wildcard for any run of characters (anywhere in the pattern). A value is
// read as the field's type (a quoted date for a date field, a quoted number
// for a number field); a comparison with a null cell is false. Keywords are
// case-insensitive.
//
// Plain C++ over the row store's typed columns (no Qt class beyond QString).
// Errors raise EDatabaseError: a malformed text names the (1-based)
// character position and what was expected there; an unknown field or a
// value that does not fit the field's type names them. Parentheses nest at
// most 100 deep and a text holds at most 2000 comparisons.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class RowStore;

class TFilterCriteria {
public:
    TFilterCriteria(const QString& text, const RowStore& store);
    ~TFilterCriteria();
    TFilterCriteria(const TFilterCriteria&) = delete;
    TFilterCriteria& operator=(const TFilterCriteria&) = delete;

    const QString& Text() const { return FText; }
    bool Matches(std::size_t row) const;
    // The rows of `order` that match, in that order; no `order` stands for
    // all rows 0..rowCount-1.
    std::vector<std::uint32_t> Select(const std::vector<std::uint32_t>* order,
                                      std::size_t rowCount) const;

    struct Node;

private:
    QString FText;
    const RowStore& FStore;
    std::unique_ptr<Node> FRoot;
};
