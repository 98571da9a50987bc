#pragma once
// RowKeys: reading a row's key. A row key is the key field's value, or a
// variant array 0..n-1 with one element per key field (see Base_ListFrame.h).
//
// - ReadRowKeyOf reads the key of the current record of a recordset (through
//   its field objects) or, without one, of a data set (through its fields).
// - TRowKeyReader reads keys of a recordset's records straight from its rows,
//   the key fields looked up once, for walks over many rows.
// - KeyRuleOf gives the key rule (RowKeyIndex.h) for a data set's key fields:
//   the scale of each numeric, currency or integer field.
// - RowKeysUnique tells whether no two stored rows of a recordset have keys
//   that are equal by the key rule (one pass, a table of the rows' hashes).
// - TKeyRows walks the row keys of a data set in its order, for the
//   selection's check after a refresh: over a read-only clone of an ADO
//   recordset (with its filter), or over any other data set itself, which is
//   put back on its record when the walk ends.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/ADODB.h"
#include "data/DB.h"
#include "listframe/RowKeyIndex.h"
#include "rtl/Classes.h"
#include "rtl/Variants.h"

// The key of the current record of `rows` when given, else of `data`; Null
// without either. A missing key field raises the source's own error.
void ReadRowKeyOf(const TStringList& keyFields, TDataSet* data, Recordset* rows, Variant& key);

class TRowKeyReader {
public:
    TRowKeyReader(const TStringList& keyFields, Recordset& rows);
    // A reader of stored rows alone (ReadStored, SameAsStored, SameCells):
    // the key fields' columns of `store`.
    TRowKeyReader(const RowStore& store, std::vector<int> columns);
    // The key of the current record (a reader made from a recordset).
    void Read(Variant& AKey) const;
    // The key of stored row `row` (the record's place in the rows).
    void ReadStored(std::uint32_t row, Variant& AKey) const;
    // Whether `key` is exactly what ReadStored gives for `row` (values and
    // kinds, texts with their case); false where unsure.
    bool SameAsStored(const Variant& key, std::uint32_t row) const;
    // Whether the key of stored row `row` is exactly the key `other` reads
    // for its row `otherRow` (the same kinds, values and texts with their
    // case, as ReadStored would give them); false where unsure.
    bool SameCells(std::uint32_t row, const TRowKeyReader& other, std::uint32_t otherRow) const;
    // Whether the key of stored row `row` is Null (a key of one field whose
    // cell is Null).
    bool IsNullKey(std::uint32_t row) const;

    const RowStore& Store() const { return *FStore; }
    const std::vector<int>& Columns() const { return FColumns; }

private:
    std::vector<const Field*> FFields;
    std::vector<int> FColumns;
    const RowStore* FStore;
};

// Whether no two stored rows of `rows` have equal keys by `rule`.
bool RowKeysUnique(const TStringList& keyFields, Recordset& rows, const TRowKeyRule& rule);

// The key rule of the key fields of `data` (no scales without an open ADO
// data set).
TRowKeyRule KeyRuleOf(TDataSet* data, const TStringList& keyFields);

class TKeyRows {
public:
    virtual ~TKeyRows() = default;
    // Moves to the next row (the first at the first call); false past the
    // last.
    virtual bool Next() = 0;
    // Starts the walk again: the next Next moves to the first row.
    virtual void Restart() = 0;
    // The key of the row Next moved to.
    virtual void Read(Variant& key) = 0;
    // Whether `key` is exactly the row's key (values and kinds, texts with
    // their case): false where unsure.
    virtual bool IsExactly(const Variant& key) = 0;
    // The rows walked and the stored row Next moved to, where the walk is
    // over stored rows (nullptr and -1 otherwise).
    virtual std::shared_ptr<const RowStore> Store() const { return nullptr; }
    virtual std::int64_t Row() const { return -1; }
    // The reader of Store()'s rows, where the walk is over stored rows.
    virtual const TRowKeyReader* StoredReader() const { return nullptr; }
};

// The rows of an ADO recordset, in its stored order under its filter.
class TRecordsetKeyRows final : public TKeyRows {
public:
    TRecordsetKeyRows(const TStringList& keyFields, const Recordset& source);
    bool Next() override;
    void Restart() override { FNext = 0; }
    void Read(Variant& key) override { FReader.ReadStored(FRow, key); }
    bool IsExactly(const Variant& key) override { return FReader.SameAsStored(key, FRow); }
    std::shared_ptr<const RowStore> Store() const override { return FClone->SharedRows(); }
    std::int64_t Row() const override { return FRow; }
    const TRowKeyReader* StoredReader() const override { return &FReader; }

private:
    RecordsetPtr FClone;
    TRowKeyReader FReader;
    TRowView FView;
    std::size_t FNext = 0;
    std::uint32_t FRow = 0;
};

// The records of a data set from the first on; the destructor returns to the
// record it was on.
class TDataSetKeyRows final : public TKeyRows {
public:
    TDataSetKeyRows(const TStringList& keyFields, TDataSet& data);
    ~TDataSetKeyRows() override;
    TDataSetKeyRows(const TDataSetKeyRows&) = delete;
    TDataSetKeyRows& operator=(const TDataSetKeyRows&) = delete;
    bool Next() override;
    void Restart() override { FStarted = false; }
    void Read(Variant& key) override { ReadRowKeyOf(FKeyFields, &FData, nullptr, key); }
    bool IsExactly(const Variant&) override { return false; }

private:
    const TStringList& FKeyFields;
    TDataSet& FData;
    TBookmark FBookmark;
    bool FStarted = false;
};
