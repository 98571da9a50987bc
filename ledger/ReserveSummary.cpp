/*
 * Sums a ledger's rows per account set: row count, accrued and written-back amounts, and first and
 * last date, plus a grand total over the sets. Build finds the needed columns, makes one pass over
 * the view that adds each kept row into its set's group, then turns the groups into sorted entries
 * and totals those. Amounts stay scaled integers throughout and become doubles only in Shown, so
 * the order of the rows does not alter a sum. ToRecordset lays the entries out as a table and
 * therefore needs a Build or BuildFromFrame first; without one it gives columns and no rows.
 */
#include "ledger/ReserveSummary.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ledger/ShownRows.h"
#include "listframe/SelectionTotals.h"
#include "rtl/SysUtils.h"

namespace {

const QString AmountMask = QStringLiteral(",##0.00######");

// The column `name` of `rows`, of one of the storages given.
int RequireColumn(const RowStore& rows, const char* name,
                  std::initializer_list<TColumnStorage> storages) {
    const int column = rows.IndexOf(QString::fromLatin1(name));
    if (column < 0)
        throw EDatabaseError(QStringLiteral("按账套汇总: 缺少字段 %1").arg(QLatin1String(name)));
    const TColumnStorage storage = rows.Column(column).Storage();
    // The storage is checked here because Build reads the raw vectors through Ints() or Reals()
    // and picks between them by storage alone.
    if (std::find(storages.begin(), storages.end(), storage) == storages.end())
        throw EDatabaseError(
            QStringLiteral("按账套汇总: 字段 %1 的类型不能汇总").arg(QLatin1String(name)));
    return column;
}

// Account-set numbers below this go through a direct table; larger (or
// negative) ones through a hash map.
constexpr std::int64_t DirectBooks = 1 << 20;

} // namespace

// The scale of every stored sum: Build multiplies amounts up by ten to this power and Shown takes
// the same power out again, so both must keep using this one function.
int TReserveSummary::KeptDecimals() {
    return ShownDecimals + TSelectionTotals::kGuardDigits;
}

QString TReserveSummary::AmountFormat() {
    return AmountMask;
}

// The total is reset along with the entries because Build adds onto FTotal rather than assigning
// it.
void TReserveSummary::Clear() {
    FEntries.clear();
    FTotal = TReserveSummaryEntry();
}

void TReserveSummary::Build(const std::shared_ptr<const RowStore>& rows, TRowView view,
                            const std::function<bool(std::uint32_t)>& keep) {
    // Clearing comes before the column checks, so a Build that throws over a missing or unsuitable
    // column leaves an empty summary, not the previous one.
    Clear();
    if (!rows)
        return;
    const RowStore& store = *rows;
    const TColumnData& books =
        store.Column(RequireColumn(store, "l_ztbh", {TColumnStorage::Integer}));
    const TColumnData& dates = store.Column(RequireColumn(store, "d_rq", {TColumnStorage::Date}));
    const TColumnData& kinds =
        store.Column(RequireColumn(store, "l_tzlb", {TColumnStorage::Integer}));
    const TColumnData& amounts = store.Column(
        RequireColumn(store, "en_je", {TColumnStorage::Integer, TColumnStorage::Float}));

    // The amounts become exact integers as the ledger footer's signed sums
    // make them (TSelectionTotals), which count nothing when the kind is
    // not a plain integer.
    const TSelectionTotals::TScale scale(KeptDecimals());
    // When this is false the rows and dates are still gathered, and both amounts stay zero for
    // every set.
    const bool sums = !kinds.Scaled();

    // One group per account set, by a dense number in order of appearance.
    // The sums run in 64 bits; a part that would overflow them moves into
    // the 128-bit spill, so the total is exact in any case.
    struct TGroup {
        std::int64_t Rows = 0;
        std::int64_t Accrued = 0;
        std::int64_t WrittenBack = 0;
        // First and Last hold no date until HasDates is set; their 0 would otherwise read as a
        // real day, 1899-12-30.
        bool HasDates = false;
        double First = 0;
        double Last = 0;
    };
    // Runs parallel to the groups: newGroup appends to both vectors, so one number indexes either.
    // The wide sums and the set's identity sit here, apart from the fields touched for nearly
    // every row.
    struct TSpill {
        bool HasBook = false;
        std::int64_t Book = 0;
        TInt128 Accrued;
        TInt128 WrittenBack;
    };
    std::vector<TGroup> groups;
    std::vector<TSpill> spills;
    std::vector<std::int32_t> direct;
    std::unordered_map<std::int64_t, std::int32_t> hashed;
    std::int32_t nullGroup = -1;
    auto newGroup = [&](bool hasBook, std::int64_t book) {
        groups.emplace_back();
        spills.push_back({hasBook, book, {}, {}});
        return static_cast<std::int32_t>(groups.size() - 1);
    };
    // Gives the group number of a set, creating the group on first sight. Without a book the
    // second argument is ignored, so all Null rows share one group whatever value lies under the
    // Null.
    auto groupOf = [&](bool hasBook, std::int64_t book) -> std::int32_t {
        if (!hasBook) {
            if (nullGroup < 0)
                nullGroup = newGroup(false, 0);
            return nullGroup;
        }
        if (book >= 0 && book < DirectBooks) {
            const auto at = static_cast<std::size_t>(book);
            // Grows to at least double, so rising book numbers do not resize each time: with 100
            // slots, book 150 makes 200 and book 5000 makes 5001. New slots hold -1, meaning no
            // group yet.
            if (at >= direct.size())
                direct.resize(std::max<std::size_t>(at + 1, direct.size() * 2), -1);
            std::int32_t& slot = direct[at];
            if (slot < 0)
                slot = newGroup(true, book);
            return slot;
        }
        // The -1 is only a placeholder; newGroup leaves this map alone, so the iterator is still
        // good when the real number is written.
        auto [it, added] = hashed.try_emplace(book, -1);
        if (added)
            it->second = newGroup(true, book);
        return it->second;
    };
    const auto add = [](std::int64_t& running, TInt128& spill, std::int64_t v) {
        // Added as unsigned because signed overflow is undefined. For example, 9e18 + 1e18 wraps
        // to a negative sum while both operands are positive: the 9e18 goes to the spill and
        // running restarts at 1e18, so nothing is lost.
        const auto sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(running) +
                                                   static_cast<std::uint64_t>(v));
        // Both of one sign and the sum of the other: it overflowed.
        if (((running ^ sum) & (v ^ sum)) < 0) [[unlikely]] {
            spill += running;
            running = v;
        } else {
            running = sum;
        }
    };

    // The raw columns: the loop runs once per row.
    const auto nullsOf = [](const TColumnData& c) {
        // A null pointer stands for a column without Nulls, which lets the loop skip the per-row
        // flag lookup.
        return c.HasNulls() ? c.Nulls().data() : nullptr;
    };
    const std::int64_t* bookValues = books.Ints().data();
    const double* dateValues = dates.Reals().data();
    const std::int64_t* kindValues = kinds.Ints().data();
    const bool realAmounts = amounts.Storage() == TColumnStorage::Float;
    const double* realValues = realAmounts ? amounts.Reals().data() : nullptr;
    // Just one of realValues and intValues is set; realAmounts tells which may be read.
    const std::int64_t* intValues = realAmounts ? nullptr : amounts.Ints().data();
    const bool currency = amounts.Scaled();
    const std::uint8_t* bookNulls = nullsOf(books);
    const std::uint8_t* dateNulls = nullsOf(dates);
    const std::uint8_t* kindNulls = nullsOf(kinds);
    const std::uint8_t* amountNulls = nullsOf(amounts);

    for (std::size_t i = 0; i < view.Count; ++i) {
        const std::uint32_t row = view.Perm ? view.Perm[i] : static_cast<std::uint32_t>(i);
        if (keep && !keep(row))
            continue;
        std::int32_t at = -1;
        if (!(bookNulls && bookNulls[row])) {
            // The unsigned cast turns a negative book into a huge slot, so one compare rejects
            // both ends. Doubling can take the table past DirectBooks; slots up there stay -1, and
            // such books still reach the hash map through groupOf.
            const auto slot = static_cast<std::uint64_t>(bookValues[row]);
            if (slot < direct.size())
                at = direct[slot];
        }
        if (at < 0) [[unlikely]]
            at = groupOf(!(bookNulls && bookNulls[row]), bookValues[row]);
        // Taken only after groupOf, which may append a group and so move the vector's storage.
        TGroup& g = groups[static_cast<std::size_t>(at)];
        // Rows and dates are counted before the amount checks, so a row with a Null amount or
        // another kind still shows in its set's count and date span.
        ++g.Rows;
        if (!(dateNulls && dateNulls[row])) {
            const double date = dateValues[row];
            if (!g.HasDates) {
                g.HasDates = true;
                g.First = g.Last = date;
            } else {
                g.First = std::min(g.First, date);
                g.Last = std::max(g.Last, date);
            }
        }
        if (!sums || (kindNulls && kindNulls[row]) || (amountNulls && amountNulls[row]))
            continue;
        const std::int64_t kind = kindValues[row];
        if (kind != 1 && kind != 2)
            continue;
        TSpill& spill = spills[static_cast<std::size_t>(at)];
        std::int64_t& running = kind == 1 ? g.Accrued : g.WrittenBack;
        TInt128& spilled = kind == 1 ? spill.Accrued : spill.WrittenBack;
        // Integer amounts go straight into the 128-bit sum; only real amounts use the 64-bit
        // running sums.
        if (!realAmounts) {
            spilled += scale.Integer(intValues[row], currency);
            continue;
        }
        std::int64_t v = 0;
        // The common case fits 64 bits and takes the cheap addition; a larger value is scaled in
        // 128 bits and bypasses running.
        if (scale.RealFits(realValues[row], v)) [[likely]]
            add(running, spilled, v);
        else
            spilled += scale.Real(realValues[row]);
    }

    FEntries.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const TGroup& g = groups[i];
        const TSpill& spill = spills[i];
        TReserveSummaryEntry e;
        e.HasBook = spill.HasBook;
        e.Book = spill.Book;
        e.Rows = g.Rows;
        // Neither part is the sum by itself: the spill holds what was moved out or was too wide,
        // the group what is still running.
        e.Accrued = spill.Accrued + g.Accrued;
        e.WrittenBack = spill.WrittenBack + g.WrittenBack;
        e.HasDates = g.HasDates;
        e.First = g.First;
        e.Last = g.Last;
        FEntries.push_back(e);
    }
    // The Null set comes first, then the books in ascending order. Each set has one entry, so no
    // two compare equal and the order is fully determined.
    std::sort(FEntries.begin(), FEntries.end(),
              [](const TReserveSummaryEntry& a, const TReserveSummaryEntry& b) {
                  if (a.HasBook != b.HasBook)
                      return !a.HasBook;
                  return a.Book < b.Book;
              });
    FTotal.HasBook = false;
    for (const TReserveSummaryEntry& e : FEntries) {
        FTotal.Rows += e.Rows;
        FTotal.Accrued += e.Accrued;
        FTotal.WrittenBack += e.WrittenBack;
        if (e.HasDates) {
            // HasDates is set last because both lines test it: for the first dated entry they must
            // take its dates as they are, not compare them with the initial 0.
            FTotal.First = FTotal.HasDates ? std::min(FTotal.First, e.First) : e.First;
            FTotal.Last = FTotal.HasDates ? std::max(FTotal.Last, e.Last) : e.Last;
            FTotal.HasDates = true;
        }
    }
}

void TReserveSummary::BuildFromFrame(TBaseListFrame& frame) {
    const TShownRows shown = ShownRowsOf(frame);
    if (shown.Rows)
        Build(shown.Rows, shown.View, shown.Keep);
    else
        Clear();
}

// Drops the guard digits while the value is still an integer, then divides by the remaining power
// of ten in long double, narrowing to double only at the end.
double TReserveSummary::Shown(const TInt128& scaled) {
    const TInt128 r = scaled.DividedByPowerOfTen(KeptDecimals() - ShownDecimals);
    return static_cast<double>(r.ToLongDouble() /
                               static_cast<long double>(TInt128::PowerOfTen(ShownDecimals)));
}

RecordsetPtr TReserveSummary::ToRecordset() const {
    auto store = std::make_shared<RowStore>();
    auto column = [&store](const char* name, DataTypeEnum type) {
        TColumnInfo info;
        info.Name = info.XmlName = QString::fromLatin1(name);
        info.Type = type;
        store->AddColumn(info);
    };
    // The values in AppendRow below are matched by position, so a column added or moved here must
    // be changed there too.
    column("l_ztbh", adInteger);
    column("l_hs", adBigInt);
    column("en_jt", adDouble);
    column("en_hb", adDouble);
    column("en_je", adDouble);
    column("d_first", adDate);
    column("d_last", adDate);
    store->Reserve(FEntries.size());
    // Only the sets become rows; FTotal is not among them. The net is converted from the exact
    // sums rather than taken as the difference of two rounded doubles.
    for (const TReserveSummaryEntry& e : FEntries) {
        store->AppendRow({e.HasBook ? Variant(e.Book) : Null(), Variant(e.Rows),
                          Variant(Shown(e.Accrued)), Variant(Shown(e.WrittenBack)),
                          Variant(Shown(e.Net())), e.HasDates ? Variant::FromDate(e.First) : Null(),
                          e.HasDates ? Variant::FromDate(e.Last) : Null()});
    }
    return Recordset::Create(std::move(store));
}
