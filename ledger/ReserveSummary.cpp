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
    if (std::find(storages.begin(), storages.end(), storage) == storages.end())
        throw EDatabaseError(
            QStringLiteral("按账套汇总: 字段 %1 的类型不能汇总").arg(QLatin1String(name)));
    return column;
}

// Account-set numbers below this go through a direct table; larger (or
// negative) ones through a hash map.
constexpr std::int64_t DirectBooks = 1 << 20;

} // namespace

int TReserveSummary::KeptDecimals() {
    return ShownDecimals + TSelectionTotals::kGuardDigits;
}

QString TReserveSummary::AmountFormat() {
    return AmountMask;
}

void TReserveSummary::Clear() {
    FEntries.clear();
    FTotal = TReserveSummaryEntry();
}

void TReserveSummary::Build(const std::shared_ptr<const RowStore>& rows, TRowView view,
                            const std::function<bool(std::uint32_t)>& keep) {
    Clear();
    if (!rows)
        return;
    const RowStore& store = *rows;
    const int bookColumn = RequireColumn(store, "l_ztbh", {TColumnStorage::Integer});
    const int dateColumn = RequireColumn(store, "d_rq", {TColumnStorage::Date});
    RequireColumn(store, "l_tzlb", {TColumnStorage::Integer});
    RequireColumn(store, "en_je", {TColumnStorage::Integer, TColumnStorage::Float});
    const TColumnData& books = store.Column(bookColumn);
    const TColumnData& dates = store.Column(dateColumn);

    // One set of running totals per account set, declared as the ledger's
    // footer declares its signed sums.
    const std::vector<TAmountSum> sums = {
        {QStringLiteral("en_je"), KeptDecimals(), QStringLiteral("l_tzlb"), {{1, 1}}},
        {QStringLiteral("en_je"), KeptDecimals(), QStringLiteral("l_tzlb"), {{2, 1}}},
    };
    struct TGroup {
        TReserveSummaryEntry Entry;
        TSelectionTotals Totals;
    };
    std::vector<TGroup> groups;
    std::vector<std::int32_t> direct;
    std::unordered_map<std::int64_t, std::int32_t> hashed;
    std::int32_t nullGroup = -1;
    auto newGroup = [&](bool hasBook, std::int64_t book) {
        TGroup& g = groups.emplace_back();
        g.Entry.HasBook = hasBook;
        g.Entry.Book = book;
        g.Totals.Declare(rows, sums);
        return static_cast<std::int32_t>(groups.size() - 1);
    };
    auto groupOf = [&](std::uint32_t row) -> std::int32_t {
        if (books.IsNull(row)) {
            if (nullGroup < 0)
                nullGroup = newGroup(false, 0);
            return nullGroup;
        }
        const std::int64_t book = books.Int(row);
        if (book >= 0 && book < DirectBooks) {
            const auto at = static_cast<std::size_t>(book);
            if (at >= direct.size())
                direct.resize(std::max<std::size_t>(at + 1, direct.size() * 2), -1);
            std::int32_t& slot = direct[at];
            if (slot < 0)
                slot = newGroup(true, book);
            return slot;
        }
        auto [it, added] = hashed.try_emplace(book, -1);
        if (added)
            it->second = newGroup(true, book);
        return it->second;
    };

    std::int32_t lastGroup = -1;
    std::int64_t lastBook = 0;
    for (std::size_t i = 0; i < view.Count; ++i) {
        const std::uint32_t row = view.Row(i);
        if (keep && !keep(row))
            continue;
        // Rows of one account set usually come together.
        std::int32_t at = lastGroup;
        if (at < 0 || books.IsNull(row) || !groups[static_cast<std::size_t>(at)].Entry.HasBook ||
            books.Int(row) != lastBook) {
            at = groupOf(row);
            lastGroup = at;
            lastBook = groups[static_cast<std::size_t>(at)].Entry.Book;
        }
        TGroup& g = groups[static_cast<std::size_t>(at)];
        g.Totals.AddRow(row);
        if (!dates.IsNull(row)) {
            const double date = dates.Real(row);
            if (!g.Entry.HasDates) {
                g.Entry.HasDates = true;
                g.Entry.First = g.Entry.Last = date;
            } else {
                g.Entry.First = std::min(g.Entry.First, date);
                g.Entry.Last = std::max(g.Entry.Last, date);
            }
        }
    }

    FEntries.reserve(groups.size());
    for (TGroup& g : groups) {
        g.Entry.Rows = g.Totals.RowCount();
        g.Entry.Accrued = g.Totals.Scaled(0);
        g.Entry.WrittenBack = g.Totals.Scaled(1);
        FEntries.push_back(g.Entry);
    }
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
    column("l_ztbh", adInteger);
    column("l_hs", adBigInt);
    column("en_jt", adDouble);
    column("en_hb", adDouble);
    column("en_je", adDouble);
    column("d_first", adDate);
    column("d_last", adDate);
    store->Reserve(FEntries.size());
    for (const TReserveSummaryEntry& e : FEntries) {
        store->AppendRow({e.HasBook ? Variant(e.Book) : Null(), Variant(e.Rows),
                          Variant(Shown(e.Accrued)), Variant(Shown(e.WrittenBack)),
                          Variant(Shown(e.Net())), e.HasDates ? Variant::FromDate(e.First) : Null(),
                          e.HasDates ? Variant::FromDate(e.Last) : Null()});
    }
    return Recordset::Create(std::move(store));
}
