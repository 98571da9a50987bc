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
//
// The entries may instead be read from a source (Defer): a list of a
// million row keys then costs what the source keeps, and an entry is built
// only when read. Any change made through the list first copies the
// source's entries in (Materialize); the source's owner may change the
// source itself and tell the list (SourceChanged).

#include <memory>

#include "rtl/Method.h"
#include "rtl/PackedVariants.h"
#include "rtl/System.h"
#include "rtl/Variants.h"

// Entries read on demand: Count of them, entry `index` into `out`.
class TVariantSource {
public:
    virtual ~TVariantSource() = default;
    virtual int Count() const = 0;
    virtual void GetInto(int index, Variant& out) const = 0;
};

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
    int Count() const { return FSource ? FSource->Count() : FItems.Count(); }
    void Clear();
    // Makes room for `count` entries in all; changes nothing else.
    void Reserve(int count) {
        Materialize();
        FItems.Reserve(count);
    }

    // Replaces the entries by those of `source` (a change).
    void Defer(std::shared_ptr<const TVariantSource> source);
    // The source the entries are read from, nullptr when they are held.
    const TVariantSource* Source() const { return FSource.get(); }
    // Copies the source's entries in and lets it go; the entries stay the
    // same, so this is no change.
    void Materialize();
    // The entries are read from `source` from now on, which holds the same
    // ones: no change.
    void Rehome(std::shared_ptr<const TVariantSource> source) {
        FItems.Clear();
        FSource = std::move(source);
    }
    // The source's entries have changed (by its owner).
    void SourceChanged() { Changed(); }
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
    std::shared_ptr<const TVariantSource> FSource;
    quint64 FRevision = 0;
};
