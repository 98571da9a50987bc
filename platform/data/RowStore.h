#pragma once
// RowStore: the rows of a recordset, stored column by column with typed
// storage and null flags; the store behind ADO's client-side rowset that
// every clone of a recordset shares.
//
// Each column keeps one typed vector (64-bit integers, doubles, Booleans as
// bytes, or texts/bytes in one arena with offsets) and a null flag per row
// that is only allocated once the first null arrives. No cell is a Variant
// and no cell owns an allocation of its own. Dates are TDateTime doubles;
// currency values are exact 64-bit integers scaled by 10000 (Currency);
// numeric (BCD) values are doubles. Rows are appended once
// (by the ADO XML reader, or by code that builds a rowset) and are immutable
// afterwards; recordsets order and filter them through permutations. Plain
// C++ with std::vector storage; texts are UTF-16 like QString.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ADOInt.h"
#include "rtl/Assert.h"
#include "rtl/Variants.h"

// How a column stores its values.
enum class TColumnStorage : std::uint8_t { Integer, Float, Date, Boolean, Text, Binary };

// The storage an ADO data type uses; EDatabaseError for types the platform
// does not hold (chapters, variants, user-defined types).
TColumnStorage StorageOfType(DataTypeEnum type);

// The definition of one column: what the rowset schema says of it.
struct TColumnInfo {
    QString Name;    // field name (rs:name when the schema gives one)
    QString XmlName; // the attribute name that carries the value in a z:row
    DataTypeEnum Type = adVarWChar;
    int DefinedSize = 0; // dt:maxLength: characters or bytes; 0 = unknown
    int Precision = 0;
    int NumericScale = 0;
    FieldAttributeEnum Attributes = adFldIsNullable | adFldMayBeNull;
    QString BaseCatalog;
    QString BaseSchema;
    QString BaseTable;
    QString BaseColumn;
    bool KeyColumn = false;
    bool AutoIncrement = false;

    bool Hidden() const { return (Attributes & adFldHidden) != 0; }
};

class TColumnData {
public:
    explicit TColumnData(TColumnStorage storage) : FStorage(storage) {}

    TColumnStorage Storage() const { return FStorage; }
    // A currency column: Integer storage of amounts scaled by 10000.
    bool Scaled() const { return FScaled; }
    void SetScaled(bool scaled) { FScaled = scaled; }
    // A number cell as a double (a scaled integer divided by 10000).
    double Number(std::size_t row) const {
        LW_ASSERT(row < FCount);
        LW_ASSERT(FStorage == TColumnStorage::Integer || FStorage == TColumnStorage::Float ||
                  FStorage == TColumnStorage::Date);
        return FStorage == TColumnStorage::Integer
                   ? (FScaled ? static_cast<double>(FInts[row]) / 10000.0
                              : static_cast<double>(FInts[row]))
                   : FReals[row];
    }
    std::size_t Count() const { return FCount; }
    bool HasNulls() const { return !FNulls.empty(); }
    bool IsNull(std::size_t row) const {
        LW_ASSERT(row < FCount);
        return !FNulls.empty() && FNulls[row] != 0;
    }

    // Typed reads; the caller knows the storage (Date reads as Real).
    std::int64_t Int(std::size_t row) const {
        LW_ASSERT(row < FInts.size());
        return FInts[row];
    }
    double Real(std::size_t row) const {
        LW_ASSERT(row < FReals.size());
        return FReals[row];
    }
    bool Bool(std::size_t row) const {
        LW_ASSERT(row < FBools.size());
        return FBools[row] != 0;
    }
    QStringView Text(std::size_t row) const {
        LW_ASSERT(row + 1 < FOffsets.size());
        return QStringView(FChars.data() + FOffsets[row], FOffsets[row + 1] - FOffsets[row]);
    }
    QByteArray Bytes(std::size_t row) const;

    // The raw vectors, for scans that want them.
    const std::vector<std::int64_t>& Ints() const { return FInts; }
    const std::vector<double>& Reals() const { return FReals; }
    const std::vector<std::uint8_t>& Nulls() const { return FNulls; }

    void Reserve(std::size_t rows);
    void ReserveText(std::size_t units);
    void AppendNull();
    void AppendInt(std::int64_t value) {
        Push();
        FInts.push_back(value);
    }
    void AppendReal(double value) {
        Push();
        FReals.push_back(value);
    }
    void AppendBool(bool value) {
        Push();
        FBools.push_back(value ? 1 : 0);
    }
    void AppendText(QStringView text);
    // Appends UTF-8 text, converting it straight into the arena.
    void AppendUtf8(const char* text, std::size_t size);
    void AppendBytes(const char* data, std::size_t size);
    // Appends every value of `part`, a column of the same storage (rows
    // read apart, joined in order).
    void AppendColumn(const TColumnData& part);
    // Gives back spare room of more than a sixteenth of the values held.
    void ShrinkToFit();
    std::size_t MemoryBytes() const;

private:
    void Push() {
        if (!FNulls.empty())
            FNulls.push_back(0);
        ++FCount;
    }
    void EndString(std::size_t size);

    TColumnStorage FStorage;
    bool FScaled = false;
    std::size_t FCount = 0;
    std::vector<std::int64_t> FInts;
    std::vector<double> FReals;
    std::vector<std::uint8_t> FBools;
    std::vector<char16_t> FChars;
    std::vector<char> FBytesData;
    std::vector<std::uint32_t> FOffsets{0};
    std::vector<std::uint8_t> FNulls;
};

// An order of stored rows (a cursor's view): `Perm` null means the stored
// order 0..Count-1.
struct TRowView {
    const std::uint32_t* Perm = nullptr;
    std::size_t Count = 0;
    std::uint32_t Row(std::size_t i) const {
        LW_ASSERT(i < Count);
        return Perm ? Perm[i] : static_cast<std::uint32_t>(i);
    }
};

class RowStore {
public:
    RowStore() = default;

    // Columns are added before any row; EDatabaseError for a duplicate name
    // (without regard to case) or an unsupported type.
    int AddColumn(const TColumnInfo& info);
    int ColumnCount() const { return static_cast<int>(FInfos.size()); }
    const TColumnInfo& Info(int column) const {
        LW_ASSERT(column >= 0 && column < ColumnCount());
        return FInfos[static_cast<std::size_t>(column)];
    }
    const TColumnData& Column(int column) const {
        LW_ASSERT(column >= 0 && column < ColumnCount());
        return FColumns[static_cast<std::size_t>(column)];
    }
    TColumnData& Column(int column) {
        LW_ASSERT(column >= 0 && column < ColumnCount());
        return FColumns[static_cast<std::size_t>(column)];
    }
    // The column of that field name, compared without regard to case; -1.
    int IndexOf(QStringView name) const;

    std::size_t RowCount() const { return FRowCount; }
    void Reserve(std::size_t rows);
    // Appends one row of values, one per column, converted to the columns'
    // types (Null and Empty give null); EDatabaseError naming the column and
    // the value when a value does not convert.
    void AppendRow(std::initializer_list<Variant> values);
    void AppendRow(const QList<Variant>& values);
    // Appends one value to a column (rows are complete once every column has
    // one more value; see CommitRows).
    void AppendValue(int column, const Variant& value);
    // Makes the rows appended column by column count; EDatabaseError when
    // the columns disagree on their number of values.
    void CommitRows();
    void ShrinkToFit();

    // The cell as a Variant of the column's type: Integer, Double, Currency
    // (adCurrency), Date, Boolean, String; binary columns give their bytes
    // as hexadecimal text. Null cells give Null.
    Variant Value(int column, std::size_t row) const;
    // Bytes held by the columns (values, texts, null flags, offsets).
    std::size_t MemoryBytes() const;

private:
    template <typename List> void AppendRowOf(const List& values);

    std::vector<TColumnInfo> FInfos;
    std::vector<TColumnData> FColumns;
    std::size_t FRowCount = 0;
};
