/*
 * Moves a cursor over shared rows and reads cells at it, without copying a row. A position is an
 * index into the current view, and CurrentRow turns it into a stored row number, which Field uses
 * to read the store. The view is either the stored order itself or a list of row numbers that
 * RebuildView chooses after SetFilter or SetSort has changed its inputs. Both setters parse their
 * text before they change anything, so a text that fails to parse leaves the cursor where it was.
 */
#include "Recordset.h"

#include <algorithm>
#include <cmath>

#include "rtl/SysUtils.h"

namespace {

const QString& NoCurrentRecord() {
    static const QString text = QStringLiteral(
        "Either BOF or EOF is True, or the current record has been deleted. Requested "
        "operation requires a current record.");
    return text;
}

} // namespace

// --- Field -----------------------------------------------------------------

const TColumnInfo& Field::Info() const {
    return FOwner->Rows().Info(FColumn);
}
QString Field::Name() const {
    return Info().Name;
}
DataTypeEnum Field::Type() const {
    return Info().Type;
}
int Field::DefinedSize() const {
    return Info().DefinedSize;
}
int Field::Precision() const {
    return Info().Precision;
}
int Field::NumericScale() const {
    return Info().NumericScale;
}
FieldAttributeEnum Field::Attributes() const {
    return Info().Attributes;
}
bool Field::Hidden() const {
    return Info().Hidden();
}

Variant Field::Value() const {
    // The field keeps no value of its own, so it follows the cursor. The check must come first:
    // without a current record CurrentRow is -1, which the cast would turn into a huge index.
    FOwner->RequireCurrent();
    return FOwner->Rows().Value(FColumn, static_cast<std::size_t>(FOwner->CurrentRow()));
}

bool Field::IsNull() const {
    FOwner->RequireCurrent();
    return FOwner->Rows().Column(FColumn).IsNull(static_cast<std::size_t>(FOwner->CurrentRow()));
}

// --- Fields ----------------------------------------------------------------

namespace {

[[noreturn]] void ItemNotFound(const QString& what) {
    throw EDatabaseError(QStringLiteral("Item cannot be found in the collection corresponding "
                                        "to the requested name or ordinal: %1")
                             .arg(what));
}

} // namespace

Field& Fields::Item(int index) {
    if (index < 0 || index >= Count())
        ItemNotFound(QString::number(index));
    return FItems[static_cast<std::size_t>(index)];
}

const Field& Fields::Item(int index) const {
    return const_cast<Fields*>(this)->Item(index);
}

Field* Fields::Find(const QString& name) {
    // One Field is created per column in column order, so the store's column index serves for
    // FItems too.
    const int i = FStore ? FStore->IndexOf(name) : -1;
    return i < 0 ? nullptr : &FItems[static_cast<std::size_t>(i)];
}

Field& Fields::Item(const QString& name) {
    Field* f = Find(name);
    if (!f)
        ItemNotFound(QStringLiteral("'%1'").arg(name));
    return *f;
}

const Field& Fields::Item(const QString& name) const {
    return const_cast<Fields*>(this)->Item(name);
}

// --- Recordset -------------------------------------------------------------

Recordset::Recordset(std::shared_ptr<const RowStore> rows, LockTypeEnum lock)
    : FRows(rows ? std::move(rows) : std::make_shared<RowStore>()),
      FLockType(lock == adLockUnspecified ? adLockBatchOptimistic : lock) {
    FFields.FStore = FRows.get();
    FFields.FItems.reserve(static_cast<std::size_t>(FRows->ColumnCount()));
    for (int i = 0; i < FRows->ColumnCount(); ++i)
        FFields.FItems.emplace_back(this, i);
}

RecordsetPtr Recordset::Create(std::shared_ptr<const RowStore> rows, LockTypeEnum lock) {
    return std::make_shared<Recordset>(std::move(rows), lock);
}

RecordsetPtr Recordset::Clone(LockTypeEnum lock) const {
    return Create(FRows, lock == adLockUnspecified ? FLockType : lock);
}

int Recordset::AbsolutePosition() const {
    // An empty view is tested first because position 0 also counts as EOF there and would answer
    // adPosEOF.
    if (ViewSize() == 0)
        return adPosUnknown;
    if (FPos < 0)
        return adPosBOF;
    if (adoEOF())
        return adPosEOF;
    return static_cast<int>(FPos + 1);
}

void Recordset::SetAbsolutePosition(int position) {
    if (position == adPosBOF) {
        FPos = -1;
    } else if (position == adPosEOF) {
        FPos = static_cast<std::int64_t>(ViewSize());
    } else if (position >= 1) {
        // With 5 records, position 3 gives index 2, while 9 is cut to 5, which is EOF.
        FPos = std::min<std::int64_t>(position - 1, static_cast<std::int64_t>(ViewSize()));
    } else {
        throw EDatabaseError(QStringLiteral("AbsolutePosition %1 is out of range").arg(position));
    }
}

void Recordset::MoveFirst() {
    FPos = 0;
}

void Recordset::MoveLast() {
    FPos = ViewSize() == 0 ? 0 : static_cast<std::int64_t>(ViewSize()) - 1;
}

void Recordset::MoveNext() {
    if (adoEOF())
        throw EDatabaseError(NoCurrentRecord());
    ++FPos;
}

void Recordset::MovePrevious() {
    if (FPos < 0)
        throw EDatabaseError(NoCurrentRecord());
    --FPos;
}

void Recordset::Move(int records) {
    const auto n = static_cast<std::int64_t>(ViewSize());
    // Moving by 0 passes at any position. With 10 records and index 7, Move(5) reaches 12 and
    // stops at 10 (EOF).
    if ((records < 0 && FPos < 0) || (records > 0 && FPos >= n))
        throw EDatabaseError(NoCurrentRecord());
    FPos = std::clamp<std::int64_t>(FPos + records, -1, n);
}

std::int64_t Recordset::CurrentRow() const {
    if (FPos < 0 || FPos >= static_cast<std::int64_t>(ViewSize()))
        return -1;
    return RowAt(static_cast<int>(FPos + 1));
}

void Recordset::RequireCurrent() const {
    if (CurrentRow() < 0)
        throw EDatabaseError(NoCurrentRecord());
}

int Recordset::PositionOfRow(std::uint32_t row) const {
    if (row >= FRows->RowCount())
        return 0;
    if (FIdentity)
        return static_cast<int>(row) + 1;
    // The inverse is built on the first lookup after a view change and then answers in one step.
    // Entries hold index + 1 so that 0 can mean "not in the view": a view of rows 4, 1 stores 1
    // for row 4 and 2 for row 1.
    if (!FInverseValid) {
        FInverse.assign(FRows->RowCount(), 0);
        for (std::size_t i = 0; i < FViewCount; ++i)
            FInverse[FViewRows[i]] = static_cast<std::uint32_t>(i + 1);
        FInverseValid = true;
    }
    return static_cast<int>(FInverse[row]);
}

void Recordset::RebuildView() {
    // The filter picks from the sorted list when there is one, so its result keeps the sort order.
    // FViewRows points into a vector's storage, so replacing FSorted without a rebuild would leave
    // it dangling.
    const std::vector<std::uint32_t>* base = FSortOrder.IsEmpty() ? nullptr : &FSorted;
    if (FCriteria) {
        FView = FCriteria->Select(base, FRows->RowCount());
        FIdentity = false;
        FViewRows = FView.data();
        FViewCount = FView.size();
    } else {
        FView.clear();
        FView.shrink_to_fit();
        FIdentity = base == nullptr;
        FViewRows = base ? FSorted.data() : nullptr;
        FViewCount = base ? FSorted.size() : 0;
    }
    FInverseValid = false;
    FInverse.clear();
    FInverse.shrink_to_fit();
    ++FViewVersion;
}

void Recordset::SetFilter(const QString& criteria) {
    if (criteria.trimmed().isEmpty()) {
        // Nothing was filtered, so the view and its version stay; only the cursor moves.
        if (!FCriteria && FFilterText.isEmpty())
            return MoveFirst();
        FCriteria.reset();
        FFilterText.clear();
    } else {
        auto compiled = std::make_unique<TFilterCriteria>(criteria, *FRows);
        FCriteria = std::move(compiled);
        FFilterText = criteria;
    }
    RebuildView();
    MoveFirst();
}

void Recordset::SetSort(const QString& sort) {
    TSortOrder order(sort, *FRows);
    // An order that compares equal only replaces the text; the view, the position and the version
    // stay.
    if (order == FSortOrder) {
        FSortText = sort;
        return;
    }
    // Taken as a stored row before the rebuild, since the same FPos can mean another record in the
    // new view.
    const std::int64_t current = CurrentRow();
    FSorted = order.IsEmpty() ? std::vector<std::uint32_t>{} : order.Permutation(*FRows);
    FSortOrder = std::move(order);
    FSortText = sort;
    RebuildView();
    // One scan finds the record again; no inverse index is built for it.
    FPos = 0;
    if (current >= 0 && !FIdentity) {
        const std::uint32_t* end = FViewRows + FViewCount;
        const std::uint32_t* it = std::find(FViewRows, end, static_cast<std::uint32_t>(current));
        if (it != end)
            FPos = it - FViewRows;
    } else if (current >= 0) {
        // In stored order a row's number is its position.
        FPos = current;
    }
}

Variant Recordset::Bookmark() const {
    RequireCurrent();
    return Variant(static_cast<double>(CurrentRow() + 1));
}

void Recordset::SetBookmark(const Variant& bookmark) {
    double value = 0;
    try {
        value = bookmark.AsDouble();
    } catch (const EVariantError&) {
        throw EDatabaseError(QStringLiteral("The bookmark is invalid"));
    }
    // Range and wholeness are checked before the cast, so 0, 2.5 or NaN never reach it. A row the
    // filter leaves out gives 0 as well and raises the same error, with the cursor unmoved.
    const int pos =
        value >= 1 && value <= static_cast<double>(FRows->RowCount()) && std::trunc(value) == value
            ? PositionOfRow(static_cast<std::uint32_t>(value - 1))
            : 0;
    if (pos <= 0)
        throw EDatabaseError(QStringLiteral("The bookmark is invalid"));
    FPos = pos - 1;
}

Variant Recordset::Collect(const QString& name) const {
    return FFields.Item(name).Value();
}
