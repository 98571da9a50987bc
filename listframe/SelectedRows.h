#pragma once
// TSelectedRows: a selection list held as stored rows rather than as keys:
// entry i is the key of stored row Rows()[i] (as TRowKeyReader::ReadStored
// reads it), built only when a host reads it. Bulk selections (every row, a
// range) take 4 bytes and a bit per row this way, and answer whether a row
// is selected by its place in the rows without building its key.
//
// Rows() holds distinct rows of Store(). Unique() says whether no two rows
// of the store have equal keys by the key rule: then a row is selected
// exactly when its bit is set, and an entry equals no row but its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "listframe/RowKeys.h"
#include "lwlib/lwVariantList.h"

class RowStore;

class TSelectedRows final : public TVariantSource {
public:
    // The rows `rows` (distinct, in the list's order) of `store`, whose key
    // fields are `columns`.
    TSelectedRows(std::shared_ptr<const RowStore> store, std::vector<int> columns,
                  std::vector<std::uint32_t> rows, bool unique);

    int Count() const override { return static_cast<int>(FRows.size()); }
    void GetInto(int index, Variant& out) const override;

    const RowStore* Store() const { return FStore.get(); }
    const std::shared_ptr<const RowStore>& SharedStore() const { return FStore; }
    const TRowKeyReader& Reader() const { return FReader; }
    const std::vector<std::uint32_t>& Rows() const { return FRows; }
    bool Unique() const { return FUnique; }

    // Whether stored row `row` is one of Rows().
    bool Has(std::uint32_t row) const {
        return row < FSize && (FBits[row / 64] >> (row % 64) & 1) != 0;
    }
    // Appends a row not held yet.
    void Append(std::uint32_t row);
    // Removes a row held; later entries move up.
    void Remove(std::uint32_t row);

private:
    std::shared_ptr<const RowStore> FStore;
    TRowKeyReader FReader;
    std::vector<std::uint32_t> FRows;
    std::vector<std::uint64_t> FBits; // a bit per stored row: held
    std::size_t FSize = 0;            // stored rows
    bool FUnique = false;
};
