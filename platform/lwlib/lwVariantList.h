#pragma once
// TVariantList: the maker's ordered list of variants (a plain TObject, created
// empty and freed by whoever holds it). The entries are kept packed
// (TPackedVariants), a few dozen bytes for a row key of three fields; Get
// answers each as a value built anew.
//
// Entries compare with the variant's own equality (operator==): values by
// value, texts exactly, Null equal to Null, and variant arrays (row keys of
// several fields) equal when their bounds and all their elements are.
// An index outside 0..Count()-1 raises EListError. OnChange, when set, hears
// every change of the entries (after it is made).

#include "rtl/Method.h"
#include "rtl/PackedVariants.h"
#include "rtl/System.h"
#include "rtl/Variants.h"

class TVariantList : public TObject {
public:
    TVariantList() = default;

    // Appends and answers the new entry's index.
    int Add(const Variant& value);
    // Inserts before `index` (Count() appends).
    void Insert(int index, const Variant& value);
    // Removes the entry; later ones move up.
    void Delete(int index);
    Variant Get(int index) const;
    // Get into `out`, reusing its storage where it can: a walk over the
    // entries reads them without building each anew.
    void GetInto(int index, Variant& out) const;
    void Put(int index, const Variant& value);
    // Index of the first equal entry, -1 when none.
    int IndexOf(const Variant& value) const;
    int Count() const { return FItems.Count(); }
    void Clear();
    // Makes room for `count` entries in all; changes nothing else.
    void Reserve(int count) { FItems.Reserve(count); }
    // A number that changes with every change of the list, so that an index
    // kept beside the list can tell that it is out of date.
    quint64 Revision() const { return FRevision; }

    Variant operator[](int index) const { return Get(index); }

    TNotifyEvent OnChange;

private:
    void CheckIndex(int index, int limit) const;
    void Changed() {
        ++FRevision;
        if (OnChange)
            OnChange(this);
    }

    TPackedVariants FItems;
    quint64 FRevision = 0;
};
