// TDataSet, TDataSource and TDataLink (see DB.h).
#include "DB.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

// --- TDataSet ----------------------------------------------------------------

TDataSet::TDataSet(TComponent* AOwner) : QObject(nullptr), TComponent(AOwner) {}

TDataSet::~TDataSet() {
    // Subclasses close in their own destructors; here only the sources are
    // told that the data set goes.
    const std::vector<TDataSource*> sources = FDataSources;
    // Detach erases the source from FDataSources, so the loop has to run over a copy of the list.
    for (TDataSource* s : sources)
        s->Detach();
}

// Puts the component's name before the text when it has one: in a data set named Orders, "Record
// not found" becomes "Orders: Record not found".
QString TDataSet::ErrorText(const QString& text) const {
    return Name().isEmpty() ? text : QStringLiteral("%1: %2").arg(Name(), text);
}

void TDataSet::CheckActive() const {
    if (!FActive)
        throw EDatabaseError(ErrorText(QStringLiteral("Cannot perform this operation on a closed "
                                                      "dataset")));
}

// Setting the current state again does nothing. FActive turns true only after the opening steps
// have all succeeded, so a failed open leaves the data set closed, and neither the state event nor
// AfterOpen is sent.
void TDataSet::SetActive(bool active) {
    if (active == FActive)
        return;
    if (active) {
        if (BeforeOpen)
            BeforeOpen(this);
        try {
            FFieldDefs.Clear();
            InternalOpen();
            InternalInitFieldDefs();
            // Runs after InternalOpen and InternalInitFieldDefs because it walks the definitions
            // and binds each field to a column of the cursor's store.
            CreateFields();
        } catch (...) {
            DestroyFields();
            // An error while cleaning up is swallowed so that the throw below passes on the one
            // that made the opening fail.
            try {
                InternalClose();
            } catch (...) {
            }
            throw;
        }
        FActive = true;
        FBof = true;
        // An empty view starts with both FBof and FEof set. Otherwise the cursor goes to record 1,
        // but only if it has no position yet (0), so a position it already took while opening is
        // kept.
        FEof = CursorView().Count == 0;
        if (!FEof && CursorRecNo() == 0)
            CursorMoveTo(1);
        DataEvent(deUpdateState);
        if (AfterOpen)
            AfterOpen(this);
    } else {
        if (BeforeClose)
            BeforeClose(this);
        // Cleared first, so that RecordCount answers 0 and ActiveRow -1 while the data set is
        // being taken down.
        FActive = false;
        FTempRecNo = 0;
        // The fields hold pointers to the store's columns (FData), so they go before InternalClose
        // can release what they point to.
        DestroyFields();
        InternalClose();
        FBof = FEof = true;
        DataEvent(deUpdateState);
        if (AfterClose)
            AfterClose(this);
    }
}

// The caller owns the new field. There is no default label, so a value outside the listed types
// ends at the throw, just as ftUnknown does.
TField* TDataSet::CreateField(const TFieldDef& def) {
    switch (def.DataType) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
        return new TStringField(this, def);
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
        return new TWideStringField(this, def);
    case ftGuid:
        return new TGuidField(this, def);
    case ftSmallint:
        return new TSmallintField(this, def);
    case ftWord:
        return new TWordField(this, def);
    case ftInteger:
    case ftAutoInc:
        return new TIntegerField(this, def);
    case ftLargeint:
        return new TLargeintField(this, def);
    case ftFloat:
        return new TFloatField(this, def);
    case ftCurrency:
        return new TCurrencyField(this, def);
    case ftBCD:
        return new TBCDField(this, def);
    case ftFMTBcd:
        return new TFMTBCDField(this, def);
    case ftBoolean:
        return new TBooleanField(this, def);
    case ftDate:
        return new TDateField(this, def);
    case ftTime:
        return new TTimeField(this, def);
    case ftDateTime:
    case ftTimeStamp:
        return new TDateTimeField(this, def);
    case ftBytes:
        return new TBytesField(this, def);
    case ftVarBytes:
    case ftBlob:
        return new TVarBytesField(this, def);
    case ftUnknown:
        break;
    }
    throw EDatabaseError(
        ErrorText(QStringLiteral("Field '%1' is of an unknown type").arg(def.Name)));
}

void TDataSet::CreateFields() {
    DestroyFields();
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        const TFieldDef& def = FFieldDefs[i];
        // Hidden columns get no field, so field indexes can differ from definition indexes: with
        // A, hidden B and C, the field for C has index 1, while def.Column still leads to its own
        // column.
        if (def.Attributes & faHiddenCol)
            continue;
        std::unique_ptr<TField> field(CreateField(def));
        field->FIndex = FFields.Count();
        // A plain pointer into the store: it is good only while that column stays where it is,
        // which is why closing destroys the fields first.
        field->FData = &CursorStore()->Column(def.Column);
        FFields.FItems.push_back(std::move(field));
    }
    FFields.Renew();
}

void TDataSet::DestroyFields() {
    FFields.FItems.clear();
    FFields.Renew();
}

TField* TDataSet::FieldByName(const QString& name) const {
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError(ErrorText(QStringLiteral("Field '%1' not found").arg(name)));
    return f;
}

int TDataSet::RecordCount() const {
    return FActive ? static_cast<int>(CursorView().Count) : 0;
}

// Record numbers count from 1; -1 means closed or no current record. A number set by an
// ActiveRecordScope takes precedence over the cursor and is returned as it is, including its -1.
int TDataSet::RecNo() const {
    if (!FActive)
        return -1;
    if (FTempRecNo != 0)
        return FTempRecNo;
    const int n = CursorRecNo();
    return n > 0 ? n : -1;
}

// Turns the current record number into a row of the store through the view: record 3 is
// view.Row(2). Gives -1 when closed or when the number lies outside the view.
std::int64_t TDataSet::ActiveRow() const {
    if (!FActive)
        return -1;
    const TRowView view = CursorView();
    const int recNo = FTempRecNo != 0 ? FTempRecNo : CursorRecNo();
    // The test for less than 1 comes first because a negative number cast to size_t would become a
    // huge one.
    if (recNo < 1 || static_cast<std::size_t>(recNo) > view.Count)
        return -1;
    return view.Row(static_cast<std::size_t>(recNo - 1));
}

// Ends a move that began at oldRecNo. The sources hear of it only if the position changed, with
// the signed distance (from 3 to 7 sends 4), whereas AfterScroll runs even if the cursor stayed
// where it was.
void TDataSet::Scrolled(int oldRecNo) {
    const int now = CursorRecNo();
    if (now != oldRecNo)
        DataEvent(deDataSetScroll, now - oldRecNo);
    if (AfterScroll)
        AfterScroll(this);
}

// Does not check the range; callers pass a record number they have already found in the view. Both
// end flags are cleared, so going to record 1 this way does not set FBof as First does.
void TDataSet::MoveToRecNo(int recNo) {
    if (BeforeScroll)
        BeforeScroll(this);
    const int old = CursorRecNo();
    CursorMoveTo(recNo);
    FBof = FEof = false;
    Scrolled(old);
}

void TDataSet::SetRecNo(int value) {
    CheckActive();
    // A number outside the view is ignored without an error, and no scroll handler runs.
    if (value < 1 || value > RecordCount())
        return;
    MoveToRecNo(value);
}

void TDataSet::First() {
    CheckActive();
    if (BeforeScroll)
        BeforeScroll(this);
    // Read after BeforeScroll, whose handler may itself have moved the cursor.
    const int old = CursorRecNo();
    const int count = RecordCount();
    if (count > 0)
        CursorMoveTo(1);
    FBof = true;
    // With no records both flags end up set, and the cursor is not moved.
    FEof = count == 0;
    Scrolled(old);
}

void TDataSet::Last() {
    CheckActive();
    if (BeforeScroll)
        BeforeScroll(this);
    const int old = CursorRecNo();
    const int count = RecordCount();
    if (count > 0)
        CursorMoveTo(count);
    FEof = true;
    FBof = count == 0;
    Scrolled(old);
}

// Returns the distance really moved, which is shorter when an end is reached. With 10 records,
// MoveBy(5) from record 8 aims at 13, stops at 10, sets FEof and returns 2.
int TDataSet::MoveBy(int distance) {
    CheckActive();
    const int count = RecordCount();
    if (distance == 0 || count == 0) {
        if (count == 0)
            FBof = FEof = true;
        return 0;
    }
    // Once an end has been flagged, further steps in that direction do nothing and call no
    // handlers.
    if ((distance > 0 && FEof) || (distance < 0 && FBof))
        return 0;
    if (BeforeScroll)
        BeforeScroll(this);
    // A cursor without a position (0) counts as standing on record 1.
    const int old = CursorRecNo() > 0 ? CursorRecNo() : 1;
    const int target = std::clamp(old + distance, 1, count);
    FBof = FEof = false;
    // The flag needs a step beyond the last record; merely arriving there leaves it false. Next
    // from 9 to 10 of 10 keeps FEof false, and one more Next sets it and returns 0. A loop that
    // runs until FEof thus still visits the last record.
    if (distance > 0 && old + distance > count)
        FEof = true;
    if (distance < 0 && old + distance < 1)
        FBof = true;
    CursorMoveTo(target);
    Scrolled(old);
    return target - old;
}

void TDataSet::Next() {
    MoveBy(1);
}
void TDataSet::Prior() {
    MoveBy(-1);
}

TBookmark TDataSet::Bookmark() const {
    CheckActive();
    const std::int64_t row = ActiveRow();
    // Holds the row in the store, not the record number, so GotoBookmark can look up where that
    // row stands in the view at that time. It is -1 when there is no current record.
    return TBookmark{row};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    // The bookmark is tested before the cast, which would turn a row of -1 into 4294967295.
    return FActive && bookmark && CursorRecNoOfRow(static_cast<std::uint32_t>(bookmark.Row)) > 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    CheckActive();
    const int recNo = bookmark ? CursorRecNoOfRow(static_cast<std::uint32_t>(bookmark.Row)) : 0;
    // Also thrown when the row exists but is not in the current view; the position is unchanged
    // then.
    if (recNo <= 0)
        throw EDatabaseError(ErrorText(QStringLiteral("Record not found")));
    MoveToRecNo(recNo);
}

// Calls nest: events are held until EnableControls has been called as many times.
void TDataSet::DisableControls() {
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0)
        return;
    // Only the outermost call goes on, and only if an event was held back; a negative
    // FPendingEvent means none was.
    if (--FDisableCount > 0 || FPendingEvent < 0)
        return;
    const int pending = FPendingEvent;
    // Cleared before sending, so that a handler that disables the controls again starts with
    // nothing pending.
    FPendingEvent = -1;
    DataEvent(static_cast<TDataEvent>(pending));
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
    if (FDisableCount > 0) {
        // Held back; the strongest kind wins: state > layout > data set.
        const int rank = event == deUpdateState    ? deUpdateState
                         : event == deLayoutChange ? deLayoutChange
                                                   : deDataSetChange;
        const auto strength = [](int e) {
            return e == deUpdateState ? 3 : e == deLayoutChange ? 2 : e < 0 ? 0 : 1;
        };
        // At most one event is kept. A scroll, then a layout change, then a field change have
        // strengths 1, 2 and 1, so the layout change is what EnableControls sends.
        if (strength(rank) > strength(FPendingEvent))
            FPendingEvent = rank;
        return;
    }
    // A handler may detach or destroy sources, so the loop runs over a copy and calls a source
    // only if it is still registered.
    const std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* s : sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), s) != FDataSources.end())
            s->DataEvent(event, info);
}

void TDataSet::Resync() {
    if (!FActive)
        return;
    // Off both ends unless the view is empty; the cursor itself is not moved here.
    FBof = FEof = RecordCount() == 0;
    DataEvent(deDataSetChange);
}

void TDataSet::SetFilter(const QString& filter) {
    if (filter == FFilter)
        return;
    const QString old = FFilter;
    FFilter = filter;
    // While closed or not filtered, the text is only stored. If applying it fails, the old text is
    // put back and the error goes on to the caller.
    if (FActive && FFiltered) {
        try {
            ApplyFilter();
        } catch (...) {
            FFilter = old;
            throw;
        }
    }
}

void TDataSet::SetFiltered(bool filtered) {
    if (filtered == FFiltered)
        return;
    FFiltered = filtered;
    if (FActive) {
        try {
            ApplyFilter();
        } catch (...) {
            // Puts the flag back, so that it does not claim a filter state that could not be
            // applied.
            FFiltered = !filtered;
            throw;
        }
    }
}

TDataSet::ActiveRecordScope::ActiveRecordScope(TDataSet& dataSet, int recNo)
    : FDataSet(dataSet), FSaved(dataSet.FTempRecNo) {
    // RecNo and ActiveRow now answer for recNo without moving the cursor or sending events. A
    // number out of range becomes -1, not 0, since 0 means that no override is set. The saved
    // value lets scopes nest.
    FDataSet.FTempRecNo = recNo >= 1 && recNo <= dataSet.RecordCount() ? recNo : -1;
}

TDataSet::ActiveRecordScope::~ActiveRecordScope() {
    FDataSet.FTempRecNo = FSaved;
}

// --- Locate ------------------------------------------------------------------

namespace {

// Compares one key value with one column. Kind tells which of the value members counts;
// MakeMatcher fills them in, and Prepare must run before Quick.
struct KeyMatcher {
    enum Kind { Null, Int, Real, Money, Bool, Text, Bytes } Kind = Null;
    const TColumnData* Data = nullptr;
    std::int64_t I = 0;
    double D = 0;
    qint64 Cents = 0; // Currency scaled value
    bool B = false;
    QString S;
    QByteArray Raw;
    Qt::CaseSensitivity Case = Qt::CaseSensitive;
    bool Partial = false;

    // Set by Prepare for the scan: the raw column and null flags.
    const std::int64_t* Ints = nullptr;
    const double* Reals = nullptr;
    const std::uint8_t* Nulls = nullptr;

    // The pointers lead into the column's own arrays, so they hold only while the column is
    // unchanged. Nulls stays null for a column without null cells, which spares the lookup per
    // row.
    void Prepare() {
        Ints = Data->Ints().empty() ? nullptr : Data->Ints().data();
        Reals = Data->Reals().empty() ? nullptr : Data->Reals().data();
        Nulls = Data->HasNulls() ? Data->Nulls().data() : nullptr;
    }

    // The check of a prepared matcher, inline for numbers.
    bool Quick(std::size_t row) const {
        if (Kind == Int)
            return Ints[row] == I && (!Nulls || !Nulls[row]);
        if (Kind == Real)
            return Reals[row] == D && (!Nulls || !Nulls[row]);
        return Match(row);
    }

    bool Match(std::size_t row) const {
        const bool null = Data->IsNull(row);
        // A null key matches null cells and nothing else; any other key never matches a null cell.
        if (Kind == Null)
            return null;
        if (null)
            return false;
        switch (Kind) {
        case Int:
            return Data->Int(row) == I;
        case Real:
            return Data->Real(row) == D;
        case Money: {
            const double v = Data->Real(row);
            // Written as a negation so that NaN is refused too. The bound keeps the value, scaled
            // by 10000 as Currency, within 64 bits: 9.2e14 becomes 9.2e18.
            if (!(std::fabs(v) < 9.2e14))
                return false;
            // Compared in scaled units, so a cell computed as 0.1 + 0.2 equals a key of 0.3, which
            // comparing doubles would miss.
            return Currency::FromDouble(v).Value == Cents;
        }
        case Bool:
            return Data->Bool(row) == B;
        case Text: {
            const QStringView t = Data->Text(row);
            if (Partial)
                return t.startsWith(S, Case);
            return t.size() == S.size() && t.compare(S, Case) == 0;
        }
        case Bytes:
            return Data->Bytes(row) == Raw;
        case Null:
            break;
        }
        return false;
    }
};

// Builds the matcher for one key value; false when the value cannot be
// read as the column's type (so nothing can match).
bool MakeMatcher(const TColumnData& data, const Variant& key, TLocateOptions options,
                 KeyMatcher& m) {
    m.Data = &data;
    // An empty key looks for null cells, whatever the column's type.
    if (VarIsClear(key)) {
        m.Kind = KeyMatcher::Null;
        return true;
    }
    try {
        switch (data.Storage()) {
        case TColumnStorage::Integer: {
            // A scaled column is compared in Currency units: a key of 1.5 becomes 15000.
            if (data.Scaled()) {
                m.Kind = KeyMatcher::Int;
                m.I = key.AsCurrency().Value;
                return true;
            }
            const double d = key.AsDouble();
            // A key with a fraction, such as 2.5, cannot equal an integer cell.
            if (std::trunc(d) != d)
                return false;
            m.Kind = KeyMatcher::Int;
            // Integer keys are read directly, because a double cannot hold each integer above 2^53
            // exactly.
            m.I = key.Type() == varCurrency || key.IsString() || key.Type() == varDouble
                      ? static_cast<std::int64_t>(d)
                      : key.AsInt64();
            return true;
        }
        case TColumnStorage::Float:
            if (key.Type() == varCurrency) {
                m.Kind = KeyMatcher::Money;
                m.Cents = key.AsCurrency().Value;
            } else {
                m.Kind = KeyMatcher::Real;
                m.D = key.AsDouble();
            }
            return true;
        case TColumnStorage::Date:
            m.Kind = KeyMatcher::Real;
            m.D = key.AsDate();
            return true;
        case TColumnStorage::Boolean:
            m.Kind = KeyMatcher::Bool;
            m.B = key.AsBoolean();
            return true;
        case TColumnStorage::Text:
            m.Kind = KeyMatcher::Text;
            m.S = key.AsString();
            m.Case = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            m.Partial = (options & loPartialKey) != 0;
            return true;
        case TColumnStorage::Binary:
            m.Kind = KeyMatcher::Bytes;
            // Binary keys are given as hexadecimal text: "0aff" stands for the two bytes 0A and
            // FF.
            m.Raw = QByteArray::fromHex(key.AsString().toLatin1());
            return true;
        }
    } catch (const EVariantError&) {
        // A key that cannot be converted makes Locate return false instead of throwing.
        return false;
    }
    return false;
}

// The next view index from `from` whose first key cell equals `key`
// (`count` when none): a loop of its own so that it stays in registers.
template <typename T>
[[gnu::noinline]] std::size_t FindEqual(const T* values, const std::uint32_t* perm,
                                        std::size_t from, std::size_t count, T key) {
    // With a permutation, index i stands for row perm[i]; without one, the index is the row
    // itself.
    if (perm) {
        for (std::size_t i = from; i < count; ++i)
            if (values[perm[i]] == key)
                return i;
    } else {
        for (std::size_t i = from; i < count; ++i)
            if (values[i] == key)
                return i;
    }
    return count;
}

// First view index whose row satisfies every matcher; numeric first keys
// are scanned with FindEqual, the others checked on its hits.
std::int64_t Scan(const TRowView& view, const std::vector<KeyMatcher>& keys) {
    // Needs at least one key, which Locate ensures by refusing an empty list of names.
    const KeyMatcher& first = keys.front();
    const std::size_t count = view.Count;
    const auto rest = [&](std::size_t row) {
        for (std::size_t k = 1; k < keys.size(); ++k)
            if (!keys[k].Quick(row))
                return false;
        return true;
    };
    if (first.Kind == KeyMatcher::Int || first.Kind == KeyMatcher::Real) {
        // When a hit is rejected, ++i resumes the search just behind it; without that step the
        // same hit would be found forever.
        for (std::size_t i = 0;; ++i) {
            i = first.Kind == KeyMatcher::Int
                    ? FindEqual(first.Ints, view.Perm, i, count, first.I)
                    : FindEqual(first.Reals, view.Perm, i, count, first.D);
            if (i >= count)
                return -1;
            const std::size_t row = view.Row(i);
            // FindEqual looks at raw values only, and a null cell may hold a number equal to the
            // key, so nulls are sorted out here.
            if ((!first.Nulls || !first.Nulls[row]) && rest(row))
                return static_cast<std::int64_t>(i);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t row = view.Row(i);
        if (first.Match(row) && rest(row))
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

} // namespace

// Searches the current view from its first record, not from the current one. If nothing matches,
// it returns false with the position unchanged and no scroll handler called.
bool TDataSet::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckActive();
    QStringList names;
    qsizetype from = 0;
    // Runs one step past the end so that the last name is closed like the others. Empty parts are
    // dropped: "ID; Name," gives ID and Name.
    for (qsizetype i = 0; i <= keyFields.size(); ++i) {
        if (i < keyFields.size() && keyFields[i] != u';' && keyFields[i] != u',')
            continue;
        const QString part = keyFields.mid(from, i - from).trimmed();
        if (!part.isEmpty())
            names << part;
        from = i + 1;
    }
    if (names.isEmpty())
        throw EDatabaseError(ErrorText(QStringLiteral("No key fields given")));
    const RowStore& store = *CursorStore();
    std::vector<int> columns;
    for (const QString& name : names) {
        // Looked up in the store rather than among the fields, so a hidden column can serve as a
        // key too.
        columns.push_back(store.IndexOf(name));
        if (columns.back() < 0)
            throw EDatabaseError(ErrorText(QStringLiteral("Field '%1' not found").arg(name)));
    }
    std::vector<KeyMatcher> keys(static_cast<std::size_t>(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int column = columns[static_cast<std::size_t>(i)];
        Variant key;
        if (names.size() == 1) {
            // A single key may come bare or as an array of one element, which is unwrapped.
            // Indexing starts at LowBound, as an array need not begin at 0.
            key = keyValues.IsArray() && keyValues.ElementCount() == 1
                      ? keyValues[keyValues.LowBound()]
                      : keyValues;
        } else {
            if (!keyValues.IsArray() || keyValues.ElementCount() != names.size())
                throw EDatabaseError(
                    ErrorText(QStringLiteral("Locate on %1 fields needs an array of %1 values")
                                  .arg(names.size())));
            key = keyValues[keyValues.LowBound() + static_cast<int>(i)];
        }
        if (!MakeMatcher(store.Column(column), key, options, keys[static_cast<std::size_t>(i)]))
            return false;
    }
    // Scan and Quick read the raw pointers that are set here.
    for (KeyMatcher& k : keys)
        k.Prepare();
    const TRowView view = CursorView();
    const std::int64_t found = Scan(view, keys);
    if (found < 0)
        return false;
    // The view index counts from 0 and records from 1, so index 0 is record 1.
    MoveToRecNo(static_cast<int>(found + 1));
    return true;
}

// --- TDataSource -------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : QObject(nullptr), TComponent(AOwner) {}

TDataSource::~TDataSource() {
    // The links hear that the data goes; the source's own handlers do not run
    // while it is being destroyed.
    OnDataChange = nullptr;
    OnStateChange = nullptr;
    SetDataSet(nullptr);
    const std::vector<TDataLink*> links = FLinks;
    // Links may outlive the source. Without this, their destructors would reach into the list of a
    // source that is gone.
    for (TDataLink* l : links)
        l->FDataSource = nullptr;
    FLinks.clear();
}

// A disabled source reports dsInactive even if its data set is open, so its links act as if it
// were closed.
TDataSetState TDataSource::State() const {
    return FDataSet && FEnabled ? FDataSet->State() : dsInactive;
}

// Called both by the data set's destructor and by Notification; whichever comes second finds
// FDataSet null and does nothing.
void TDataSource::Detach() {
    if (!FDataSet)
        return;
    auto& list = FDataSet->FDataSources;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    RemoveFreeNotification(FDataSet);
    // Cleared before the event, so that links asking for the data set or state already see none.
    FDataSet = nullptr;
    DataEvent(deUpdateState, 0);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == FDataSet)
        return;
    if (FDataSet) {
        auto& list = FDataSet->FDataSources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        RemoveFreeNotification(FDataSet);
    }
    FDataSet = dataSet;
    if (FDataSet) {
        FDataSet->FDataSources.push_back(this);
        // Asks to be told when the data set is freed; Notification then detaches from it.
        FreeNotification(FDataSet);
    }
    DataEvent(deUpdateState, 0);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataSet && AComponent == static_cast<TComponent*>(FDataSet))
        Detach();
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    DataEvent(deUpdateState, 0);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
    // State events pass even when disabled, since that is how the links learn that the source was
    // switched off.
    if (!FEnabled && event != deUpdateState)
        return;
    const std::vector<TDataLink*> links = FLinks;
    for (TDataLink* l : links) {
        // An earlier link's handler may have removed or destroyed this one; the copied list would
        // still name it.
        if (std::find(FLinks.begin(), FLinks.end(), l) == FLinks.end())
            continue;
        switch (event) {
        case deUpdateState:
            l->ActiveChanged();
            break;
        case deDataSetChange:
            l->DataSetChanged();
            break;
        case deDataSetScroll:
            l->DataSetScrolled(static_cast<int>(info));
            break;
        case deLayoutChange:
            l->LayoutChanged();
            break;
        case deRecordChange:
        case deFieldChange:
            // For record and field events, info carries a TField pointer in integer form.
            l->RecordChanged(reinterpret_cast<TField*>(info));
            break;
        }
    }
    if (event == deUpdateState) {
        if (OnStateChange)
            OnStateChange(this);
        // A state change also counts as new data, but only if there is an open data set to read
        // from.
        if (State() == dsBrowse && OnDataChange)
            OnDataChange(this, nullptr);
    } else if (OnDataChange) {
        // A null field tells the handler that the change is not limited to one field.
        TField* field = event == deRecordChange || event == deFieldChange
                            ? reinterpret_cast<TField*>(info)
                            : nullptr;
        OnDataChange(this, field);
    }
}

// --- TDataLink ---------------------------------------------------------------

TDataLink::~TDataLink() {
    if (FDataSource) {
        auto& list = FDataSource->FLinks;
        // Leaves the source's list, so that later events do not call a destroyed link.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == FDataSource)
        return;
    if (FDataSource) {
        auto& list = FDataSource->FLinks;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FDataSource = source;
    if (FDataSource)
        FDataSource->FLinks.push_back(this);
    // Called for a null source too, so that the link notices it has lost its data.
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const {
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

bool TDataLink::Active() const {
    return FDataSource && FDataSource->State() == dsBrowse;
}

void TDataLink::DataSetScrolled(int) {
    // The distance is ignored here: a scroll is treated like a change of the whole data set.
    DataSetChanged();
}
