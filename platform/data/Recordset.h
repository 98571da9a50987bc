#pragma once
// Recordset: the ADO recordset (client cursor) over a shared RowStore, with
// its Fields collection and Field objects. A plain C++ object, shared like a
// COM object through RecordsetPtr (std::shared_ptr).
//
// The rows are immutable and shared by every clone; a recordset holds only
// its cursor view: the Sort permutation, the Filter selection and the
// current position. Neither Sort nor Filter copies rows: each builds an
// index permutation; setting the same sort text again does nothing.
//
// ADO behaviours reproduced:
// - AbsolutePosition is 1-based; it reads adPosBOF (-2) before the first
//   record, adPosEOF (-3) after the last and adPosUnknown (-1) when the
//   view is empty. Setting it to a number past the last record moves to
//   EOF (so a walk from there ends at once); 0 or another negative number
//   raises EDatabaseError.
// - MoveNext at EOF, MovePrevious at BOF, and reading a field value,
//   Bookmark or AbsolutePosition-dependent data without a current record
//   raise EDatabaseError with ADO's message.
// - Setting Filter moves to the first record of the new view. Setting Sort
//   keeps the current record (or moves to the first when there was none).
//   A malformed Filter or Sort text raises EDatabaseError and leaves the
//   view as it was. The Filter text empty means no filter.
// - Clone(lock) answers a recordset over the same rows with its own cursor
//   on the first record, no filter and no sort; its lock type is `lock`
//   (adLockUnspecified: the original's).
// - Bookmark is a row identity (a Double) independent of sort and filter;
//   it is valid in every clone while the row is in that clone's view.
// - Fields hold every column, hidden ones included, by index and by name
//   without regard to case; Fields::Item of an unknown name raises
//   EDatabaseError.
//
// EOF is a C macro, so the end test is named adoEOF() (as in the headers
// that C++ ADO users generate); BOF() is BOF().

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "ADOInt.h"
#include "FilterCriteria.h"
#include "RowStore.h"
#include "SortOrder.h"
#include "rtl/Assert.h"
#include "rtl/Variants.h"

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

class Field {
public:
    Field(Recordset* owner, int column) : FOwner(owner), FColumn(column) {}

    int Index() const { return FColumn; }
    QString Name() const;
    DataTypeEnum Type() const;
    int DefinedSize() const;
    int Precision() const;
    int NumericScale() const;
    FieldAttributeEnum Attributes() const;
    bool Hidden() const;
    const TColumnInfo& Info() const;
    // The value in the current record (EDatabaseError without one).
    Variant Value() const;
    Variant OriginalValue() const { return Value(); }
    bool IsNull() const;

private:
    Recordset* FOwner;
    int FColumn;
};

class Fields {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // By index (EDatabaseError outside 0..Count-1) or by name without regard
    // to case (EDatabaseError when missing).
    Field& Item(int index);
    Field& Item(const QString& name);
    const Field& Item(int index) const;
    const Field& Item(const QString& name) const;
    Field& operator[](int index) { return Item(index); }
    Field& operator[](const QString& name) { return Item(name); }
    // nullptr when missing.
    Field* Find(const QString& name);

private:
    friend class Recordset;
    std::vector<Field> FItems;
    const RowStore* FStore = nullptr;
};

class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    // A view over `rows` in their stored order, on the first record.
    explicit Recordset(std::shared_ptr<const RowStore> rows,
                       LockTypeEnum lock = adLockBatchOptimistic);
    static RecordsetPtr Create(std::shared_ptr<const RowStore> rows,
                               LockTypeEnum lock = adLockBatchOptimistic);
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    ObjectStateEnum State() const { return adStateOpen; }
    LockTypeEnum LockType() const { return FLockType; }
    RecordsetPtr Clone(LockTypeEnum lock = adLockUnspecified) const;

    // Cursor.
    int RecordCount() const { return static_cast<int>(ViewSize()); }
    int AbsolutePosition() const;
    void SetAbsolutePosition(int position);
    bool BOF() const { return FPos < 0 || ViewSize() == 0; }
    bool adoEOF() const { return FPos >= static_cast<std::int64_t>(ViewSize()); }
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Moves by `records` from the current record; past either end it stops
    // at BOF or EOF.
    void Move(int records);

    QString Filter() const { return FFilterText; }
    void SetFilter(const QString& criteria);
    QString Sort() const { return FSortText; }
    void SetSort(const QString& sort);

    Variant Bookmark() const;
    void SetBookmark(const Variant& bookmark);

    ::Fields& Fields() { return FFields; }
    const ::Fields& Fields() const { return FFields; }
    // The value of a field of the current record by name (ADO's Collect).
    Variant Collect(const QString& name) const;

    // The rows behind the view, shared by every clone.
    const RowStore& Rows() const { return *FRows; }
    std::shared_ptr<const RowStore> SharedRows() const { return FRows; }

    // The platform's own access for data sets and scans (no ADO names):
    // the stored row of view position `position` (1-based), of the current
    // record (-1 without one), and the 1-based view position of a stored
    // row (0 when it is not in the view).
    std::uint32_t RowAt(int position) const {
        LW_ASSERT(position >= 1 && static_cast<std::size_t>(position) <= ViewSize());
        const auto i = static_cast<std::size_t>(position - 1);
        return FIdentity ? static_cast<std::uint32_t>(i) : FViewRows[i];
    }
    std::int64_t CurrentRow() const;
    int PositionOfRow(std::uint32_t row) const;
    // The view in its order.
    TRowView View() const { return {FIdentity ? nullptr : FViewRows, ViewSize()}; }
    // A counter that changes whenever the view (filter or sort) changes.
    std::uint64_t ViewVersion() const { return FViewVersion; }

private:
    friend class Field;
    std::size_t ViewSize() const { return FIdentity ? FRows->RowCount() : FViewCount; }
    void RebuildView();
    void RequireCurrent() const;

    std::shared_ptr<const RowStore> FRows;
    LockTypeEnum FLockType;
    ::Fields FFields;
    QString FFilterText;
    std::unique_ptr<TFilterCriteria> FCriteria;
    QString FSortText;
    TSortOrder FSortOrder;
    std::vector<std::uint32_t> FSorted; // the sort permutation, empty without sort
    bool FIdentity = true;
    std::vector<std::uint32_t> FView; // the filtered view
    // The rows of a view that is not the identity, set by RebuildView: the
    // filtered view's, or the sort permutation itself when no filter selects
    // from it (no copy of it).
    const std::uint32_t* FViewRows = nullptr;
    std::size_t FViewCount = 0;
    std::int64_t FPos = 0;                       // 0-based view index; -1 BOF; ViewSize() EOF
    mutable std::vector<std::uint32_t> FInverse; // row -> view index + 1, built on demand
    mutable bool FInverseValid = false;
    std::uint64_t FViewVersion = 0;
};
