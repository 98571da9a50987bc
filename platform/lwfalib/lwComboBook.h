#pragma once
// TlwComboBook: the maker's account-set picker. A QComboBox whose drop-down
// list holds the account sets the host registered (HostAccountBooks,
// lwHostServices.h), each shown as "number_name" with a check box, plus the
// class library's control properties (TControl).
//
// Behaviour:
// - MultiSelect true: a click on an item (anywhere in its row) or Space on
//   the current item checks or unchecks it and the list stays open; Enter or
//   Escape closes it. MultiSelect false: a click, Space or Enter chooses that
//   item alone and closes the list; Up and Down on the closed box choose the
//   previous or next account set. The mouse wheel and typed letters change
//   nothing.
// - The closed box shows the chosen account sets' texts joined by ",",
//   elided at the right when too long; nothing when none is chosen.
// - SelectedBooks: the chosen numbers joined by ",", in the registered order
//   ("" when none). SelectedGrant: the grant bits common to all chosen account
//   sets (bitwise AND; 0 when none is chosen). GetBookGrant(n): the bits the
//   host registered for n, 0 for an unknown number.
// - SelectBooks(text): chooses exactly the account sets listed in the
//   comma-separated text (blanks around a number are ignored, so are parts
//   that are no registered number); with MultiSelect false only the first
//   registered one listed.
// - OnChange is raised once whenever the chosen set changes: by the user, by
//   SelectBooks, by turning MultiSelect off with several chosen (the first
//   stays chosen) and by a reload that drops chosen account sets. Nothing is
//   raised when the chosen set stays as it was.
// - Reload() reads the registry again, keeping the chosen account sets that
//   are still registered; it runs by itself whenever the host registers its
//   account sets anew.
// - ShowEditButton: whether the drop-down button is drawn (the box opens on a
//   click, F4, Alt+Down or Space either way). ItemHeight: the least height of
//   a row of the list in pixels. EntryID: the host's entry identifier, kept
//   for the form description; every registered account set is shown.

#include <QComboBox>
#include <QList>
#include <QString>

#include "lwHostServices.h"
#include "rtl/Method.h"
#include "vcl/Controls.h"

class TlwComboBook : public QComboBox, public TControl {
    Q_OBJECT
    Q_PROPERTY(bool ShowEditButton READ ShowEditButton WRITE SetShowEditButton)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(int EntryID READ EntryID WRITE SetEntryID)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)

public:
    explicit TlwComboBook(TComponent* AOwner);

    bool ShowEditButton() const { return FShowEditButton; }
    void SetShowEditButton(bool show);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int height);
    int EntryID() const { return FEntryID; }
    void SetEntryID(int id) { FEntryID = id; }
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool multiSelect);

    QString SelectedBooks() const;
    unsigned SelectedGrant() const;
    unsigned GetBookGrant(int number) const;
    void SelectBooks(const QString& books);

    // Reads the registered account sets again.
    void Reload();

    // The account sets as the list shows them, and whether each is chosen.
    int BookCount() const { return static_cast<int>(FBooks.size()); }
    const TAccountBook& Book(int index) const { return FBooks.at(index); }
    bool BookChosen(int index) const { return FChosen.at(index); }
    // What the closed box shows.
    QString DisplayText() const;

    TNotifyEvent OnChange;

protected:
    virtual void Change();

    void showPopup() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes `chosen` the selection; raises OnChange when it differs.
    void SetChosen(const QList<bool>& chosen);
    void ToggleByUser(int row);
    void ChooseByUser(int row);
    // Runs code that Qt called into (a user's change, the registry's signal):
    // an exception goes to Application->HandleException, not into Qt.
    template <typename F> void Guarded(F&& code);
    void RebuildItems();
    void UpdateCheckMarks();

    QList<TAccountBook> FBooks;
    QList<bool> FChosen;
    bool FShowEditButton = true;
    int FItemHeight = 16;
    int FEntryID = 0;
    bool FMultiSelect = false;
    bool FPressedInList = false;
};
