/*
 * Holds a selection both as an ordered row list and as one bit per stored row; Append and Remove
 * change the two together so that order and membership agree.
 */
#include "listframe/SelectedRows.h"

#include <algorithm>

#include "data/RowStore.h"

TSelectedRows::TSelectedRows(std::shared_ptr<const RowStore> store, std::vector<int> columns,
                             std::vector<std::uint32_t> rows, bool unique)
    : FStore(std::move(store)), FReader(*FStore, std::move(columns)), FRows(std::move(rows)),
      FBits((FStore->RowCount() + 63) / 64, 0), FSize(FStore->RowCount()), FUnique(unique) {
    for (const std::uint32_t row : FRows)
        FBits[row / 64] |= std::uint64_t{1} << (row % 64);
}

void TSelectedRows::GetInto(int index, Variant& out) const {
    FReader.ReadStored(FRows[static_cast<std::size_t>(index)], out);
}

// The row must be below the store's row count, as FBits is sized once in the constructor and never
// grows.
void TSelectedRows::Append(std::uint32_t row) {
    FRows.push_back(row);
    FBits[row / 64] |= std::uint64_t{1} << (row % 64);
}

void TSelectedRows::Remove(std::uint32_t row) {
    const auto at = std::find(FRows.begin(), FRows.end(), row);
    if (at == FRows.end())
        return;
    FRows.erase(at);
    FBits[row / 64] &= ~(std::uint64_t{1} << (row % 64));
}
