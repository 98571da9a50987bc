/*
 * Stores texts with object pointers, splits and joins them, and finds them by text or by integer.
 * The base class builds on Count, Get, Insert, Delete and Clear, so a derived list that supplies
 * those gets the name=value, line and delimited forms. Compound edits close their update before
 * rethrowing, so an exception leaves the count balanced. A change of text in TStringList calls
 * Changing, drops both search indexes, edits, then calls Changed; that order keeps the lazily
 * built indexes in step with the items.
 */
#include "Classes.h"

#include "SysUtils.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool IsBlank(QChar c) {
    return c.unicode() <= 0x20;
}

// Lists up to this length are searched item by item: building an index
// would cost more than it saves.
constexpr int kIndexedFrom = 16;

} // namespace

// ---- TStrings ---------------------------------------------------------------

TStrings::~TStrings() = default;

void TStrings::CheckIndex(int Index, bool AllowEnd) const {
    if (Index < 0 || Index > Count() || (Index == Count() && !AllowEnd))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

int TStrings::CompareStrings(const QString& S1, const QString& S2) const {
    return AnsiCompareText(S1, S2);
}

// Replaces by deleting and inserting, so the object is read first: after Delete it could no longer
// be fetched by Index. This class's GetObject also rejects a bad Index before anything changes.
void TStrings::Put(int Index, const QString& S) {
    TObject* object = GetObject(Index);
    BeginUpdate();
    try {
        Delete(Index);
        InsertObject(Index, S, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TObject* TStrings::GetObject(int Index) const {
    CheckIndex(Index);
    return nullptr;
}

void TStrings::PutObject(int Index, TObject*) {
    CheckIndex(Index);
}

// Goes through Insert and then PutObject. A derived Insert must not call this version, since the
// two would then call one another without end; TStringList overrides both and puts the work in its
// InsertObject.
void TStrings::InsertObject(int Index, const QString& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

int TStrings::Add(const QString& S) {
    const int index = Count();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const QString& S, TObject* AObject) {
    const int index = Count();
    InsertObject(index, S, AObject);
    return index;
}

void TStrings::AddStrings(const TStrings& Strings) {
    // A copy first, so that adding a list to itself doubles it.
    QList<std::pair<QString, TObject*>> items;
    for (int i = 0; i < Strings.Count(); ++i)
        items.append({Strings.Get(i), Strings.GetObject(i)});
    BeginUpdate();
    try {
        for (const auto& [text, object] : items)
            AddObject(text, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(const TStrings& Source) {
    if (&Source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        AddStrings(Source);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(const QStringList& Source) {
    BeginUpdate();
    try {
        Clear();
        for (const QString& s : Source)
            Add(s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QStringList TStrings::ToStringList() const {
    QStringList list;
    list.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        list.append(Get(i));
    return list;
}

int TStrings::IndexOf(const QString& S) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), S) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

// The first "=" splits: "a=b=c" gives the name "a" here and the value "b=c" in ValueFromIndex.
QString TStrings::Names(int Index) const {
    const QString s = Get(Index);
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.left(eq);
}

QString TStrings::ValueFromIndex(int Index) const {
    const QString s = Get(Index);
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.mid(eq + 1);
}

int TStrings::IndexOfName(const QString& Name) const {
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        const qsizetype eq = s.indexOf(u'=');
        // An item without "=" has no name and is passed over even when Name is empty, while "=x"
        // matches an empty Name.
        if (eq >= 0 && CompareStrings(s.left(eq), Name) == 0)
            return i;
    }
    return -1;
}

QString TStrings::Values(const QString& Name) const {
    const int i = IndexOfName(Name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

// Acts on the first item with the name. A replaced item takes the spelling of Name given here; an
// empty Value for an absent name changes nothing.
void TStrings::SetValues(const QString& Name, const QString& Value) {
    int i = IndexOfName(Name);
    if (Value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    if (i < 0)
        Add(Name + QLatin1Char('=') + Value);
    else
        Put(i, Name + QLatin1Char('=') + Value);
}

QString TStrings::Text() const {
    QString text;
    for (int i = 0; i < Count(); ++i)
        text += Get(i) + FLineBreak;
    return text;
}

void TStrings::SetText(const QString& Value) {
    BeginUpdate();
    try {
        Clear();
        const qsizetype n = Value.size();
        qsizetype i = 0;
        while (i < n) {
            const qsizetype start = i;
            while (i < n && Value[i] != u'\r' && Value[i] != u'\n')
                ++i;
            Add(Value.mid(start, i - start));
            // CR is tried before LF, so CR LF counts as one break while LF CR counts as two. The
            // text "a", CR LF, CR LF, "b" gives "a", "" and "b".
            if (i < n && Value[i] == u'\r')
                ++i;
            if (i < n && Value[i] == u'\n')
                ++i;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TStrings::DelimitedText() const {
    // Joined plainly, one empty item would give an empty text, which SetDelimitedText reads as no
    // items; a pair of quotes reads back as one empty item.
    if (Count() == 1 && Get(0).isEmpty())
        return QString(2, FQuoteChar);
    QString text;
    for (int i = 0; i < Count(); ++i) {
        QString s = Get(i);
        bool quote = false;
        for (QChar c : s)
            if (IsBlank(c) || c == FQuoteChar || c == FDelimiter) {
                quote = true;
                break;
            }
        if (quote)
            s = FQuoteChar + s.replace(FQuoteChar, QString(2, FQuoteChar)) + FQuoteChar;
        if (i > 0)
            text += FDelimiter;
        text += s;
    }
    return text;
}

void TStrings::SetDelimitedText(const QString& Value) {
    BeginUpdate();
    try {
        Clear();
        const qsizetype n = Value.size();
        qsizetype p = 0;
        while (p < n && IsBlank(Value[p]))
            ++p;
        // At the top of each round p stands on the first character of an item. A blank ends a
        // plain item as a Delimiter does, so with the defaults a b,c gives three items.
        while (p < n) {
            QString item;
            if (Value[p] == FQuoteChar) {
                ++p;
                while (p < n) {
                    if (Value[p] == FQuoteChar) {
                        if (p + 1 < n && Value[p + 1] == FQuoteChar) {
                            item += FQuoteChar;
                            p += 2;
                            continue;
                        }
                        ++p; // the closing quote
                        break;
                    }
                    item += Value[p++];
                }
            } else {
                // A Delimiter right at the start leaves p in place and yields an empty item; the
                // skip further down then moves past it, so the loop still advances.
                const qsizetype start = p;
                while (p < n && !IsBlank(Value[p]) && Value[p] != FDelimiter)
                    ++p;
                item = Value.mid(start, p - start);
            }
            Add(item);
            while (p < n && IsBlank(Value[p]))
                ++p;
            if (p < n && Value[p] == FDelimiter) {
                // With the defaults "a," gets its empty last item here, while the empty item of
                // "a,,b" comes from the next round.
                if (p + 1 == n)
                    Add(QString());
                do
                    ++p;
                while (p < n && IsBlank(Value[p]));
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TStrings::CommaText() const {
    // Read with the comma rule without touching this list's own settings.
    TStringList list;
    list.SetDelimiter(u',');
    list.SetQuoteChar(u'"');
    list.Assign(ToStringList());
    return list.DelimitedText();
}

void TStrings::SetCommaText(const QString& Value) {
    const QChar delimiter = FDelimiter, quote = FQuoteChar;
    FDelimiter = u',';
    FQuoteChar = u'"';
    try {
        SetDelimitedText(Value);
    } catch (...) {
        FDelimiter = delimiter;
        FQuoteChar = quote;
        throw;
    }
    FDelimiter = delimiter;
    FQuoteChar = quote;
}

void TStrings::BeginUpdate() {
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

// A call without a matching BeginUpdate is ignored. The count is lowered before
// SetUpdateState(false), so a handler told there finds UpdateCount() at 0.
void TStrings::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// ---- TStringList ------------------------------------------------------------

TStringList::TStringList() = default;
TStringList::~TStringList() = default;

QString TStringList::Get(int Index) const {
    CheckIndex(Index);
    return FItems[Index].Text;
}

// The keys of the text index depend on this setting, so a real change drops it. No change event is
// sent.
void TStringList::SetCaseSensitive(bool Value) {
    if (Value != FCaseSensitive)
        DropIndexes();
    FCaseSensitive = Value;
}

// Must give one key to texts that CompareStrings calls equal: IndexOf takes a missing key as
// absence without comparing any item.
QString TStringList::IndexKey(const QString& S) const {
    return FCaseSensitive ? S : AnsiCaseFolded(S);
}

void TStringList::BuildIndex() const {
    auto index = std::make_unique<QHash<QString, int>>();
    index->reserve(FItems.size());
    for (int i = 0; i < Count(); ++i) {
        QString key = IndexKey(FItems[i].Text);
        // A repeated key keeps its first position, as a search from the front would answer.
        if (!index->contains(key))
            index->insert(std::move(key), i);
    }
    FIndex = std::move(index);
}

int TStringList::IndexOf(const QString& S) const {
    if (Count() <= kIndexedFrom) {
        for (int i = 0; i < Count(); ++i)
            if (CompareStrings(FItems[i].Text, S) == 0)
                return i;
        return -1;
    }
    if (!FIndex)
        BuildIndex();
    const auto found = FIndex->constFind(IndexKey(S));
    if (found == FIndex->cend())
        return -1;
    // The index names the first candidate; the comparison itself decides.
    if (CompareStrings(FItems[*found].Text, S) == 0)
        return *found;
    // Reached when the first item with this key does not compare equal; a later one still might,
    // so the items are tried in turn.
    return TStrings::IndexOf(S);
}

// The items that are the decimal text of an integer, by value: a table over
// the values' range when they lie close together (account-set numbers,
// kinds), a hash otherwise. -1 where no item has the value.
struct TStringList::IntegerIndex {
    qint64 First = 0;
    // Item position by value minus First, -1 for a value that no item has.
    std::vector<int> Dense;
    QHash<qint64, int> Sparse;
    bool IsDense = false;

    int Find(qint64 value) const {
        if (IsDense) {
            // Unsigned: a value below First wraps beyond the table.
            const auto at = static_cast<quint64>(value) - static_cast<quint64>(First);
            // With First 10, the value 9 becomes 2^64 - 1 and fails the size test.
            return at < Dense.size() ? Dense[static_cast<std::size_t>(at)] : -1;
        }
        return Sparse.value(value, -1);
    }
};

namespace {

// Whether `text` is exactly QString::number of an integer, and which.
bool DecimalValue(const QString& text, qint64& value) {
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    // Writing the number back refuses other spellings: "007" and "-0" parse, but come back as "7"
    // and "0".
    return ok && text == QString::number(value);
}

} // namespace

void TStringList::DropIndexes() {
    FIndex.reset();
    FIntegerIndex.reset();
}

void TStringList::BuildIntegerIndex() const {
    auto index = std::make_unique<IntegerIndex>();
    std::vector<std::pair<qint64, int>> items;
    for (int i = 0; i < Count(); ++i) {
        qint64 value = 0;
        if (DecimalValue(FItems[i].Text, value))
            items.emplace_back(value, i);
    }
    if (!items.empty()) {
        qint64 low = items.front().first, high = low;
        for (const auto& item : items) {
            low = std::min(low, item.first);
            high = std::max(high, item.first);
        }
        // Unsigned subtraction holds the full distance even between the smallest and largest
        // qint64, where a signed one would overflow.
        const auto span = static_cast<quint64>(high) - static_cast<quint64>(low);
        // Allows about four slots per item plus 64. The values 10, 12 and 50 have span 40 against
        // a limit of 76 and get a table of 41 slots; 1 and 1000 have span 999 against 72 and go to
        // the hash.
        index->IsDense = span < 4 * static_cast<quint64>(items.size()) + 64;
        index->First = low;
        if (index->IsDense)
            index->Dense.assign(static_cast<std::size_t>(span) + 1, -1);
        else
            index->Sparse.reserve(static_cast<qsizetype>(items.size()));
        // The first item of a value wins, as IndexOf finds it.
        for (const auto& [value, i] : items) {
            if (index->IsDense) {
                int& slot = index->Dense[static_cast<std::size_t>(value - low)];
                if (slot < 0)
                    slot = i;
            } else if (!index->Sparse.contains(value)) {
                index->Sparse.insert(value, i);
            }
        }
    }
    FIntegerIndex = std::move(index);
}

int TStringList::IndexOfInteger(qint64 Value) const {
    // Such a text equals an item under CompareStrings only when the item is
    // that very text: case folding changes no digit and no minus sign.
    if (!FIntegerIndex)
        BuildIntegerIndex();
    return FIntegerIndex->Find(Value);
}

void TStringList::Put(int Index, const QString& S) {
    CheckIndex(Index);
    Changing();
    // Must follow Changing: an OnChanging handler may search the list and so build an index from
    // the old texts.
    DropIndexes();
    FItems[Index].Text = S;
    Changed();
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FItems[Index].Object;
}

// The indexes hold texts and positions, neither of which changes here, so they are kept.
void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FItems[Index].Object = AObject;
    Changed();
}

void TStringList::Insert(int Index, const QString& S) {
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const QString& S, TObject* AObject) {
    CheckIndex(Index, true);
    Changing();
    DropIndexes();
    FItems.insert(Index, Item{S, AObject});
    Changed();
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    DropIndexes();
    FItems.removeAt(Index);
    Changed();
}

void TStringList::Clear() {
    if (FItems.isEmpty())
        return;
    Changing();
    DropIndexes();
    FItems.clear();
    Changed();
}

int TStringList::CompareStrings(const QString& S1, const QString& S2) const {
    return FCaseSensitive ? QString::compare(S1, S2) : AnsiCompareText(S1, S2);
}

// Inside an update the flag is set before the handler runs, so changes made by the handler itself
// do not tell OnChanging again.
void TStringList::Changing() {
    if (UpdateCount() > 0) {
        if (FChangingSent)
            return;
        FChangingSent = true;
    }
    if (OnChanging)
        OnChanging(this);
}

void TStringList::Changed() {
    if (UpdateCount() > 0) {
        // Puts the event off until SetUpdateState reads the flag at the outermost EndUpdate.
        FChangedPending = true;
        return;
    }
    if (OnChange)
        OnChange(this);
}

// Runs at both ends of an update and clears both flags. The pending flag is copied and cleared
// before OnChange, so an update opened by the handler starts afresh. BeginUpdate, Add, Add,
// EndUpdate tells OnChanging once and OnChange once.
void TStringList::SetUpdateState(bool Updating) {
    FChangingSent = false;
    const bool pending = FChangedPending;
    FChangedPending = false;
    if (!Updating && pending && OnChange)
        OnChange(this);
}
