#pragma once
// TlwComboBook: the maker's account-set picker. A QComboBox whose drop-down
// list holds the account sets the host registered (HostAccountBooks,
// lwHostServices.h), each shown as "number_name" with a check box, plus the
// class library's control properties (TControl).
//
// Behaviour:
// - The drop-down list (its own pop-up window, below the box or above it
//   where there is more room) holds a filter field, the account sets and, in
//   multiple selection, the buttons "全选" and "全不选". It shows up to
//   DropDownRows rows and is never taller than the screen's free space;
//   longer lists scroll with a scroll bar.
// - Typing filters the list: it keeps the account sets whose text
//   ("number_name") contains the typed text, case ignored. "全选" and "全不选"
//   check or uncheck the account sets the list shows (all of them without a
//   filter). Typed text goes to the filter field also when the list itself
//   has the keyboard; opening the list clears the filter.
// - MultiSelect true: a click on an item (anywhere in its row) or Space on
//   the current item checks or unchecks it and the list stays open; Enter or
//   a click outside the list closes it and keeps the changes, Escape closes
//   it and takes back every change made while it was open. MultiSelect
//   false: a click, Space or Enter chooses that item alone and closes the
//   list; Up and Down on the closed box choose the previous or next account
//   set. The mouse wheel and typed letters on the closed box change nothing.
// - A changed filter leaves the list without a current row, so that Down
//   (from the filter field too) goes to the first match and Space then
//   checks that one; Enter in single selection chooses the first match.
// - The closed box shows the chosen account set's text when one is chosen,
//   "已选 N 个账套：" followed by the chosen texts joined by "," when several
//   are, elided at the right when too long; nothing when none is chosen. Its
//   tool tip names the first ToolTipNames chosen account sets; with more
//   chosen it ends in "…等 N 个账套", N being the count of all chosen ones,
//   so that it stays a few lines tall however many are chosen.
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
//   stays chosen) and by a reload that drops chosen account sets. Changes
//   made while the list is open are raised together, once, after it has
//   closed (from the event loop, once the closing has finished, or before
//   an action executes if one comes first: vcl/PendingEdits.h); changes
//   with the list closed are raised at once. Nothing is raised when the
//   chosen set is as it was when last raised.
// - Reload() reads the registry again, keeping the chosen account sets that
//   are still registered; it runs by itself whenever the host registers its
//   account sets anew, and closes an open list first.
// - ShowEditButton: whether the drop-down button is drawn (the box opens on a
//   click, F4, Alt+Down or Space either way). ItemHeight: the least height of
//   a row of the list in pixels. EntryID: the host's entry identifier, kept
//   for the form description; every registered account set is shown.
//
// The items are kept in the combo box's own model (itemText, itemData with
// the check state); the drop-down list shows them through a filter model.
// Every operation over the account sets is one pass over them.

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>

#include "lwHostServices.h"
#include "rtl/Method.h"
#include "vcl/Controls.h"

class QLineEdit;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class TlwBookPopup;

class TlwComboBook : public QComboBox, public TControl {
    Q_OBJECT
    Q_PROPERTY(bool ShowEditButton READ ShowEditButton WRITE SetShowEditButton)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(int EntryID READ EntryID WRITE SetEntryID)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)

public:
    explicit TlwComboBook(TComponent* AOwner);
    ~TlwComboBook() override;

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
    // What the closed box shows (before eliding).
    QString DisplayText() const { return FDisplayText; }

    // The drop-down list and its parts.
    static constexpr int DropDownRows = 20;
    // The most account sets the tool tip names.
    static constexpr int ToolTipNames = 20;
    QWidget* Popup() const;
    QLineEdit* FilterEdit() const;
    QListView* BookList() const;
    QPushButton* SelectAllButton() const;
    QPushButton* SelectNoneButton() const;

    void showPopup() override;
    void hidePopup() override;

    TNotifyEvent OnChange;

protected:
    virtual void Change();

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TlwBookPopup;

    // Makes `chosen` the selection; raises OnChange when it differs from what
    // was last raised (at once, or once the open list has closed).
    void SetChosen(const QList<bool>& chosen);
    // Raises OnChange when the chosen set differs from the one last raised.
    void Announce();
    // The open list has closed: announce its changes from the event loop.
    void PopupClosed();
    // Closes the open list and takes back the changes made while it was open.
    void CancelPopup();
    bool PopupOpen() const;
    // Rows of the combo box's model (the registered order).
    void ToggleByUser(int row);
    void ChooseByUser(int row);
    // Checks or unchecks every account set the list shows.
    void ChooseShown(bool chosen);
    void FilterChanged(const QString& text);
    // The list row (filtered) of a registered row, and back.
    int SourceRow(int listRow) const;
    QList<int> ChosenNumbers() const;
    void RebuildItems();
    // Puts the check marks of the rows whose choice differs from `before`
    // (all rows without it) and renews the shown text and the tool tip.
    void UpdateCheckMarks(const QList<bool>* before = nullptr);
    void PlacePopup();

    QList<TAccountBook> FBooks;
    QList<bool> FChosen;
    // The choice as it was when the list opened (for Escape).
    QList<bool> FChosenAtOpen;
    bool FShowEditButton = true;
    int FItemHeight = 16;
    int FEntryID = 0;
    bool FMultiSelect = false;
    bool FPressedInList = false;
    // The chosen numbers, sorted, as OnChange last announced them.
    QList<int> FAnnounced;
    QString FDisplayText;
    // The widest item text in pixels, for the list's width.
    int FWidestItem = 0;
    QSortFilterProxyModel* FFilter = nullptr;
    TlwBookPopup* FPopup = nullptr;
};
