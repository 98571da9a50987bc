#include "lwVariantList.h"

#include "rtl/SysUtils.h"

void TVariantList::CheckIndex(int index, int limit) const {
    if (index < 0 || index > limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TVariantList::Add(const Variant& value) {
    FItems.append(value);
    ++FRevision;
    return Count() - 1;
}

void TVariantList::Insert(int index, const Variant& value) {
    CheckIndex(index, Count());
    FItems.insert(index, value);
    ++FRevision;
}

void TVariantList::Delete(int index) {
    CheckIndex(index, Count() - 1);
    FItems.removeAt(index);
    ++FRevision;
}

const Variant& TVariantList::Get(int index) const {
    CheckIndex(index, Count() - 1);
    return FItems.at(index);
}

void TVariantList::Put(int index, const Variant& value) {
    CheckIndex(index, Count() - 1);
    FItems[index] = value;
    ++FRevision;
}

int TVariantList::IndexOf(const Variant& value) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems.at(i) == value)
            return i;
    return -1;
}
