/*
 * Holds the entries either packed in FItems or behind a deferred FSource; reads go to the source
 * for as long as there is one. An edit of single entries first calls Materialize, then works on
 * FItems and calls Changed last, so that the revision and OnChange follow a finished edit. Defer
 * and Clear drop the old entries without copying them in.
 */
#include "lwVariantList.h"

#include "rtl/SysUtils.h"

void TVariantList::CheckIndex(int index, int limit) const {
    if (index < 0 || index > limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TVariantList::Defer(std::shared_ptr<const TVariantSource> source) {
    FItems.Clear();
    FSource = std::move(source);
    Changed();
}

void TVariantList::Materialize() {
    if (!FSource)
        return;
    // From here Count() answers from FItems, so the loop asks `source` itself, which the local
    // pointer keeps alive.
    const std::shared_ptr<const TVariantSource> source = std::move(FSource);
    FSource.reset();
    TPackedVariants items;
    const int count = source->Count();
    items.Reserve(count);
    Variant value;
    for (int i = 0; i < count; ++i) {
        source->GetInto(i, value);
        items.Append(value);
    }
    FItems = std::move(items);
}

int TVariantList::Add(const Variant& value) {
    Materialize();
    FItems.Append(value);
    Changed();
    return Count() - 1;
}

void TVariantList::Insert(int index, const Variant& value) {
    CheckIndex(index, Count());
    Materialize();
    FItems.Insert(index, value);
    Changed();
}

void TVariantList::Delete(int index) {
    // An empty list has the limit -1, which refuses every index. A refused index leaves a deferred
    // source in place, as the check comes before Materialize.
    CheckIndex(index, Count() - 1);
    Materialize();
    FItems.Remove(index);
    Changed();
}

void TVariantList::Clear() {
    // A deferred source counts as content even when it has no entries, so dropping it is told as a
    // change.
    if (FItems.IsEmpty() && !FSource)
        return;
    FItems.Clear();
    FSource.reset();
    Changed();
}

Variant TVariantList::Get(int index) const {
    CheckIndex(index, Count() - 1);
    if (FSource) {
        Variant value;
        FSource->GetInto(index, value);
        return value;
    }
    return FItems.Get(index);
}

void TVariantList::GetInto(int index, Variant& out) const {
    CheckIndex(index, Count() - 1);
    if (FSource)
        FSource->GetInto(index, out);
    else
        FItems.GetInto(index, out);
}

void TVariantList::Put(int index, const Variant& value) {
    CheckIndex(index, Count() - 1);
    Materialize();
    FItems.Replace(index, value);
    Changed();
}

int TVariantList::IndexOf(const Variant& value) const {
    // One variant is refilled for each entry, and a deferred list is searched without being copied
    // in.
    Variant entry;
    for (int i = 0; i < Count(); ++i) {
        GetInto(i, entry);
        if (entry == value)
            return i;
    }
    return -1;
}
