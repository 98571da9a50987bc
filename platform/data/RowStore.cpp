/*
 * Holds rows column by column: the data type picks a storage kind, and each column keeps its cells
 * in one vector of that kind or, for texts and binaries, end to end in one buffer cut up by
 * offsets. Columns are added first. Rows then come in either through AppendRow, which converts
 * Variants and counts each row, or by filling the columns directly and calling CommitRows, which
 * checks that they are equally long before it sets the row count. Value turns a cell back into a
 * Variant that suits the column's type.
 */
#include "RowStore.h"

#include <QStringDecoder>
#include <algorithm>
#include <limits>

#include "rtl/SysUtils.h"

TColumnStorage StorageOfType(DataTypeEnum type) {
    switch (type) {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
    // Currency is kept as a scaled integer; AddColumn marks the column as scaled so that
    // AppendValue and Value convert it.
    case adCurrency:
        return TColumnStorage::Integer;
    case adSingle:
    case adDouble:
    case adDecimal:
    case adNumeric:
    case adVarNumeric:
        return TColumnStorage::Float;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        return TColumnStorage::Date;
    case adBoolean:
        return TColumnStorage::Boolean;
    case adBSTR:
    case adChar:
    case adVarChar:
    case adLongVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarWChar:
    case adGUID:
        return TColumnStorage::Text;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return TColumnStorage::Binary;
    default:
        throw EDatabaseError(QStringLiteral("Data type %1 is not supported").arg(type));
    }
}

// --- TColumnData -----------------------------------------------------------

QByteArray TColumnData::Bytes(std::size_t row) const {
    // A cell lies between its own offset and the next one. Offsets 0, 3, 3, 5 describe cells of 3,
    // 0 and 2 bytes.
    const std::uint32_t from = FOffsets[row];
    return QByteArray(FBytesData.data() + from, static_cast<qsizetype>(FOffsets[row + 1] - from));
}

void TColumnData::Reserve(std::size_t rows) {
    switch (FStorage) {
    case TColumnStorage::Integer:
        FInts.reserve(rows);
        break;
    case TColumnStorage::Float:
    case TColumnStorage::Date:
        FReals.reserve(rows);
        break;
    case TColumnStorage::Boolean:
        FBools.reserve(rows);
        break;
    case TColumnStorage::Text:
    case TColumnStorage::Binary:
        // The offsets outnumber the rows by one, as each cell needs an end as well as a start.
        FOffsets.reserve(rows + 1);
        break;
    }
}

void TColumnData::ReserveText(std::size_t units) {
    if (FStorage == TColumnStorage::Text)
        FChars.reserve(units);
    else if (FStorage == TColumnStorage::Binary)
        FBytesData.reserve(units);
}

void TColumnData::AppendNull() {
    // Null flags exist only from the first null on, so a column without nulls spends no memory on
    // them. Earlier rows are filled in as not null: after three values the first null gives 0, 0,
    // 0, 1.
    if (FNulls.empty()) {
        FNulls.reserve(
            std::max(FInts.capacity(), std::max(FReals.capacity(),
                                                std::max(FBools.capacity(), FOffsets.capacity()))));
        FNulls.assign(FCount, 0);
    }
    FNulls.push_back(1);
    ++FCount;
    // A null still takes a slot in the value vector, so that a row number indexes values and flags
    // alike.
    switch (FStorage) {
    case TColumnStorage::Integer:
        FInts.push_back(0);
        break;
    case TColumnStorage::Float:
    case TColumnStorage::Date:
        FReals.push_back(0);
        break;
    case TColumnStorage::Boolean:
        FBools.push_back(0);
        break;
    case TColumnStorage::Text:
    case TColumnStorage::Binary:
        FOffsets.push_back(FOffsets.back());
        break;
    }
}

void TColumnData::EndString(std::size_t size) {
    // The size is the whole buffer's length after the new cell, not the cell's own, because
    // offsets are 32-bit positions from the buffer's start.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw EDatabaseError(QStringLiteral("The column's texts exceed 4 G characters"));
    FOffsets.push_back(static_cast<std::uint32_t>(size));
}

void TColumnData::AppendText(QStringView text) {
    Push();
    FChars.insert(FChars.end(), text.utf16(), text.utf16() + text.size());
    EndString(FChars.size());
}

void TColumnData::AppendUtf8(const char* text, std::size_t size) {
    std::size_t i = 0;
    const std::size_t start = FChars.size();
    // One unit per byte is exactly enough for ASCII, which the loop below copies without the
    // decoder. A text that is ASCII throughout needs no further resize.
    FChars.resize(start + size);
    char16_t* out = FChars.data() + start;
    while (i < size && static_cast<unsigned char>(text[i]) < 0x80) {
        out[i] = static_cast<char16_t>(text[i]);
        ++i;
    }
    if (i < size) {
        // Not plain ASCII: Qt's decoder does the rest, straight into the
        // arena. A U+FEFF at the start of the rest is a character of the
        // text (QString::fromUtf8 would drop it as a byte-order mark).
        // One decoder per thread: columns may be filled on several.
        thread_local QStringDecoder decoder(QStringConverter::Utf8,
                                            QStringConverter::Flag::Stateless |
                                                QStringConverter::Flag::ConvertInitialBom);
        const QByteArrayView rest(text + i, static_cast<qsizetype>(size - i));
        // Room for the decoder's worst case is made first, since appendToBuffer does not grow the
        // buffer. The resize may move it, so the target is computed again instead of using out.
        FChars.resize(start + i + static_cast<std::size_t>(decoder.requiredSpace(rest.size())));
        const QChar* end =
            decoder.appendToBuffer(reinterpret_cast<QChar*>(FChars.data() + start + i), rest);
        // Cuts the buffer back to what was written. "aé" is 3 bytes: the loop copies "a", the
        // other 2 bytes decode to one unit, and the text ends up 2 units long.
        FChars.resize(
            static_cast<std::size_t>(reinterpret_cast<const char16_t*>(end) - FChars.data()));
    }
    Push();
    EndString(FChars.size());
}

void TColumnData::AppendBytes(const char* data, std::size_t size) {
    Push();
    FBytesData.insert(FBytesData.end(), data, data + size);
    EndString(FBytesData.size());
}

void TColumnData::AppendColumn(const TColumnData& part) {
    if (part.FCount == 0)
        return;
    // Flags are needed as soon as either side has them; the side without gets zeros. Two rows
    // without nulls followed by a part flagged 0, 1 give 0, 0, 0, 1. FCount must still be the old
    // count here, so it is raised last.
    if (!FNulls.empty() || !part.FNulls.empty()) {
        if (FNulls.empty()) {
            FNulls.reserve(std::max(
                FInts.capacity(),
                std::max(FReals.capacity(), std::max(FBools.capacity(), FOffsets.capacity()))));
            FNulls.assign(FCount, 0);
        }
        if (part.FNulls.empty())
            FNulls.insert(FNulls.end(), part.FCount, 0);
        else
            FNulls.insert(FNulls.end(), part.FNulls.begin(), part.FNulls.end());
    }
    // Vectors the storage kind does not use are empty, so these inserts need no switch. The part
    // must have the same storage kind as this column.
    FInts.insert(FInts.end(), part.FInts.begin(), part.FInts.end());
    FReals.insert(FReals.end(), part.FReals.begin(), part.FReals.end());
    FBools.insert(FBools.end(), part.FBools.begin(), part.FBools.end());
    if (FStorage == TColumnStorage::Text || FStorage == TColumnStorage::Binary) {
        const std::size_t base =
            FStorage == TColumnStorage::Text ? FChars.size() : FBytesData.size();
        // Added in 64 bits, because a 32-bit sum could wrap and pass the test.
        if (static_cast<std::uint64_t>(base) + part.FOffsets.back() >
            std::numeric_limits<std::uint32_t>::max())
            throw EDatabaseError(QStringLiteral("The column's texts exceed 4 G characters"));
        FChars.insert(FChars.end(), part.FChars.begin(), part.FChars.end());
        FBytesData.insert(FBytesData.end(), part.FBytesData.begin(), part.FBytesData.end());
        const auto shift = static_cast<std::uint32_t>(base);
        // The part's first offset is skipped: it is 0 and, once shifted, equals this column's last
        // one. Offsets 0, 2, 5 and a part with 0, 4 give 0, 2, 5, 9.
        for (std::size_t i = 1; i < part.FOffsets.size(); ++i)
            FOffsets.push_back(shift + part.FOffsets[i]);
    }
    FCount += part.FCount;
}

namespace {

// Gives a vector's spare room back when it is more than a sixteenth of what
// it holds (or the vector is small): shrinking copies every value, which for
// a few percent left over from a close reservation costs more than it frees.
template <typename T> void ShrinkSpare(std::vector<T>& values) {
    // Both tests must pass. 16,000 doubles in room for 20,000 leave 4,000 spare, which is 32,000
    // bytes and more than 1,000 values, so they shrink; 1,000 in room for 1,200 leave 1,600 bytes
    // and stay.
    const std::size_t spare = values.capacity() - values.size();
    if (spare * sizeof(T) > 4096 && spare > values.size() / 16)
        values.shrink_to_fit();
}

} // namespace

void TColumnData::ShrinkToFit() {
    ShrinkSpare(FInts);
    ShrinkSpare(FReals);
    ShrinkSpare(FBools);
    ShrinkSpare(FChars);
    ShrinkSpare(FBytesData);
    if (FStorage == TColumnStorage::Text || FStorage == TColumnStorage::Binary)
        ShrinkSpare(FOffsets);
    ShrinkSpare(FNulls);
}

std::size_t TColumnData::MemoryBytes() const {
    return FInts.capacity() * sizeof(std::int64_t) + FReals.capacity() * sizeof(double) +
           FBools.capacity() + FChars.capacity() * sizeof(char16_t) + FBytesData.capacity() +
           FOffsets.capacity() * sizeof(std::uint32_t) + FNulls.capacity();
}

// --- RowStore --------------------------------------------------------------

int RowStore::AddColumn(const TColumnInfo& info) {
    if (FRowCount > 0)
        throw EDatabaseError(QStringLiteral("Columns must be added before rows"));
    if (info.Name.isEmpty())
        throw EDatabaseError(QStringLiteral("A column needs a name"));
    if (IndexOf(info.Name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate column name '%1'").arg(info.Name));
    // Looked up before anything is added, so an unsupported type throws with both lists unchanged.
    // FInfos and FColumns must stay the same length, since one index serves both.
    const TColumnStorage storage = StorageOfType(info.Type);
    FInfos.push_back(info);
    if (FInfos.back().XmlName.isEmpty())
        FInfos.back().XmlName = info.Name;
    FColumns.emplace_back(storage);
    FColumns.back().SetScaled(info.Type == adCurrency);
    return static_cast<int>(FInfos.size()) - 1;
}

int RowStore::IndexOf(QStringView name) const {
    for (std::size_t i = 0; i < FInfos.size(); ++i)
        if (QStringView(FInfos[i].Name).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void RowStore::Reserve(std::size_t rows) {
    for (auto& c : FColumns)
        c.Reserve(rows);
}

void RowStore::AppendValue(int column, const Variant& value) {
    TColumnData& c = Column(column);
    if (VarIsClear(value)) {
        c.AppendNull();
        return;
    }
    try {
        switch (c.Storage()) {
        case TColumnStorage::Integer:
            c.AppendInt(c.Scaled() ? value.AsCurrency().Value : value.AsInt64());
            break;
        case TColumnStorage::Float:
            c.AppendReal(value.AsDouble());
            break;
        case TColumnStorage::Date:
            c.AppendReal(value.AsDate());
            break;
        case TColumnStorage::Boolean:
            c.AppendBool(value.AsBoolean());
            break;
        case TColumnStorage::Text:
            c.AppendText(value.AsString());
            break;
        case TColumnStorage::Binary: {
            // Binary cells travel as hex text in both directions: "0aff" is stored as two bytes
            // and Value gives "0aff" back.
            const QByteArray bytes = QByteArray::fromHex(value.AsString().toLatin1());
            c.AppendBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            break;
        }
        }
    } catch (const EVariantError&) {
        // Conversion failures are reported with the column's name; other errors, such as the size
        // limit of EndString, pass through as they are.
        throw EDatabaseError(QStringLiteral("Column '%1': value '%2' does not fit its type")
                                 .arg(Info(column).Name, VarToStr(value)));
    }
}

template <typename List> void RowStore::AppendRowOf(const List& values) {
    // Checked before the first cell is appended, so a row of the wrong length leaves every column
    // as it was.
    if (static_cast<int>(values.size()) != ColumnCount())
        throw EDatabaseError(QStringLiteral("A row needs %1 values, %2 given")
                                 .arg(ColumnCount())
                                 .arg(values.size()));
    int i = 0;
    for (const Variant& v : values)
        AppendValue(i++, v);
    ++FRowCount;
}

void RowStore::AppendRow(std::initializer_list<Variant> values) {
    AppendRowOf(values);
}
void RowStore::AppendRow(const QList<Variant>& values) {
    AppendRowOf(values);
}

void RowStore::CommitRows() {
    if (FColumns.empty())
        return;
    // The first column sets the expected length. On a mismatch the row count keeps its old value.
    const std::size_t n = FColumns.front().Count();
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Count() != n)
            throw EDatabaseError(QStringLiteral("Column '%1' holds %2 values, column '%3' %4")
                                     .arg(FInfos[i].Name)
                                     .arg(FColumns[i].Count())
                                     .arg(FInfos.front().Name)
                                     .arg(n));
    FRowCount = n;
    for (const TColumnData& c : FColumns)
        LW_ASSERT(c.Count() == FRowCount && !(c.HasNulls() && c.Nulls().size() != FRowCount));
}

void RowStore::ShrinkToFit() {
    for (auto& c : FColumns)
        c.ShrinkToFit();
}

Variant RowStore::Value(int column, std::size_t row) const {
    const TColumnData& c = Column(column);
    // Tested first, because a null cell's slot holds 0 or an empty text that would pass for a real
    // value.
    if (c.IsNull(row))
        return Null();
    const DataTypeEnum type = Info(column).Type;
    switch (c.Storage()) {
    case TColumnStorage::Integer: {
        const std::int64_t v = c.Int(row);
        if (c.Scaled())
            return Variant(Currency::FromScaled(v));
        // These types can exceed a signed 32-bit int, for example 4,294,967,295 in adUnsignedInt,
        // so they go out as 64 bits. The remaining integer types fit an int.
        if (type == adBigInt || type == adUnsignedBigInt || type == adUnsignedInt)
            return Variant(static_cast<long long>(v));
        return Variant(static_cast<int>(v));
    }
    case TColumnStorage::Float:
        return Variant(c.Real(row));
    case TColumnStorage::Date:
        return Variant::FromDate(c.Real(row));
    case TColumnStorage::Boolean:
        return Variant(c.Bool(row));
    case TColumnStorage::Text:
        return Variant(c.Text(row).toString());
    case TColumnStorage::Binary:
        return Variant(QString::fromLatin1(c.Bytes(row).toHex()));
    }
    return Null();
}

std::size_t RowStore::MemoryBytes() const {
    std::size_t n = 0;
    for (const auto& c : FColumns)
        n += c.MemoryBytes();
    return n;
}
