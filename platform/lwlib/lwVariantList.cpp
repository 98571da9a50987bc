/*
 * Guards the items in FItems: access by index passes CheckIndex first, so a bad index throws
 * before FItems is touched, and edits call Changed() once the items are altered.
 */
#include "lwVariantList.h"

#include "rtl/SysUtils.h"

// The limit is inclusive: with three items Insert passes 3, so it can add at the end, while Delete
// passes 2; on an empty list Delete passes -1, which refuses every index.
void TVariantList::CheckIndex(int index, int limit) const {
    if (index < 0 || index > limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TVariantList::Add(const Variant& value) {
    FItems.Append(value);
    Changed();
    return Count() - 1;
}

void TVariantList::Insert(int index, const Variant& value) {
    CheckIndex(index, Count());
    FItems.Insert(index, value);
    Changed();
}

void TVariantList::Delete(int index) {
    CheckIndex(index, Count() - 1);
    FItems.Remove(index);
    Changed();
}

void TVariantList::Clear() {
    // Clearing an empty list does not call Changed().
    if (FItems.IsEmpty())
        return;
    FItems.Clear();
    Changed();
}

Variant TVariantList::Get(int index) const {
    CheckIndex(index, Count() - 1);
    return FItems.Get(index);
}

void TVariantList::GetInto(int index, Variant& out) const {
    CheckIndex(index, Count() - 1);
    FItems.GetInto(index, out);
}

void TVariantList::Put(int index, const Variant& value) {
    CheckIndex(index, Count() - 1);
    FItems.Replace(index, value);
    Changed();
}

int TVariantList::IndexOf(const Variant& value) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems.Get(i) == value)
            return i;
    return -1;
}
