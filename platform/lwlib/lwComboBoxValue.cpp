/*
 * Keeps the value texts in FValues beside Qt's own items, matched by index alone, so the two lists
 * may differ in length until AddItemValue evens them. The user's actions reach OnChange through
 * UserChanged. The setters use Qt calls that emit neither activated nor textEdited, which keeps
 * them silent.
 */
#include "lwComboBoxValue.h"

#include <QLineEdit>
#include <QWheelEvent>

#include "vcl/Application.h"

TlwComboBoxValue::TlwComboBoxValue(TComponent* AOwner)
    : QComboBox(nullptr), TControl(AOwner, this) {
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    // A wheel over the box must not focus it (see wheelEvent).
    setFocusPolicy(Qt::StrongFocus);
    SetStyle(csDropDown);
    connect(this, &QComboBox::activated, this, [this](int) { UserChanged(); });
}

QStringList TlwComboBoxValue::Items() const {
    QStringList items;
    items.reserve(count());
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    return items;
}

void TlwComboBoxValue::SetItems(const QStringList& items) {
    QComboBox::clear();
    addItems(items);
    // FValues is left alone, so Items and Values can be set in either order.
    setCurrentIndex(-1);
}

void TlwComboBoxValue::AddItemValue(const QString& item, const QString& value) {
    // With 3 items and 1 value the list is padded to 3, so the new value lands at index 3 beside
    // its item; surplus values are cut.
    FValues.resize(count());
    FValues.append(value);

    // Qt may choose the first item added to an empty box by itself; restoring the index keeps it
    // at -1.
    const int chosen = currentIndex();
    addItem(item);
    setCurrentIndex(chosen);
}

void TlwComboBoxValue::Clear() {
    QComboBox::clear();
    FValues.clear();
}

void TlwComboBoxValue::SetStyle(TComboBoxStyle style) {
    FStyle = style;
    const bool editable = style == csDropDown || style == csSimple;
    if (editable == isEditable())
        return;
    const int chosen = currentIndex();
    setEditable(editable);
    if (editable) {
        lineEdit()->setText(chosen >= 0 ? itemText(chosen) : QString());
        // Turning list-only destroys the line edit, so each new one needs its own connection.
        connect(lineEdit(), &QLineEdit::textEdited, this,
                [this](const QString&) { UserChanged(); });
    }
}

void TlwComboBoxValue::SetItemIndex(int index) {
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TlwComboBoxValue::SetText(const QString& text) {
    if (isEditable()) {
        setEditText(text);
        return;
    }
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            found = i;
    setCurrentIndex(found);
}

QString TlwComboBoxValue::Value() const {
    const int index = currentIndex();
    return index >= 0 && index < FValues.size() ? FValues.at(index) : QString();
}

void TlwComboBoxValue::SetValue(const QString& value) {
    const qsizetype found = FValues.indexOf(value);
    // A match among surplus values, such as index 4 with 3 items, chooses none.
    SetItemIndex(found >= 0 && found < count() ? static_cast<int>(found) : -1);
}

void TlwComboBoxValue::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TlwComboBoxValue::Change() {
    if (OnChange)
        OnChange(this);
}

// Runs from Qt's signal; an exception goes to the application's handler
// instead of through Qt.
void TlwComboBoxValue::UserChanged() {
    try {
        Change();
    } catch (...) {
        HandleCurrentException();
    }
}
