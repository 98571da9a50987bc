#pragma once
// TlwFindDialog: the list frame's find dialog, a non-visual component
// (QObject + TComponent) that builds its window in code, without a form
// description, and owns everything it creates.
//
// The window (FForm) is a TForm with a fixed dialog border and the caption
// "查找": the label "查找内容" and the find text (a QLineEdit, at most 255
// characters), the label "查找范围" and the scope box (TlwComboBoxValue, list
// only: one item per offered column, its value the column's index as text,
// "<全部>" with the value "All" on top when several are offered), and the
// buttons "查找" (the default button: Enter) and "取消" (the cancel button:
// Esc). All sizes come from dialog units of the window's font: X is the
// average width of the letters A-Z and a-z, Y their height; n horizontal
// units are MulDiv(n, X, 4) pixels, n vertical ones MulDiv(n, Y, 8). The
// window takes the font of the application's active window when there is
// one.
//
// "查找" raises OnFind with the dialog and leaves the window open; "取消",
// Esc and the close box close it. Execute shows the window application-modal
// (the class library's ShowModal: a local event loop that ends when the
// window is hidden) and returns when it closes. Handlers run from the
// buttons report their exceptions through Application->HandleException and
// the window stays open.
//
// Labels show their captions as plain text (TLabel).

#include <QObject>
#include <QString>

#include "rtl/Method.h"
#include "vcl/Component.h"

class QEventLoop;
class QLineEdit;
class QPushButton;
class TForm;
class TlwComboBoxValue;

class TlwFindDialog : public QObject, public TComponent {
    Q_OBJECT
public:
    explicit TlwFindDialog(TComponent* AOwner);
    ~TlwFindDialog() override;
    QObject* AsQObject() override { return this; }

    // Appends a scope item (AddItemValue(Caption, Value)).
    void AddScopeItem(const QString& Value, const QString& Caption);
    // Puts the text into the find edit.
    void SetFindText(const QString& Text);
    // Selects the scope item with that value; when none has it and the box is
    // not empty, selects the first item and empties the find edit.
    void SetScope(const QString& Value);
    // The value of the selected scope item ("" without one).
    QString GetScope() const;
    // The find edit's text without leading and trailing blanks.
    QString GetFindText() const;
    // Shows the window modally; returns when the user closes it.
    void Execute();

    // Raised with the dialog by every press of the find button.
    TNotifyEvent OnFind;

    // The window and its controls, for the frame and for tests.
    TForm* Form() const { return FForm; }
    TlwComboBoxValue* ScopeBox() const { return FScopeBox; }
    QLineEdit* FindEdit() const { return FFindEdit; }
    QPushButton* FindButton() const { return FFindButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FindButtonClick(TObject* Sender);

    TForm* FForm = nullptr;
    TlwComboBoxValue* FScopeBox = nullptr;
    QLineEdit* FFindEdit = nullptr;
    QPushButton* FFindButton = nullptr;
    QPushButton* FCancelButton = nullptr;
    QEventLoop* FLoop = nullptr;
};
