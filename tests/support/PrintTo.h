#pragma once
// Readable QStrings and Variants in GoogleTest's failure messages (found by
// argument-dependent look-up, so declared beside the types, in the global
// namespace).

#include <QString>
#include <ostream>

#include "rtl/Variants.h"

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const Variant& v, std::ostream* os) {
    if (v.IsNull()) {
        *os << "Null";
    } else if (v.IsEmpty()) {
        *os << "Empty";
    } else if (v.IsArray()) {
        *os << "[";
        for (int i = v.LowBound(); i <= v.HighBound(); ++i) {
            if (i > v.LowBound())
                *os << ", ";
            PrintTo(v[i], os);
        }
        *os << "] (" << v.LowBound() << ".." << v.HighBound() << ")";
    } else {
        *os << v.AsString().toStdString() << " (type " << v.Type() << ")";
    }
}
