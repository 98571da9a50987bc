// The chosen account sets across window lifetimes, as lwhost runs the window
// for a person over a temporary settings file: chosen with real clicks in the
// picker's list (one query when it closes), stored when a window that was
// shown to the person goes (one that never reached the person stores
// nothing), and chosen again by the module when the next window is made, as
// far as the user may still see them; every visible set when none of them
// is left, and in headless runs. The dates still start from
// the accounting date.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "SampleWindow.h"
#include "lwfalib/lwComboBook.h"
#include "lwlib/lwDateTimePicker.h"

namespace {

class RememberedBooksTest : public SampleWindowTest {
protected:
    TlwComboBook* Picker() const { return Named<TlwComboBook>("cb_ztbh"); }

    QString Numbers(const TAccountBooks& books) const {
        QStringList numbers;
        for (const TAccountBook& b : books)
            numbers << QString::number(b.Number);
        return numbers.join(QLatin1Char(','));
    }

    // Chooses exactly the list rows `rows` with real clicks: 全不选, then
    // each row, then Enter.
    void ChooseByClicks(const QList<int>& rows) {
        TlwComboBook* picker = Picker();
        QTest::mouseClick(picker, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->Popup()->isVisible(); }, 5000));
        QTest::mouseClick(picker->SelectNoneButton(), Qt::LeftButton);
        QListView* list = picker->BookList();
        for (int row : rows) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            ASSERT_TRUE(rect.isValid()) << row;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        }
        QTest::keyClick(picker->FilterEdit(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->Popup()->isVisible(); }, 5000));
    }
};

TEST_F(RememberedBooksTest, TheChosenSetsAreChosenAgainInTheNextWindow) {
    ASSERT_GE(FBooks.size(), 3);
    // First start: nothing remembered, every visible set.
    EXPECT_EQ(FChosenWhenMade, QString());
    EXPECT_EQ(Picker()->SelectedBooks(), Numbers(FBooks));
    const TDateTime accountDate = Named<TlwfDateTimePicker>("enddate")->DateTime();
    ASSERT_NE(Show(), nullptr);
    const int afterShow = FQueries;

    ChooseByClicks({0, 2});
    const QString chosen = Numbers({FBooks[0], FBooks[2]});
    EXPECT_EQ(Picker()->SelectedBooks(), chosen);
    // One query for the whole change, once the list has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FQueries > afterShow; }, 5000));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(FQueries, afterShow + 1);

    // A window that never reached the person stores nothing: the file stays.
    const QString settings = FDir.filePath(QStringLiteral("host.ini"));
    ReopenWindow(FBooks);
    EXPECT_FALSE(QFileInfo::exists(settings));
    EXPECT_EQ(Picker()->SelectedBooks(), Numbers(FBooks));

    ASSERT_NE(Show(), nullptr);
    ChooseByClicks({0, 2});
    ShownToPerson();
    ReopenWindow(FBooks);
    // The module itself chose them again when it was made.
    EXPECT_EQ(FChosenWhenMade, chosen);
    EXPECT_EQ(Picker()->SelectedBooks(), chosen);
    EXPECT_EQ(Named<TlwfDateTimePicker>("enddate")->DateTime(), accountDate);
    EXPECT_EQ(Named<TlwfDateTimePicker>("begindate")->DateTime(),
              QDateToDateTime(DateTimeToQDate(accountDate).addYears(-1)));
    TDBGridEh* grid = Show();
    ASSERT_NE(grid, nullptr);
    for (int i = 0; i < grid->DataSet()->RecordCount(); ++i) {
        grid->DataSet()->SetRecNo(i + 1);
        const int book = grid->DataSet()->FieldByName(QStringLiteral("L_ZTBH"))->AsInteger();
        ASSERT_TRUE(book == FBooks[0].Number || book == FBooks[2].Number) << book;
    }

    // A headless run does what its options say: every visible set.
    {
        THostOptions headless;
        headless.Dump = true;
        QString error;
        ASSERT_EQ(ApplyWindowFilters(FWindow, headless, FBooks, error), TFilterResult::Applied);
        EXPECT_EQ(Picker()->SelectedBooks(), Numbers(FBooks));
        Picker()->SelectBooks(chosen);
    }

    // The user no longer sees the first of them: only the other one.
    TAccountBooks fewer = FBooks;
    fewer.removeAt(0);
    RegisterAccountBooks(fewer);
    ShownToPerson();
    ReopenWindow(fewer);
    EXPECT_EQ(Picker()->SelectedBooks(), QString::number(FBooks[2].Number));

    // Neither: every set the user sees.
    fewer.removeAt(1);
    RegisterAccountBooks(fewer);
    ShownToPerson();
    ReopenWindow(fewer);
    EXPECT_EQ(Picker()->SelectedBooks(), Numbers(fewer));
}

} // namespace
