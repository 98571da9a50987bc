/*
 * Turns key field names into row key values and compares, hashes and walks those keys. A one-field
 * key is the plain value, a key of several fields a variant array, and the builders and comparers
 * here keep to that shape. Keys come either from the current record through field objects, or from
 * stored rows by column number, which needs no cursor movement. KeyRuleOf yields the per-field
 * scales that RowKeysUnique consults when it picks a way to hash. The two walkers hand out rows
 * one by one, starting with a call to Next before any read.
 */
#include "listframe/RowKeys.h"

#include <cstring>

#include "data/ADOInt.h"
#include "lwfalib/psADOData.h"

void ReadRowKeyOf(const TStringList& keyFields, TDataSet* data, Recordset* rows, Variant& key) {
    // The recordset wins when both sources are given. With neither, a key of several fields
    // becomes an array of Nulls rather than a plain Null.
    const auto value = [&](const QString& name) -> Variant {
        if (rows)
            return TpsADOData::GetFieldValue(rows->Fields().Item(name));
        if (!data)
            return Null();
        return data->FieldByName(name)->AsVariant();
    };
    const int count = keyFields.Count();
    if (count == 1) {
        key = value(keyFields[0]);
        return;
    }
    // Bounds are inclusive: two key fields give an array 0..1.
    key = VarArrayCreate(0, count - 1, varVariant);
    for (int i = 0; i < count; ++i)
        key.SetElement(i, value(keyFields[i]));
}

// ---------------------------------------------------------------- the reader

TRowKeyReader::TRowKeyReader(const TStringList& keyFields, Recordset& rows) : FStore(&rows.Rows()) {
    for (int i = 0; i < keyFields.Count(); ++i) {
        // The reader borrows these field objects and the row store without owning them, so the
        // recordset has to outlive it.
        FFields.push_back(&rows.Fields().Item(keyFields[i]));
        FColumns.push_back(FFields.back()->Index());
    }
}

// FFields stays empty here, so Read has no fields to work from and only the methods that go by
// stored row apply. The store is borrowed and must outlive the reader.
TRowKeyReader::TRowKeyReader(const RowStore& store, std::vector<int> columns)
    : FColumns(std::move(columns)), FStore(&store) {}

// A key of several fields is an array even when its cells are all Null, so it does not count as a
// Null key.
bool TRowKeyReader::IsNullKey(std::uint32_t row) const {
    return FColumns.size() == 1 && FStore->Column(FColumns[0]).IsNull(row);
}

bool TRowKeyReader::SameCells(std::uint32_t row, const TRowKeyReader& other,
                              std::uint32_t otherRow) const {
    if (FColumns.size() != other.FColumns.size())
        return false;
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
        const TColumnData& a = FStore->Column(FColumns[i]);
        const TColumnData& b = other.FStore->Column(other.FColumns[i]);
        // Equal storage is not enough: Float storage, for one, can hold a currency column or a
        // plain floating one, and SameAsStored tells these apart too.
        if (a.Storage() != b.Storage() ||
            FStore->Info(FColumns[i]).Type != other.FStore->Info(other.FColumns[i]).Type)
            return false;
        // Two Null cells match and a Null matches no value. The check comes first so that the
        // switch reads only cells that hold something.
        const bool null = a.IsNull(row);
        if (null != b.IsNull(otherRow))
            return false;
        if (null)
            continue;
        switch (a.Storage()) {
        case TColumnStorage::Integer:
            if (a.Scaled() != b.Scaled() || a.Int(row) != b.Int(otherRow))
                return false;
            break;
        case TColumnStorage::Float:
        case TColumnStorage::Date: {
            // Bit for bit: 0 and -0 read differently.
            const double x = a.Real(row), y = b.Real(otherRow);
            if (std::memcmp(&x, &y, sizeof x) != 0)
                return false;
            break;
        }
        case TColumnStorage::Boolean:
            if (a.Bool(row) != b.Bool(otherRow))
                return false;
            break;
        case TColumnStorage::Text:
            if (a.Text(row) != b.Text(otherRow))
                return false;
            break;
        // Binary contents are not compared, so even identical bytes answer false, which callers
        // must take as "unsure".
        case TColumnStorage::Binary:
            return false;
        }
    }
    return true;
}

void TRowKeyReader::ReadStored(std::uint32_t row, Variant& AKey) const {
    if (FColumns.size() == 1) {
        AKey = FStore->Value(FColumns[0], row);
        return;
    }
    AKey = VarArrayCreate(0, static_cast<int>(FColumns.size()) - 1, varVariant);
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        AKey.SetElement(static_cast<int>(i), FStore->Value(FColumns[i], row));
}

// Compares cell by cell without building the row's key. The variant's kind is tested before its
// value, so the text "5" does not match an integer cell 5. A false answer may only mean unsure, as
// for binary cells.
bool TRowKeyReader::SameAsStored(const Variant& key, std::uint32_t row) const {
    const auto same = [&](const Variant& e, int column) {
        const TColumnData& c = FStore->Column(column);
        if (c.IsNull(row))
            return e.IsNull();
        const TVarType t = e.Type();
        switch (c.Storage()) {
        case TColumnStorage::Integer:
            return (t == varInteger || t == varInt64 || t == varSmallint) &&
                   e.AsInt64() == c.Int(row);
        case TColumnStorage::Float:
            // A currency column answers false whatever its value, so the caller has to compare
            // such keys another way.
            return t == varDouble && FStore->Info(column).Type != adCurrency &&
                   e.AsDouble() == c.Real(row);
        case TColumnStorage::Date:
            return t == varDate && e.AsDouble() == c.Real(row);
        case TColumnStorage::Boolean:
            return t == varBoolean && e.AsBoolean() == c.Bool(row);
        case TColumnStorage::Text:
            return e.IsString() && QStringView(e.AsString()) == c.Text(row);
        case TColumnStorage::Binary:
            return false;
        }
        return false;
    };
    if (FColumns.size() == 1)
        return !key.IsArray() && same(key, FColumns[0]);
    // The shape must fit before elements are read: for two columns, an array starting at 0 with
    // exactly two elements.
    if (!key.IsArray() || key.LowBound() != 0 ||
        key.ElementCount() != static_cast<int>(FColumns.size()))
        return false;
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (!same(key[static_cast<int>(i)], FColumns[i]))
            return false;
    return true;
}

void TRowKeyReader::Read(Variant& AKey) const {
    if (FFields.size() == 1) {
        AKey = TpsADOData::GetFieldValue(*FFields[0]);
        return;
    }
    AKey = VarArrayCreate(0, static_cast<int>(FFields.size()) - 1, varVariant);
    for (std::size_t i = 0; i < FFields.size(); ++i)
        AKey.SetElement(static_cast<int>(i), TpsADOData::GetFieldValue(*FFields[i]));
}

// ---------------------------------------------------------------- uniqueness

namespace {

// Folds v into the running hash h. As h itself enters the mix, the order of the key fields
// matters: 1 then 2 generally hashes differently from 2 then 1.
std::uint64_t MixBits(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

} // namespace

// Puts the rows one at a time into a hash table and stops at the first pair the rule calls equal.
// The hash only narrows the candidates; rule.Same decides. Keys equal by the rule must therefore
// hash alike, or a duplicate would be missed.
bool RowKeysUnique(const TStringList& keyFields, Recordset& rows, const TRowKeyRule& rule) {
    const TRowKeyReader reader(keyFields, rows);
    const RowStore& store = rows.Rows();
    const std::size_t count = store.RowCount();
    if (count < 2)
        return true;
    // Columns whose equal values (by the rule) are equal numbers hash from
    // their cells: whole numbers, dates and Booleans, and floats without a
    // scale. Any other key hashes through its variant, by the rule.
    std::vector<const TColumnData*> columns;
    // One unsuitable column turns this off for the whole key, since a row is hashed either wholly
    // from cells or wholly through its variant.
    bool raw = true;
    for (int i = 0; i < keyFields.Count(); ++i) {
        const TColumnData& c = store.Column(rows.Fields().Item(keyFields[i]).Index());
        // The rule may carry fewer scales than there are key fields, as the default one does; -1
        // stands for no scale.
        const int scale = static_cast<std::size_t>(i) < rule.Scales().size()
                              ? rule.Scales()[static_cast<std::size_t>(i)]
                              : -1;
        switch (c.Storage()) {
        case TColumnStorage::Integer:
            raw = raw && !c.Scaled();
            break;
        case TColumnStorage::Date:
        case TColumnStorage::Boolean:
            break;
        case TColumnStorage::Float:
            raw = raw && scale < 0;
            break;
        default:
            raw = false;
        }
        columns.push_back(&c);
    }
    const auto hashOf = [&](std::uint32_t row, Variant& key) -> std::uint64_t {
        if (!raw) {
            reader.ReadStored(row, key);
            return MixBits(0, rule.Hash(key));
        }
        std::uint64_t h = 0;
        for (const TColumnData* c : columns) {
            double value = 0;
            if (c->IsNull(row)) {
                // A fixed marker keeps a Null from hashing like a zero or False cell.
                h = MixBits(h, 0x6E756C6Cull);
                continue;
            }
            switch (c->Storage()) {
            case TColumnStorage::Integer:
                // Large 64-bit integers may round to the same double. That costs only an extra
                // comparison, as equal integers still hash alike.
                value = static_cast<double>(c->Int(row));
                break;
            case TColumnStorage::Boolean:
                value = c->Bool(row) ? 1 : 0;
                break;
            default:
                value = c->Real(row) + 0.0; // -0 hashes as 0
                break;
            }
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            h = MixBits(h, bits);
        }
        return h;
    };
    // Open addressing at half load at most: each slot a row (+1, 0: empty)
    // with its hash; rows of equal hashes are compared by the rule.
    std::size_t size = 4;
    // Doubling from 4 keeps the size a power of two, which the mask needs: 3 rows need at least 6
    // slots and get 8. At least half the slots stay empty, so a probe always ends.
    while (size < 2 * count)
        size *= 2;
    struct TSlot {
        std::uint32_t Row = 0;
        std::uint32_t Hash = 0;
    };
    std::vector<TSlot> table(size);
    const std::size_t mask = size - 1;
    Variant key, other;
    for (std::size_t r = 0; r < count; ++r) {
        const auto row = static_cast<std::uint32_t>(r);
        const std::uint64_t full = hashOf(row, key);
        // The upper half is kept for comparison while the lower bits choose the slot, so rows that
        // meet in one slot can still be told apart cheaply.
        const auto hash = static_cast<std::uint32_t>(full >> 32);
        std::size_t s = static_cast<std::size_t>(full) & mask;
        for (; table[s].Row != 0; s = (s + 1) & mask)
            if (table[s].Hash == hash) {
                // Read again because hashing from cells leaves key unfilled. The slot holds the
                // row plus one, hence the subtraction.
                reader.ReadStored(row, key);
                reader.ReadStored(table[s].Row - 1, other);
                if (rule.Same(key, other))
                    return false;
            }
        table[s] = {row + 1, hash};
    }
    return true;
}

// ------------------------------------------------------------------ key rule

TRowKeyRule KeyRuleOf(TDataSet* data, const TStringList& keyFields) {
    // A null data set fails the cast as well and gets the rule without scales.
    auto* ado = dynamic_cast<TCustomADODataSet*>(data);
    if (!ado || !ado->Active() || !ado->Recordset())
        return TRowKeyRule();
    std::vector<int> scales;
    Fields& fields = ado->Recordset()->Fields();
    for (int i = 0; i < keyFields.Count(); ++i) {
        int scale = -1;
        if (const Field* field = fields.Find(keyFields[i])) {
            switch (field->Type()) {
            case adCurrency:
                scale = 4;
                break;
            case adNumeric:
            case adDecimal:
            case adVarNumeric:
                scale = field->NumericScale();
                break;
            case adTinyInt:
            case adSmallInt:
            case adInteger:
            case adBigInt:
            case adUnsignedTinyInt:
            case adUnsignedSmallInt:
            case adUnsignedInt:
            case adUnsignedBigInt:
                scale = 0;
                break;
            default:
                break;
            }
        }
        // Pushed even for a field that was not found, because scales are matched to key fields by
        // position.
        scales.push_back(scale);
    }
    return TRowKeyRule(std::move(scales));
}

// ------------------------------------------------------------------ the rows

namespace {

// A read-only clone of the recordset with its filter (the clone's stored
// order is the recordset's unsorted one).
RecordsetPtr FilteredClone(const Recordset& source) {
    RecordsetPtr clone = source.Clone(adLockReadOnly);
    if (!source.Filter().isEmpty())
        clone->SetFilter(source.Filter());
    return clone;
}

} // namespace

// The reader and the view are both built from the clone, so FClone must stay declared ahead of
// them in the class.
TRecordsetKeyRows::TRecordsetKeyRows(const TStringList& keyFields, const Recordset& source)
    : FClone(FilteredClone(source)), FReader(keyFields, *FClone), FView(FClone->View()) {}

bool TRecordsetKeyRows::Next() {
    if (FNext >= FView.Count)
        return false;
    // FNext counts places in the view, FRow is the stored row found there. If the filter passes
    // stored rows 2 and 5, two calls set FRow to 2 and then 5, and the third returns false.
    FRow = FView.Row(FNext++);
    return true;
}

TDataSetKeyRows::TDataSetKeyRows(const TStringList& keyFields, TDataSet& data)
    : FKeyFields(keyFields), FData(data), FBookmark(data.Bookmark()) {}

TDataSetKeyRows::~TDataSetKeyRows() {
    // The record may have gone during the walk; the data set then stays where the walk left it.
    if (FData.BookmarkValid(FBookmark))
        FData.GotoBookmark(FBookmark);
}

// Moves the data set's own cursor. Restart merely clears FStarted, so the following call goes back
// to the first record. An empty data set is at Eof right after First and gives false at once.
bool TDataSetKeyRows::Next() {
    if (!FStarted) {
        FStarted = true;
        FData.First();
    } else {
        FData.Next();
    }
    return !FData.Eof();
}
