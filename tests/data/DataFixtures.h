#pragma once
// Shared helpers of the data tests: fixture paths, a small typed row store
// and catching an error's message.

#include <QFileInfo>
#include <QString>
#include <memory>
#include <vector>

#include "ErrorOf.h"
#include "PrintTo.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "rtl/SysUtils.h"

inline QString FixturePath(const char* name) {
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/fixtures/") +
           QLatin1String(name);
}

// Adds a column of `type` named `name` (also its XML attribute name).
inline void AddTestColumn(RowStore& store, const char* name, DataTypeEnum type) {
    TColumnInfo c;
    c.Name = c.XmlName = QLatin1String(name);
    c.Type = type;
    store.AddColumn(c);
}

// ID int, NAME text, AMT double, D date, FLAG Boolean; rows 1..6 with nulls:
//   1 Alpha    10.5  2024-01-31 true
//   2 beta     100   2024-02-29 false
//   3 O'Brien  NULL  2024-01-31 true
//   4 NULL     -3    2023-12-31 NULL
//   5 alpha    10.5  NULL       false
//   6 Gamma    99.99 2024-02-01 true
inline std::shared_ptr<RowStore> SampleStore() {
    auto store = std::make_shared<RowStore>();
    const auto add = [&](const char* name, DataTypeEnum type) {
        AddTestColumn(*store, name, type);
    };
    add("ID", adInteger);
    add("NAME", adVarWChar);
    add("AMT", adDouble);
    add("D", adDBTimeStamp);
    add("FLAG", adBoolean);
    const auto d = [](int y, int m, int day) {
        return Variant::FromDate(EncodeDate(y, m, day));
    };
    store->AppendRow({1, "Alpha", 10.5, d(2024, 1, 31), true});
    store->AppendRow({2, "beta", 100.0, d(2024, 2, 29), false});
    store->AppendRow({3, "O'Brien", Null(), d(2024, 1, 31), true});
    store->AppendRow({4, Null(), -3.0, d(2023, 12, 31), Null()});
    store->AppendRow({5, "alpha", 10.5, Null(), false});
    store->AppendRow({6, "Gamma", 99.99, d(2024, 2, 1), true});
    return store;
}

// The IDs of a recordset's view, in order.
inline std::vector<int> Ids(const Recordset& rs) {
    std::vector<int> ids;
    const TRowView view = rs.View();
    const int column = rs.Rows().IndexOf(u"ID");
    for (std::size_t i = 0; i < view.Count; ++i)
        ids.push_back(static_cast<int>(rs.Rows().Column(column).Int(view.Row(i))));
    return ids;
}
