#pragma once
// The Qt parts behind TDBGridEh (private to the grid): the table model over
// the grid's columns and its data set's rows, the cell painter (delegate),
// the title and indicator headers and the frozen-column view. Each takes the
// grid's private part (DBGridEh_p.h) by reference; every painting and input
// entry here calls back into it, which does the work.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include "DBGridEh.h"

class TDBGridEhPrivate;

class TDBGridEhModel : public QAbstractTableModel {
public:
    explicit TDBGridEhModel(TDBGridEhPrivate& d);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Announces a new shape in one reset.
    void Reset(int rows, int columns);
    // The grid is going: answer no rows and columns from now on.
    void Detach() { FDetached = true; }
    int Rows() const { return FRows; }

private:
    TDBGridEhPrivate& FD;
    TDBGridEh* FGrid;
    int FRows = 0;
    int FColumns = 0;
    bool FDetached = false;
};

class TDBGridEhDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridEhDelegate(TDBGridEhPrivate& d);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell whose text the grid's right edge cuts shows its whole text as
    // a tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        return nullptr;
    }

private:
    TDBGridEhPrivate& FD;
    TDBGridEh* FGrid;
};

// The title row of the main view and of the frozen view.
class TDBGridEhTitleHeader : public QHeaderView {
public:
    TDBGridEhTitleHeader(TDBGridEhPrivate& d, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool OnResizeHandle(int x) const;
    TDBGridEhPrivate& FD;
    TDBGridEh* FGrid;
    int FPressed = -1;
    bool FPressedInside = false;
};

// The indicator column: the vertical header of the main view.
class TDBGridEhIndicator : public QHeaderView {
public:
    explicit TDBGridEhIndicator(TDBGridEhPrivate& d);
    QSize sizeHint() const override;
    static constexpr int IndicatorWidth = 12;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TDBGridEhPrivate& FD;
    TDBGridEh* FGrid;
};

// The frozen columns, laid over the left edge of the main view.
class TDBGridEhFrozenView : public QTableView {
public:
    explicit TDBGridEhFrozenView(TDBGridEhPrivate& d);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void BasePress(QMouseEvent* event) { QTableView::mousePressEvent(event); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TDBGridEhPrivate& FD;
    TDBGridEh* FGrid;
};
