// TlwComboBook: the registered account sets, the selection and its grants,
// SelectBooks and OnChange, reloading, and the real drop-down list driven by
// mouse and keys: its filter, select all and none, its size, and the one
// OnChange when it closes.
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "lwfalib/lwComboBook.h"
#include "lwfalib/lwHostServices.h"
#include "vcl/ActnList.h"
#include "vcl/ToolBar.h"

namespace {

// Records every OnChange with the selection at that moment.
struct TChangeRecorder : TObject {
    // One entry for each event, so the size counts the events and the entries tell what was
    // selected at each.
    QStringList Seen;
    void Changed(TObject* Sender) {
        Seen.append(dynamic_cast<TlwComboBook*>(Sender)->SelectedBooks());
    }
};

// The numbers have gaps so that a number cannot pass for a row: account set 5 is row 2. The third
// values are grants that combine as bits, and two of the names share the character 号 for the
// filter tests.
const TAccountBooks Books = {
    {1, QStringLiteral("主账套"), 3},
    {3, QStringLiteral("信托二号"), 1},
    {5, QStringLiteral("测试"), 2},
    {7, QStringLiteral("七号"), 3},
};

class ComboBook : public ::testing::Test {
protected:
    // The account sets are registered before the box is built, and the handler is attached last,
    // so switching to multiple selection leaves no entry in the recorder.
    void SetUp() override {
        ClearHostServices();
        RegisterAccountBooks(Books);
        FBox = new TlwComboBook(nullptr);
        FBox->SetMultiSelect(true);
        FBox->OnChange = TNotifyEvent(&FRecorder, &TChangeRecorder::Changed);
    }
    // FWindow is a member and is destroyed after TearDown, so the box is freed while the window it
    // may sit in still exists. Freeing it before the services are cleared also spares it a last
    // reload.
    void TearDown() override {
        Free(FBox);
        ClearHostServices();
    }

    QStringList& Changes() { return FRecorder.Seen; }

    // Shows the box in a window, for the tests that click and type.
    void ShowBox() {
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(300, 80);
        FBox->SetParent(FWindow.get());
        FBox->SetBounds(10, 10, 201, 24);
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }

    bool PopupShown() const { return FBox->Popup()->isVisible(); }
    // Events are processed while waiting, for at most 5 seconds; on a timeout the result is false
    // and the caller's ASSERT stops the test.
    bool WaitForPopup(bool shown) {
        return QTest::qWaitFor([&] { return PopupShown() == shown; }, 5000);
    }

    // Waits for at least this many, so a surplus event does not hold the wait up. Tests call
    // Settle afterwards and compare the exact list to catch one.
    bool WaitForChanges(qsizetype count) {
        return QTest::qWaitFor([&] { return Changes().size() >= count; }, 5000);
    }
    // Lets queued work run, so that a change that is not due shows up.
    void Settle() {
        // Several passes, because work run in one pass may queue more for the next.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Clicks the list's row `row` (counted in the rows the list shows).
    void ClickRow(int row) {
        // The row belongs to the list's own model, which the filter narrows, so it can differ from
        // the index in the box. The rectangle is in viewport coordinates, hence the click goes to
        // the viewport and not to the list.
        QListView* list = FBox->BookList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    QStringList ShownRows() const {
        QStringList rows;
        // Read from the list's model and not with itemText, which would not show the effect of the
        // filter.
        QAbstractItemModel* m = FBox->BookList()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString();
        return rows;
    }
    // Types text, Chinese included, as key events carrying it.
    static void Type(QWidget* widget, const QString& text) {
        // Chinese characters have no key code, so the event carries the character as its text and
        // leaves the key unknown.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    // ASSERT_TRUE returns from the function it stands in without a value, which is why the helpers
    // that use it return void.
    void OpenByClick() {
        QTest::mouseClick(FBox, Qt::LeftButton);
        ASSERT_TRUE(WaitForPopup(true));
    }

    TlwComboBook* FBox = nullptr;
    TChangeRecorder FRecorder;
    // Stays null in tests that do not call ShowBox.
    std::unique_ptr<QWidget> FWindow;
};

TEST_F(ComboBook, ListsTheRegisteredAccountSetsAsNumberAndName) {
    ASSERT_EQ(FBox->count(), 4);
    EXPECT_EQ(FBox->itemText(0), QStringLiteral("1_主账套"));
    EXPECT_EQ(FBox->itemText(1), QStringLiteral("3_信托二号"));
    EXPECT_EQ(FBox->itemText(3), QStringLiteral("7_七号"));
    EXPECT_EQ(FBox->SelectedBooks(), QString());
    EXPECT_EQ(FBox->DisplayText(), QString());
    EXPECT_TRUE(Changes().isEmpty());
}

TEST_F(ComboBook, PublishesItsSettings) {
    const struct {
        const char* name;
        QVariant value;
    } settings[] = {
        {"ShowEditButton", false}, {"ItemHeight", 22}, {"EntryID", 9}, {"MultiSelect", false}};
    // setProperty answers true for a declared property. For an unknown name it would store a
    // dynamic property and answer false, and reading it back would still match, so both checks are
    // needed.
    for (const auto& s : settings) {
        EXPECT_TRUE(FBox->setProperty(s.name, s.value)) << s.name;
        EXPECT_EQ(FBox->property(s.name), s.value) << s.name;
    }
}

// The steps build on each other: each starts from the selection the one before it left, and that
// decides whether an event is due. "99" comes after the empty selection, so ignoring it changes
// nothing.
TEST_F(ComboBook, SelectBooksChoosesExactlyTheListedOnesAndRaisesOnChangeOnce) {
    const struct {
        const char* text;
        const char* selected;
        bool changes;
    } steps[] = {
        {"3,1", "1,3", true},           // registered order
        {"1,3", "1,3", false},          // the same selection: no event
        {" 3 , 1,99,x,", "1,3", false}, // blanks, unknown numbers and junk ignored
        {"7", "7", true},
        {"5,7,1,3", "1,3,5,7", true},
        {"", "", true},
        {"99", "", false},
    };
    int expectedEvents = 0;
    for (const auto& s : steps) {
        FBox->SelectBooks(QString::fromUtf8(s.text));
        EXPECT_EQ(FBox->SelectedBooks(), QString::fromUtf8(s.selected)) << s.text;
        if (s.changes)
            ++expectedEvents;
        // Fatal, so that back() below is not called on an empty list.
        ASSERT_EQ(Changes().size(), expectedEvents) << s.text;
        if (s.changes) {
            EXPECT_EQ(Changes().back(), QString::fromUtf8(s.selected)) << s.text;
        }
    }
}

TEST_F(ComboBook, GrantsOfTheSelectionAndOfOneAccountSet) {
    const struct {
        const char* books;
        unsigned grant;
    } cases[] = {{"1", 3}, {"1,7", 3}, {"1,3", 1}, {"3,5", 0}, {"5", 2}, {"1,5,7", 2}, {"", 0}};
    // The grant of a selection is what all its account sets share, bit by bit: "1,3" gives 3 & 1 =
    // 1, "3,5" gives 1 & 2 = 0 and "1,5,7" gives 3 & 2 & 3 = 2. An empty selection grants 0, not
    // every bit.
    for (const auto& c : cases) {
        FBox->SelectBooks(QString::fromUtf8(c.books));
        EXPECT_EQ(FBox->SelectedGrant(), c.grant) << c.books;
    }
    // The last case left nothing selected, so these answers do not depend on the selection. An
    // unregistered number has grant 0.
    EXPECT_EQ(FBox->GetBookGrant(1), 3u);
    EXPECT_EQ(FBox->GetBookGrant(3), 1u);
    EXPECT_EQ(FBox->GetBookGrant(5), 2u);
    EXPECT_EQ(FBox->GetBookGrant(99), 0u);
}

TEST_F(ComboBook, ShowsTheChosenTexts) {
    FBox->SelectBooks(QStringLiteral("3,1"));
    EXPECT_EQ(FBox->DisplayText(), QStringLiteral("已选 2 个账套：1_主账套,3_信托二号"));
    EXPECT_EQ(FBox->itemData(0, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(FBox->itemData(2, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    ShowBox();
    // The selection is the same in both pictures, so the button alone can make them differ. The
    // last comparison keeps the button hidden and changes the text instead.
    const QImage withButton = FBox->grab().toImage();
    FBox->SetShowEditButton(false);
    const QImage withoutButton = FBox->grab().toImage();
    EXPECT_FALSE(withButton.isNull());
    EXPECT_NE(withButton, withoutButton);
    FBox->SelectBooks(QString());
    EXPECT_NE(FBox->grab().toImage(), withoutButton);
}

TEST_F(ComboBook, SingleSelectionKeepsOneAccountSet) {
    FBox->SelectBooks(QStringLiteral("3,5"));
    Changes().clear();
    FBox->SetMultiSelect(false);
    // Leaving multiple selection keeps the first chosen set in registered order, 3 out of 3 and 5,
    // and raises the event because the selection shrank.
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("3"));
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("3")});

    FBox->SelectBooks(QStringLiteral("7,1"));
    // In single selection the first known number in the text wins, not the first in registered
    // order: "7,1" gives 7, and "99,5" skips 99 and gives 5.
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("7"));
    FBox->SelectBooks(QStringLiteral("99,5"));
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
}

TEST_F(ComboBook, ReloadsWhenTheHostRegistersItsAccountSetsAnew) {
    FBox->SelectBooks(QStringLiteral("3,5"));
    Changes().clear();

    // Still registered: kept, no event.
    RegisterAccountBooks({{5, QStringLiteral("测试"), 2},
                          {3, QStringLiteral("信托二号"), 1},
                          {9, QStringLiteral("新账套"), 1}});
    EXPECT_EQ(FBox->count(), 3);
    EXPECT_EQ(FBox->itemText(2), QStringLiteral("9_新账套"));
    // The choice follows the numbers, not the rows: 5 has moved from row 2 to row 0. The text now
    // reads "5,3" in the new order, yet no event is due because the same sets are chosen.
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5,3"));
    EXPECT_TRUE(Changes().isEmpty());

    // One of them dropped: the selection changes, once.
    RegisterAccountBooks({{3, QStringLiteral("信托二号"), 1}});
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("3"));
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("3")});
    EXPECT_EQ(FBox->GetBookGrant(5), 0u);

    // Clearing takes away the last chosen set as well, which is the second of the two events
    // counted below.
    ClearHostServices();
    EXPECT_EQ(FBox->count(), 0);
    EXPECT_EQ(FBox->SelectedBooks(), QString());
    EXPECT_EQ(FBox->SelectedGrant(), 0u);
    EXPECT_EQ(Changes().size(), 2);
}

TEST_F(ComboBook, AClickOnAnItemChecksItAndKeepsTheListOpenOneChangeWhenItCloses) {
    FBox->SelectBooks(QStringLiteral("1"));
    Changes().clear();
    ShowBox();

    // The click that opens the list chooses nothing, also when the button
    // is released over an item.
    QTest::mousePress(FBox, Qt::LeftButton, {}, FBox->rect().center());
    ASSERT_TRUE(WaitForPopup(true));
    QWidget* viewport = FBox->BookList()->viewport();
    const QRect first = FBox->BookList()->visualRect(FBox->BookList()->model()->index(0, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("1"));

    // Checks follow each click at once; OnChange waits for the list to close.
    ClickRow(2);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("1,5"));
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(FBox->itemData(2, Qt::CheckStateRole).toInt(), Qt::Checked);
    ClickRow(0);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
    EXPECT_EQ(FBox->SelectedGrant(), 2u);
    EXPECT_TRUE(PopupShown());
    Settle();
    EXPECT_TRUE(Changes().isEmpty());

    QTest::keyClick(FBox->BookList(), Qt::Key_Return);
    ASSERT_TRUE(WaitForPopup(false));
    ASSERT_TRUE(WaitForChanges(1));
    Settle();
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("5")});
    EXPECT_EQ(FBox->DisplayText(), QStringLiteral("5_测试"));

    // Changes undone before closing raise nothing.
    OpenByClick();
    ClickRow(1);
    ClickRow(1);
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForPopup(false));
    Settle();
    EXPECT_EQ(Changes().size(), 1);

    // A click outside the list closes it and raises its change once.
    OpenByClick();
    ClickRow(3);
    // Through the window system, which hands a click outside to the pop-up.
    const QPoint outside = FBox->Popup()->geometry().topRight() + QPoint(20, 5);
    QTest::mouseClick(FWindow->windowHandle(), Qt::LeftButton, {}, FWindow->mapFromGlobal(outside));
    ASSERT_TRUE(WaitForPopup(false));
    ASSERT_TRUE(WaitForChanges(2));
    Settle();
    EXPECT_EQ(Changes(), (QStringList{QStringLiteral("5"), QStringLiteral("5,7")}));
}

TEST_F(ComboBook, KeysOpenTheListAndToggleTheCurrentItem) {
    FBox->SelectBooks(QStringLiteral("3"));
    Changes().clear();
    ShowBox();
    FBox->setFocus();

    QTest::keyClick(FBox, Qt::Key_Space);
    ASSERT_TRUE(WaitForPopup(true));
    // The list opens on the first chosen account set.
    EXPECT_EQ(FBox->BookList()->currentIndex().row(), 1);
    QTest::keyClick(FBox->BookList(), Qt::Key_Down);
    QTest::keyClick(FBox->BookList(), Qt::Key_Space);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("3,5"));
    // The keys work from the filter field as well.
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Up);
    // The current row is back at 1, so Space unchecks 3 and leaves 5. The field must stay empty
    // below: Space toggles here and is not typed as text.
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Space);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
    EXPECT_TRUE(FBox->FilterEdit()->text().isEmpty());
    QTest::keyClick(FBox->BookList(), Qt::Key_Return);
    ASSERT_TRUE(WaitForPopup(false));
    ASSERT_TRUE(WaitForChanges(1));
    Settle();
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("5")});

    // The wheel and plain arrow keys on the closed box change nothing.
    QTest::keyClick(FBox, Qt::Key_Down);
    // An angle of -120 is one notch of the wheel downwards, enough to move an ordinary combo box
    // to its next item.
    QWheelEvent wheel(QPointF(5, 5), FBox->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(FBox, &wheel);
    Settle();
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
    EXPECT_EQ(Changes().size(), 1);
}

TEST_F(ComboBook, InSingleSelectionAClickChoosesThatItemAloneAndCloses) {
    FBox->SetMultiSelect(false);
    FBox->SelectBooks(QStringLiteral("1"));
    Changes().clear();
    ShowBox();

    OpenByClick();
    // Checked while the list is open, when a button that is not hidden itself would be visible.
    EXPECT_FALSE(FBox->SelectAllButton()->isVisible());
    ClickRow(3);
    ASSERT_TRUE(WaitForPopup(false));
    ASSERT_TRUE(WaitForChanges(1));
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("7"));
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("7")});

    // Choosing the chosen one again changes nothing.
    OpenByClick();
    ClickRow(3);
    ASSERT_TRUE(WaitForPopup(false));
    Settle();
    EXPECT_EQ(Changes().size(), 1);

    // Up and Down on the closed box move the choice, each raising OnChange
    // at once.
    FBox->setFocus();
    // The choice is 7 in row 3, the last row. Up goes to 5 and the first Down returns to 7; the
    // second Down has nowhere to go and raises no event, so three entries remain in all.
    QTest::keyClick(FBox, Qt::Key_Up);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
    // No waiting here: with the list closed the event comes within the key press itself.
    EXPECT_EQ(Changes().size(), 2);
    QTest::keyClick(FBox, Qt::Key_Down);
    QTest::keyClick(FBox, Qt::Key_Down);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("7"));
    EXPECT_EQ(Changes(),
              (QStringList{QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("7")}));
}

TEST_F(ComboBook, TypingFiltersTheListByNumberOrName) {
    ShowBox();
    OpenByClick();
    EXPECT_TRUE(FBox->FilterEdit()->hasFocus());

    // Typed into the filter field, or into the list, which passes it on.
    Type(FBox->FilterEdit(), QStringLiteral("信托"));
    EXPECT_EQ(ShownRows(), QStringList{QStringLiteral("3_信托二号")});
    FBox->FilterEdit()->clear();
    Type(FBox->BookList(), QStringLiteral("7"));
    EXPECT_EQ(FBox->FilterEdit()->text(), QStringLiteral("7"));
    EXPECT_EQ(ShownRows(), QStringList{QStringLiteral("7_七号")});

    // A click and Space act on the filtered rows.
    ClickRow(0);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("7"));
    FBox->FilterEdit()->clear();
    Type(FBox->FilterEdit(), QStringLiteral("_"));
    EXPECT_EQ(ShownRows().size(), 4);
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Backspace);
    Type(FBox->FilterEdit(), QStringLiteral("x"));
    EXPECT_TRUE(ShownRows().isEmpty());
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Space); // no current row: nothing
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("7"));

    // Opening again shows every account set.
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForPopup(false));
    ASSERT_TRUE(WaitForChanges(1));
    OpenByClick();
    EXPECT_TRUE(FBox->FilterEdit()->text().isEmpty());
    EXPECT_EQ(ShownRows().size(), 4);
}

TEST_F(ComboBook, SelectAllAndNoneActOnTheShownRowsAndRaiseOneChange) {
    FBox->SelectBooks(QStringLiteral("5"));
    Changes().clear();
    ShowBox();
    OpenByClick();
    ASSERT_TRUE(FBox->SelectAllButton()->isVisible());
    EXPECT_EQ(FBox->SelectAllButton()->text(), QStringLiteral("全选"));
    EXPECT_EQ(FBox->SelectNoneButton()->text(), QStringLiteral("全不选"));

    QTest::mouseClick(FBox->SelectAllButton(), Qt::LeftButton);
    // The button checks the rows and leaves the list open, so more can be changed before the one
    // event.
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("1,3,5,7"));
    EXPECT_TRUE(PopupShown());
    // With a filter: only the rows it shows.
    Type(FBox->FilterEdit(), QStringLiteral("号"));
    ASSERT_EQ(ShownRows().size(), 2);
    QTest::mouseClick(FBox->SelectNoneButton(), Qt::LeftButton);
    // The filter shows 3_信托二号 and 7_七号. Those two are unchecked, while 1 and 5 stay chosen
    // although they are out of sight.
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("1,5"));
    FBox->FilterEdit()->clear();
    QTest::mouseClick(FBox->SelectNoneButton(), Qt::LeftButton);
    EXPECT_EQ(FBox->SelectedBooks(), QString());
    ClickRow(1);
    Settle();
    // The selection has changed four times by now, and none of it is reported while the list is
    // open.
    EXPECT_TRUE(Changes().isEmpty());

    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForPopup(false));
    ASSERT_TRUE(WaitForChanges(1));
    Settle();
    // The selection at closing, 3, is compared with the one at opening, 5. The states in between
    // leave no trace.
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("3")});
}

TEST_F(ComboBook, TheClosedBoxCountsTheChosenSetsAndItsToolTipNamesEach) {
    FBox->SelectBooks(QStringLiteral("1,3,7"));
    EXPECT_EQ(FBox->DisplayText(), QStringLiteral("已选 3 个账套：1_主账套,3_信托二号,7_七号"));
    const QString tip = FBox->toolTip();
    for (const char* text : {"已选 3 个账套", "1_主账套", "3_信托二号", "7_七号"})
        EXPECT_TRUE(tip.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(tip.contains(QStringLiteral("5_测试")));
    FBox->SelectBooks(QStringLiteral("5"));
    EXPECT_EQ(FBox->DisplayText(), QStringLiteral("5_测试"));
    FBox->SelectBooks(QString());
    EXPECT_EQ(FBox->DisplayText(), QString());
    EXPECT_TRUE(FBox->toolTip().isEmpty());

    // Names are plain text in the tool tip.
    RegisterAccountBooks({{1, QStringLiteral("<b>x</b>&"), 1}, {2, QStringLiteral("乙"), 1}});
    FBox->SelectBooks(QStringLiteral("1,2"));
    // Qt shows a tool tip that looks like markup as rich text, so an unescaped name would turn
    // bold instead of showing its characters. The ampersand has to be escaped as well.
    EXPECT_TRUE(FBox->toolTip().contains(QStringLiteral("1_&lt;b&gt;x&lt;/b&gt;&amp;")));
}

// Escape, wherever the keyboard is in the open list, closes it and takes
// back every change made while it was open; nothing is raised.
TEST_F(ComboBook, EscapeTakesBackTheChangesMadeWhileTheListWasOpen) {
    FBox->SelectBooks(QStringLiteral("3"));
    Changes().clear();
    ShowBox();
    const struct {
        const char* where;
        QWidget* (*target)(TlwComboBook*);
    } cases[] = {
        {"filter field",
         [](TlwComboBook* b) -> QWidget* {
             return b->FilterEdit();
         }},
        {"list",
         [](TlwComboBook* b) -> QWidget* {
             return b->BookList();
         }},
        {"pop-up",
         [](TlwComboBook* b) {
             return b->Popup();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        OpenByClick();
        ClickRow(0);
        QTest::mouseClick(FBox->SelectAllButton(), Qt::LeftButton);
        ClickRow(2);
        Type(FBox->FilterEdit(), QStringLiteral("号"));
        ClickRow(0);
        EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("1,7"));
        QTest::keyClick(c.target(FBox), Qt::Key_Escape);
        ASSERT_TRUE(WaitForPopup(false));
        Settle();
        EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("3"));
        EXPECT_EQ(FBox->DisplayText(), QStringLiteral("3_信托二号"));
        EXPECT_EQ(FBox->itemData(0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(FBox->itemData(1, Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_TRUE(Changes().isEmpty());
    }

    // What was applied before the list opened stays.
    OpenByClick();
    ClickRow(3);
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForChanges(1));
    OpenByClick();
    ClickRow(1);
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Escape);
    ASSERT_TRUE(WaitForPopup(false));
    Settle();
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("3,7"));
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("3,7")});
}

// A click on a tool button closes the open list; the action it runs sees
// the new choice, announced first, and the choice is announced once.
TEST_F(ComboBook, AnActionClickedWhileTheListIsOpenSeesTheNewChoice) {
    FBox->SelectBooks(QStringLiteral("1"));
    Changes().clear();
    ShowBox();
    struct Probe {
        TChangeRecorder* recorder;
        QStringList seen;
        void Execute(TObject*) {
            seen << (recorder->Seen.isEmpty() ? QStringLiteral("-") : recorder->Seen.back());
        }
    } probe{&FRecorder, {}};
    auto* owner = new TComponent(nullptr);
    const auto freeOwner = qScopeGuard([&] { owner->Free(); });
    auto* action = new TAction(owner);
    action->OnExecute = TNotifyEvent(&probe, &Probe::Execute);
    auto* button = new TToolButton(owner);
    button->SetCaption(QStringLiteral("打印"));
    button->SetAction(action);
    button->SetParent(FWindow.get());
    button->SetBounds(230, 10, 60, 24);
    button->show();

    OpenByClick();
    ClickRow(3);
    ASSERT_FALSE(FBox->Popup()->geometry().contains(button->mapToGlobal(QPoint(5, 5))));
    // Qt hands a press outside the list to the pop-up, which closes, and
    // then (on a desktop) the click to the button under it. Nothing runs
    // from the event loop in between, where the list's change waits.
    const QPoint onButton = button->mapToGlobal(button->rect().center());
    QTest::mousePress(FBox->Popup(), Qt::LeftButton, {}, FBox->Popup()->mapFromGlobal(onButton));
    ASSERT_FALSE(PopupShown());
    button->Click();
    ASSERT_EQ(probe.seen.size(), 1);
    EXPECT_EQ(probe.seen.front(), QStringLiteral("1,7"));
    Settle();
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("1,7")});

    // Closed with nothing changed: the action runs with the choice as it is.
    OpenByClick();
    ClickRow(2);
    ClickRow(2);
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForPopup(false));
    action->Execute();
    Settle();
    EXPECT_EQ(Changes().size(), 1);
}

// After typing in the filter field, Down goes to the first match; Space
// checks that one, Enter in single selection chooses it.
TEST_F(ComboBook, DownFromTheFilterFieldGoesToTheFirstMatch) {
    ShowBox();
    const struct {
        int downs;
        const char* checked;
    } cases[] = {{1, "3"}, {2, "7"}, {3, "7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downs);
        FBox->SelectBooks(QString());
        OpenByClick();
        Type(FBox->FilterEdit(), QStringLiteral("号")); // 3_信托二号, 7_七号
        ASSERT_EQ(ShownRows().size(), 2);
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(FBox->FilterEdit(), Qt::Key_Down);
        QTest::keyClick(FBox->FilterEdit(), Qt::Key_Space);
        EXPECT_EQ(FBox->SelectedBooks(), QString::fromUtf8(c.checked));
        QTest::keyClick(FBox->FilterEdit(), Qt::Key_Return);
        ASSERT_TRUE(WaitForPopup(false));
    }

    FBox->SetMultiSelect(false);
    FBox->SelectBooks(QStringLiteral("1"));
    OpenByClick();
    Type(FBox->FilterEdit(), QStringLiteral("号"));
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForPopup(false));
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("3"));
}

// Two thousand account sets: the list stays within the screen and scrolls,
// filtering and choosing stay quick, and closing raises one change.
TEST_F(ComboBook, ManyAccountSetsScrollWithinTheScreen) {
    TAccountBooks many;
    for (int i = 1; i <= 2000; ++i)
        many.append({i, QStringLiteral("账套%1").arg(i), 3});
    RegisterAccountBooks(many);
    ASSERT_EQ(FBox->count(), 2000);
    ShowBox();
    OpenByClick();

    const QRect screen = FBox->screen()->availableGeometry();
    const QRect popup = FBox->Popup()->frameGeometry();
    EXPECT_LE(popup.height(), screen.height());
    EXPECT_TRUE(screen.contains(popup)) << popup.y() << "+" << popup.height();
    EXPECT_TRUE(FBox->BookList()->verticalScrollBar()->isVisible());
    EXPECT_GT(FBox->BookList()->verticalScrollBar()->maximum(), 0);

    Type(FBox->FilterEdit(), QStringLiteral("1999"));
    EXPECT_EQ(ShownRows(), QStringList{QStringLiteral("1999_账套1999")});
    ClickRow(0);
    FBox->FilterEdit()->clear();
    Type(FBox->FilterEdit(), QStringLiteral("账套12"));
    EXPECT_EQ(ShownRows().size(), 111); // 12, 120-129, 1200-1299
    QTest::mouseClick(FBox->SelectAllButton(), Qt::LeftButton);
    QTest::keyClick(FBox->FilterEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForPopup(false));
    ASSERT_TRUE(WaitForChanges(1));
    Settle();
    ASSERT_EQ(Changes().size(), 1);
    EXPECT_EQ(Changes().front().count(QLatin1Char(',')), 111);
    EXPECT_TRUE(FBox->DisplayText().startsWith(QStringLiteral("已选 112 个账套：12_账套12,")));
}

// With 1,326 account sets chosen the tool tip names the first twenty and
// the count of all; shown, it stays well within the screen.
TEST_F(ComboBook, TheToolTipOfManyChosenSetsNamesTwentyAndCountsAll) {
    TAccountBooks many;
    for (int i = 1; i <= 1326; ++i)
        many.append({i, QStringLiteral("账套%1").arg(i), 3});
    RegisterAccountBooks(many);
    const struct {
        const char* chosen;
        int named;
        const char* more;
    } cases[] = {
        {"", 0, nullptr},
        {"1-20", 20, nullptr},
        {"1-21", 20, "…等 21 个账套"},
        {"1-1326", 20, "…等 1326 个账套"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        QStringList numbers;
        const QStringList range = QString::fromUtf8(c.chosen).split(QLatin1Char('-'));
        if (range.size() == 2)
            for (int i = range.at(0).toInt(); i <= range.at(1).toInt(); ++i)
                numbers << QString::number(i);
        FBox->SelectBooks(numbers.join(QLatin1Char(',')));
        const QString tip = FBox->toolTip();
        int named = 0;
        for (int i = 1; i <= 1326; ++i)
            named += tip.contains(QStringLiteral("%1_账套%1<").arg(i)) ||
                     tip.contains(QStringLiteral("%1_账套%1，").arg(i));
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(tip.contains(QStringLiteral("…等")), c.more != nullptr);
        if (c.more) {
            EXPECT_TRUE(tip.contains(QString::fromUtf8(c.more))) << tip.toStdString();
        }
    }

    // Shown as hovering shows it.
    ShowBox();
    const QPoint at = FBox->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, FBox->mapToGlobal(at));
    QApplication::sendEvent(FBox, &help);
    QWidget* label = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    label = w;
            return label != nullptr;
        },
        5000));
    const QRect screen = FBox->screen()->availableGeometry();
    EXPECT_LE(label->height(), screen.height() / 2) << label->height();
    EXPECT_LE(label->width(), screen.width()) << label->width();
    QToolTip::hideText();
}

} // namespace
