#pragma once
// Row stores made by hand in tests: an empty store of the columns named,
// each read from the XML attribute of its name.

#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

#include "data/RowStore.h"

inline std::shared_ptr<RowStore>
EmptyStore(std::initializer_list<std::pair<const char*, DataTypeEnum>> columns) {
    auto store = std::make_shared<RowStore>();
    for (const auto& [name, type] : columns) {
        TColumnInfo info;
        info.Name = info.XmlName = QString::fromLatin1(name);
        info.Type = type;
        store->AddColumn(info);
    }
    return store;
}
