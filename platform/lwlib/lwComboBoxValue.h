#pragma once
// TlwComboBoxValue: the maker's value combo box, a QComboBox with the class
// library's control properties (TControl). Every item carries a value text:
// Values holds one per item, in the items' order (a missing value reads "").
//
// Behaviour kept from the class library's combo box:
// - Adding items does not change ItemIndex (a new box shows no item until one
//   is chosen); setting Items empties the choice (ItemIndex -1).
// - ItemIndex outside the items chooses none (-1).
// - Style: csDropDownList and the owner-drawn styles choose from the list
//   only; csDropDown and csSimple have an edit field as well (typing never
//   adds items). Text is the shown text; setting it on a list-only box
//   chooses the first item with that text, ignoring case, or none.
// - DropDownCount is the number of rows the open list shows. ItemHeight is
//   kept for the form description; the list's rows take the style's height,
//   as the class library's non-owner-drawn boxes do.
// - OnChange is raised for the user's choices only: choosing an item from the
//   list or with the keys (QComboBox::activated, also when the same item is
//   chosen again) and typing in the edit field. Setting ItemIndex, Text,
//   Value, Items or Values from code raises nothing.
// - The mouse wheel chooses another item only while the box has the focus;
//   over an unfocused box it changes nothing and goes on to the parent (a
//   scrolling parent scrolls). The wheel never gives the box the focus.

#include <QComboBox>
#include <QStringList>

#include "rtl/Method.h"
#include "vcl/Controls.h"

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TlwComboBoxValue : public QComboBox, public TControl {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(QStringList Values READ Values WRITE SetValues)
    Q_PROPERTY(int Style READ StyleValue WRITE SetStyleValue)
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString Value READ Value WRITE SetValue)

public:
    explicit TlwComboBoxValue(TComponent* AOwner);

    QStringList Items() const;
    void SetItems(const QStringList& items);
    QStringList Values() const { return FValues; }
    void SetValues(const QStringList& values) { FValues = values; }

    // Appends the item and its value at the same index.
    void AddItemValue(const QString& item, const QString& value);
    // Removes all items and values.
    void Clear();

    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle style);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int count) { setMaxVisibleItems(count); }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int height) { FItemHeight = height; }

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);
    QString Text() const { return currentText(); }
    void SetText(const QString& text);

    // The chosen item's value; "" when none is chosen.
    QString Value() const;
    // Chooses the first item whose value is `value` (exactly); none has it:
    // ItemIndex -1.
    void SetValue(const QString& value);

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    void wheelEvent(QWheelEvent* event) override;

private:
    int StyleValue() const { return FStyle; }
    void SetStyleValue(int style) { SetStyle(static_cast<TComboBoxStyle>(style)); }
    void UserChanged();

    QStringList FValues;
    TComboBoxStyle FStyle = csDropDown;
    int FItemHeight = 16;
};
