// TlwComboBook: the registered account sets, the selection and its grants,
// SelectBooks and OnChange, reloading, and the real drop-down list driven by
// mouse and keys.
#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "lwfalib/lwComboBook.h"
#include "lwfalib/lwHostServices.h"

namespace {

// Records every OnChange with the selection at that moment.
struct TChangeRecorder : TObject {
    QStringList Seen;
    void Changed(TObject* Sender) {
        Seen.append(dynamic_cast<TlwComboBook*>(Sender)->SelectedBooks());
    }
};

const TAccountBooks Books = {
    {1, QStringLiteral("主账套"), 3},
    {3, QStringLiteral("信托二号"), 1},
    {5, QStringLiteral("测试"), 2},
    {7, QStringLiteral("七号"), 3},
};

class ComboBook : public ::testing::Test {
protected:
    void SetUp() override {
        ClearHostServices();
        RegisterAccountBooks(Books);
        FBox = new TlwComboBook(nullptr);
        FBox->SetMultiSelect(true);
        FBox->OnChange = TNotifyEvent(&FRecorder, &TChangeRecorder::Changed);
    }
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

    bool PopupShown() const { return FBox->view()->isVisible(); }
    bool WaitForPopup(bool shown) {
        return QTest::qWaitFor([&] { return PopupShown() == shown; }, 5000);
    }

    void ClickRow(int row) {
        QAbstractItemView* list = FBox->view();
        const QRect rect = list->visualRect(FBox->model()->index(row, 0));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TlwComboBook* FBox = nullptr;
    TChangeRecorder FRecorder;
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
    for (const auto& s : settings) {
        EXPECT_TRUE(FBox->setProperty(s.name, s.value)) << s.name;
        EXPECT_EQ(FBox->property(s.name), s.value) << s.name;
    }
}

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
    for (const auto& c : cases) {
        FBox->SelectBooks(QString::fromUtf8(c.books));
        EXPECT_EQ(FBox->SelectedGrant(), c.grant) << c.books;
    }
    EXPECT_EQ(FBox->GetBookGrant(1), 3u);
    EXPECT_EQ(FBox->GetBookGrant(3), 1u);
    EXPECT_EQ(FBox->GetBookGrant(5), 2u);
    EXPECT_EQ(FBox->GetBookGrant(99), 0u);
}

TEST_F(ComboBook, ShowsTheChosenTexts) {
    FBox->SelectBooks(QStringLiteral("3,1"));
    EXPECT_EQ(FBox->DisplayText(), QStringLiteral("1_主账套,3_信托二号"));
    EXPECT_EQ(FBox->itemData(0, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(FBox->itemData(2, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    ShowBox();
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
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("3"));
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("3")});

    FBox->SelectBooks(QStringLiteral("7,1"));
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
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5,3"));
    EXPECT_TRUE(Changes().isEmpty());

    // One of them dropped: the selection changes, once.
    RegisterAccountBooks({{3, QStringLiteral("信托二号"), 1}});
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("3"));
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("3")});
    EXPECT_EQ(FBox->GetBookGrant(5), 0u);

    ClearHostServices();
    EXPECT_EQ(FBox->count(), 0);
    EXPECT_EQ(FBox->SelectedBooks(), QString());
    EXPECT_EQ(FBox->SelectedGrant(), 0u);
    EXPECT_EQ(Changes().size(), 2);
}

TEST_F(ComboBook, AClickOnAnItemChecksItAndKeepsTheListOpen) {
    FBox->SelectBooks(QStringLiteral("1"));
    Changes().clear();
    ShowBox();

    // The click that opens the list chooses nothing: the list opens with the
    // chosen item over the box, so the button is released over that item.
    const QPoint pressed = FBox->rect().center();
    QTest::mousePress(FBox, Qt::LeftButton, {}, pressed);
    ASSERT_TRUE(WaitForPopup(true));
    QWidget* viewport = FBox->view()->viewport();
    const QPoint released = viewport->mapFromGlobal(FBox->mapToGlobal(pressed));
    ASSERT_TRUE(FBox->view()->indexAt(released).isValid());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, released);
    EXPECT_TRUE(PopupShown());
    EXPECT_TRUE(Changes().isEmpty());

    ClickRow(2);
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("1,5")});
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(FBox->itemData(2, Qt::CheckStateRole).toInt(), Qt::Checked);

    ClickRow(0);
    EXPECT_EQ(Changes(), (QStringList{QStringLiteral("1,5"), QStringLiteral("5")}));
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
    EXPECT_EQ(FBox->SelectedGrant(), 2u);
    EXPECT_TRUE(PopupShown());

    QTest::keyClick(FBox->view(), Qt::Key_Escape);
    ASSERT_TRUE(WaitForPopup(false));
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
    EXPECT_EQ(FBox->DisplayText(), QStringLiteral("5_测试"));
    EXPECT_EQ(Changes().size(), 2);
}

TEST_F(ComboBook, KeysOpenTheListAndToggleTheCurrentItem) {
    FBox->SelectBooks(QStringLiteral("3"));
    Changes().clear();
    ShowBox();
    FBox->setFocus();

    QTest::keyClick(FBox, Qt::Key_Space);
    ASSERT_TRUE(WaitForPopup(true));
    // The list opens on the first chosen account set.
    EXPECT_EQ(FBox->view()->currentIndex().row(), 1);
    QTest::keyClick(FBox->view(), Qt::Key_Down);
    QTest::keyClick(FBox->view(), Qt::Key_Space);
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("3,5")});
    QTest::keyClick(FBox->view(), Qt::Key_Up);
    QTest::keyClick(FBox->view(), Qt::Key_Space);
    EXPECT_EQ(Changes().back(), QStringLiteral("5"));
    QTest::keyClick(FBox->view(), Qt::Key_Return);
    ASSERT_TRUE(WaitForPopup(false));
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
    EXPECT_EQ(Changes().size(), 2);

    // The wheel and plain arrow keys on the closed box change nothing.
    QTest::keyClick(FBox, Qt::Key_Down);
    QWheelEvent wheel(QPointF(5, 5), FBox->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(FBox, &wheel);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
    EXPECT_EQ(Changes().size(), 2);
}

TEST_F(ComboBook, InSingleSelectionAClickChoosesThatItemAloneAndCloses) {
    FBox->SetMultiSelect(false);
    FBox->SelectBooks(QStringLiteral("1"));
    Changes().clear();
    ShowBox();

    QTest::mouseClick(FBox, Qt::LeftButton);
    ASSERT_TRUE(WaitForPopup(true));
    ClickRow(3);
    ASSERT_TRUE(WaitForPopup(false));
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("7"));
    EXPECT_EQ(Changes(), QStringList{QStringLiteral("7")});

    // Choosing the chosen one again changes nothing.
    QTest::mouseClick(FBox, Qt::LeftButton);
    ASSERT_TRUE(WaitForPopup(true));
    ClickRow(3);
    ASSERT_TRUE(WaitForPopup(false));
    EXPECT_EQ(Changes().size(), 1);

    // Up and Down on the closed box move the choice.
    FBox->setFocus();
    QTest::keyClick(FBox, Qt::Key_Up);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("5"));
    QTest::keyClick(FBox, Qt::Key_Down);
    QTest::keyClick(FBox, Qt::Key_Down);
    EXPECT_EQ(FBox->SelectedBooks(), QStringLiteral("7"));
    EXPECT_EQ(Changes(),
              (QStringList{QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("7")}));
}

} // namespace
