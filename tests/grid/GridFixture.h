#pragma once
// Shared helpers of the grid tests: an in-memory ADO data set behind a data
// source, a shown grid over it, and real mouse input at a point of the grid.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "data/ADODB.h"
#include "data/DB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "grid/DBGridEh.h"

// ID int, NAME text, KIND int (1 or 2), FLAG Boolean, AMT double, then
// C5..C9 texts; row i (1-based) holds ID i, NAME "Name<i>", KIND 1 + i % 2,
// FLAG i odd, AMT i * 1.5, Cn "c<n>-<i>".
inline std::shared_ptr<RowStore> GridStore(int rows) {
    auto store = std::make_shared<RowStore>();
    const auto add = [&](const QString& name, DataTypeEnum type) {
        TColumnInfo c;
        c.Name = name;
        c.Type = type;
        store->AddColumn(c);
    };
    add(QStringLiteral("ID"), adInteger);
    add(QStringLiteral("NAME"), adVarWChar);
    add(QStringLiteral("KIND"), adInteger);
    add(QStringLiteral("FLAG"), adBoolean);
    add(QStringLiteral("AMT"), adDouble);
    for (int c = 5; c <= 9; ++c)
        add(QStringLiteral("C%1").arg(c), adVarWChar);
    store->Reserve(static_cast<std::size_t>(rows));
    for (int i = 1; i <= rows; ++i) {
        QList<Variant> values{i, QStringLiteral("Name%1").arg(i), 1 + i % 2, i % 2 == 1, i * 1.5};
        for (int c = 5; c <= 9; ++c)
            values.append(QStringLiteral("c%1-%2").arg(c).arg(i));
        store->AppendRow(values);
    }
    return store;
}

// A data set with `rows` rows, a data source and a shown grid with one
// column per field (width 80).
struct GridFixture {
    TADODataSet* DataSet;
    TDataSource* Source;
    TDBGridEh* Grid;

    explicit GridFixture(int rows, bool addColumns = true) {
        DataSet = new TADODataSet(nullptr);
        DataSet->SetRecordset(Recordset::Create(GridStore(rows)));
        Source = new TDataSource(nullptr);
        Source->SetDataSet(DataSet);
        Grid = new TDBGridEh(nullptr);
        if (addColumns)
            for (const char* name :
                 {"ID", "NAME", "KIND", "FLAG", "AMT", "C5", "C6", "C7", "C8", "C9"}) {
                TColumnEh* c = Grid->Columns()->Add();
                c->SetFieldName(QLatin1String(name));
                c->SetWidth(80);
            }
        Grid->SetDataSource(Source);
        Grid->resize(420, 260);
        Grid->show();
        (void)QTest::qWaitForWindowExposed(Grid);
    }
    ~GridFixture() {
        Free(Grid);
        Free(Source);
        Free(DataSet);
    }
    GridFixture(const GridFixture&) = delete;
    GridFixture& operator=(const GridFixture&) = delete;
};

// The centre of a grid rectangle.
inline QPoint Centre(const TRect& r) {
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// The widget that a real click at `pos` (grid client coordinates) reaches,
// and the point in its coordinates.
inline QWidget* HitWidget(QWidget* grid, const QPoint& pos, QPoint* local) {
    QWidget* w = grid->childAt(pos);
    if (!w)
        w = grid;
    *local = w->mapFrom(grid, pos);
    return w;
}

inline void ClickAt(QWidget* grid, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QPoint local;
    QWidget* w = HitWidget(grid, pos, &local);
    QTest::mouseClick(w, button, modifiers, local);
}

inline void DoubleClickAt(QWidget* grid, const QPoint& pos) {
    QPoint local;
    QWidget* w = HitWidget(grid, pos, &local);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, local);
}

// The grid as painted now.
inline QImage Render(QWidget* grid) {
    QImage image(grid->size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    grid->render(&image);
    return image;
}
