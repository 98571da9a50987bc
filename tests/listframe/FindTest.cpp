// The find command: Ctrl+F on the grid opens the find dialog, the user types
// a text, picks a scope and presses the find button; each press moves the
// grid to the next matching row, wrapping, and stays put without a match.

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

#include "ListFrameFixture.h"
#include "ModalDialogWatcher.h"
#include "listframe/lwFindDialog.h"
#include "lwlib/lwComboBoxValue.h"
#include "vcl/Windows.h"

namespace {

// The dialog object is not the window itself but the owner of the window's control, hence the way
// through Owner(). Other windows, such as a message box, give nullptr.
TlwFindDialog* DialogOf(QWidget* window) {
    TControl* control = TControl::FromWidget(window);
    return control ? dynamic_cast<TlwFindDialog*>(control->Owner()) : nullptr;
}

// Presses Ctrl+F on the frame's grid; `inDialog` runs while the dialog is
// open (a message box it opens needs a watcher of its own). Answers the
// modal windows seen.
std::vector<ModalDialogWatcher::Dialog> CtrlF(TBaseListFrame* f,
                                              const std::function<void(TlwFindDialog*)>& inDialog) {
    // The watcher has to exist before the key press, because the press opens a modal dialog and
    // comes back only after it has closed. `inDialog` need not close the dialog: several callbacks
    // below return with it still open.
    ModalDialogWatcher watcher([&](QWidget* w) {
        if (TlwFindDialog* d = DialogOf(w))
            inDialog(d);
    });
    QTest::keyClick(f->DBGridEh1, Qt::Key_F, Qt::ControlModifier);
    return watcher.Dialogs();
}

// Replaces the find text as the user does: select all, type (letters other
// than ASCII come from the input method, as a commit).
void Type(TlwFindDialog* d, const QString& text) {
    // Ctrl+A and Delete come first so that a text remembered from an earlier find does not mix
    // with the new one. An empty `text` therefore just clears the box.
    QLineEdit* edit = d->FindEdit();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            // Each such character is a commit of its own. sendEvent delivers it before returning,
            // so it keeps its place among the typed keys.
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(edit, &commit);
        }
    }
}

// Chooses the scope item shown as `caption` with the keys.
bool ChooseScope(TlwFindDialog* d, const QString& caption) {
    // Home goes to the first item, then Down is pressed until the caption shows, at most once per
    // item. With the items <全部>, 账套, 类型, 金额 and 备注, reaching 金额 takes three presses. A caption
    // that is not in the list gives false, which callers assert on.
    TlwComboBoxValue* box = d->ScopeBox();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentText() != caption; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    return box->currentText() == caption;
}

// Goes through a real mouse click, so the button's connection to the search is tested along with
// the search.
void PressFind(TlwFindDialog* d) {
    QTest::mouseClick(d->FindButton(), Qt::LeftButton);
}

// A shown frame with its list loaded, the start of each dialog test here. `f` and `ds` point to
// objects that came from `host`, so they are usable only as long as it lives.
struct FindList {
    FrameHost host;
    TTestListFrame* f;
    TDataSet* ds;
    // The frame is shown before it is given the focus, since a hidden widget cannot hold the
    // keyboard focus.
    FindList() {
        f = host.Add(alClient);
        host.Show();
        f->RefreshList();
        ds = f->ADODataSet1;
        f->SetFocus();
    }
};

TEST(FindDialog, CtrlFOpensTheDialogWithItsControlsAndScopes) {
    FindList l;
    // A check-box column, a status column and a hidden column are not
    // offered.
    l.f->ColumnByField(QStringLiteral("_select"), true)->Title()->SetCaption(QStringLiteral("选"));
    l.f->ColumnByField(QStringLiteral("l_xgbz"), true)->Title()->SetCaption(QStringLiteral("状态"));
    l.f->ColumnByField(QStringLiteral("d_rq"), false)->SetVisible(false);
    // Copies taken while the dialog is open; the checks after CtrlF no longer touch the dialog.
    QStringList items, values, labels, buttons;
    QString title;
    const auto seen = CtrlF(l.f, [&](TlwFindDialog* d) {
        title = d->Form()->Caption();
        items = d->ScopeBox()->Items();
        values = d->ScopeBox()->Values();
        for (QLabel* label : d->Form()->findChildren<QLabel*>()) {
            // Plain text format keeps a caption from being read as markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            labels << label->text();
        }
        for (QPushButton* b : d->Form()->findChildren<QPushButton*>())
            buttons << b->text();
        EXPECT_EQ(d->FindEdit()->maxLength(), 255);
        EXPECT_TRUE(d->FindButton()->isDefault());
        EXPECT_FALSE(d->ScopeBox()->isEditable());
        EXPECT_EQ(d->ScopeBox()->DropDownCount(), 24);
        EXPECT_TRUE(d->Form()->isModal());
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(title, QStringLiteral("查找"));
    EXPECT_EQ(items, (QStringList{"<全部>", "账套", "类型", "金额", "备注"}));
    // Apart from "All", a value is the index of the column in the grid, not its place in the list.
    // The hidden date column keeps index 1, so the values go from 0 to 2.
    EXPECT_EQ(values, (QStringList{"All", "0", "2", "3", "4"}));
    // The labels are sorted so that the order of their creation does not matter. The buttons are
    // left unsorted: the find button must come before the cancel button.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"查找内容", "查找范围"}));
    EXPECT_EQ(buttons, (QStringList{"查找", "取消"}));

    // One searchable column: just that column, no "<全部>".
    for (const char* name : {"l_ztbh", "l_tzlb", "en_je"})
        l.f->ColumnByField(QLatin1String(name), false)->SetVisible(false);
    // The last column left keeps its grid index 4 as its value, although it is now the first item.
    CtrlF(l.f, [&](TlwFindDialog* d) {
        EXPECT_EQ(d->ScopeBox()->Items(), QStringList{"备注"});
        EXPECT_EQ(d->ScopeBox()->Values(), QStringList{"4"});
        EXPECT_EQ(d->GetScope(), QStringLiteral("4"));
    });
}

TEST(FindDialog, EachPressFindsTheNextRowWrappingAndStaysWithoutAMatch) {
    FindList l;
    ASSERT_TRUE(GoTo(l.ds, QStringLiteral("VC_BZ"), QStringLiteral("Row6")));
    std::vector<QString> found;
    std::vector<ModalDialogWatcher::Dialog> messages;
    const auto seen = CtrlF(l.f, [&](TlwFindDialog* d) {
        ModalDialogWatcher inner; // any message box while the dialog is open
        EXPECT_EQ(d->GetScope(), QStringLiteral("All"));
        Type(d, QStringLiteral("Row"));
        // Every row holds "Row", so each press moves on by one: from Row6 to Row7 and Row8, then
        // over the end to Row1 and Row2.
        for (int i = 0; i < 4; ++i) {
            PressFind(d);
            found.push_back(Current(l.ds));
        }
        // Blanks around the text are dropped; the match is found from the
        // current row onwards, across the end.
        Type(d, QStringLiteral("  Row2 "));
        // The list already stands on Row2, the only row with this text, so this press and the next
        // one both leave it there.
        PressFind(d);
        found.push_back(Current(l.ds));
        // The current row alone matching is no match.
        PressFind(d);
        found.push_back(Current(l.ds));
        // Nothing matches, blank text: the row stays, no message.
        Type(d, QStringLiteral("zzz"));
        PressFind(d);
        found.push_back(Current(l.ds));
        Type(d, QStringLiteral("   "));
        PressFind(d);
        found.push_back(Current(l.ds));
        // Case counts.
        Type(d, QStringLiteral("row5"));
        // Were case ignored, this press would move to Row5.
        PressFind(d);
        found.push_back(Current(l.ds));
        // Enter presses the find button; Esc closes the dialog.
        Type(d, QStringLiteral("Row5"));
        // The key goes to the edit box, not to the button: Return works because the find button is
        // the default one.
        QTest::keyClick(d->FindEdit(), Qt::Key_Return);
        found.push_back(Current(l.ds));
        messages = inner.Dialogs();
        QTest::keyClick(d->FindEdit(), Qt::Key_Escape);
        EXPECT_FALSE(d->Form()->isVisible());
    });
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(messages.empty()) << "a message was shown";
    // Four moves for "Row", two stays for "Row2", one stay each for "zzz", the blanks and "row5",
    // then the move to Row5 by Enter.
    EXPECT_EQ(found, (std::vector<QString>{"Row7", "Row8", "Row1", "Row2", "Row2", "Row2", "Row2",
                                           "Row2", "Row2", "Row5"}));
    EXPECT_FALSE(l.ds->ControlsDisabled());
}

// F3 on the grid repeats the last find forward without the dialog; before
// a find, and with find turned off, it moves nothing.
TEST(FindDialog, F3FindsTheNextMatchOfTheLastFind) {
    FindList l;
    ASSERT_TRUE(GoTo(l.ds, QStringLiteral("VC_BZ"), QStringLiteral("Row6")));
    {
        // The braces end this watcher before CtrlF sets up one of its own.
        ModalDialogWatcher watcher;
        QTest::keyClick(l.f->DBGridEh1, Qt::Key_F3);
        EXPECT_EQ(watcher.Count(), 0) << "F3 opens no window";
    }
    EXPECT_EQ(Current(l.ds), QStringLiteral("Row6"));

    CtrlF(l.f, [&](TlwFindDialog* d) {
        Type(d, QStringLiteral("Row"));
        PressFind(d);
        QTest::keyClick(d->FindEdit(), Qt::Key_Escape);
    });
    // The F3 presses below count from this row, so the test stops if the dialog's find went
    // elsewhere.
    ASSERT_EQ(Current(l.ds), QStringLiteral("Row7"));
    std::vector<QString> found;
    {
        ModalDialogWatcher watcher;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(l.f->DBGridEh1, Qt::Key_F3);
            found.push_back(Current(l.ds));
        }
        EXPECT_EQ(watcher.Count(), 0) << "F3 opens no window";
    }
    // Three presses from Row7: the next row, then over the end of the list to the first two.
    EXPECT_EQ(found, (std::vector<QString>{"Row8", "Row1", "Row2"}));

    l.f->SetFindEnabled(false);
    QTest::keyClick(l.f->DBGridEh1, Qt::Key_F3);
    EXPECT_EQ(Current(l.ds), QStringLiteral("Row2"));
    // Ctrl+F keeps its own shortcut.
    l.f->SetFindEnabled(true);
    // The repeat key being tied to find does not cost Ctrl+F its function: exactly one window
    // opens.
    EXPECT_EQ(CtrlF(l.f, [](TlwFindDialog*) {}).size(), 1u);
}

// A find looks only at rows other than the current one. With one record there is none, so even its
// own text moves nothing.
TEST(FindDialog, ASingleRecordNeverMatches) {
    FindList l;
    QString xml = l.f->Xml;
    for (int i = 2; i <= 8; ++i)
        xml = WithoutRow(xml, QStringLiteral("Row%1").arg(i));
    l.f->Xml = xml;
    l.f->RefreshList();
    ASSERT_EQ(l.ds->RecordCount(), 1);
    CtrlF(l.f, [&](TlwFindDialog* d) {
        Type(d, QStringLiteral("Row1"));
        PressFind(d);
        EXPECT_EQ(l.ds->RecNo(), 1);
        EXPECT_EQ(Current(l.ds), QStringLiteral("Row1"));
    });
}

TEST(FindDialog, NumbersMatchByShownTextOrPlainValueAndPickListsByShownText) {
    FindList l;
    auto* amount = dynamic_cast<TNumericField*>(l.ds->FieldByName(QStringLiteral("EN_JE")));
    ASSERT_NE(amount, nullptr);
    // With this mask 1234.5 is shown as 1,234.50. So "1,234" is found in the shown text and
    // "1234.5" in the plain value, while "1234.50" is in neither: one has a comma, the other no
    // trailing zero.
    amount->SetDisplayFormat(QStringLiteral("#,##0.00"));
    struct Case {
        const char* scope;
        const char* text;
        const char* from;
        const char* expected;
    };
    // Each case starts from the row `from` and names the row the press must end on; an `expected`
    // equal to `from` means no match. A pick-list column is searched by both its texts: 计提 and the
    // stored 1 both lead to Row3.
    const Case cases[] = {
        {"金额", "1234.5", "Row1", "Row4"},    // the plain value
        {"金额", "1,234", "Row1", "Row4"},     // the shown text
        {"金额", "1234.50", "Row1", "Row1"},   // neither
        {"金额", "1,234", "Row4", "Row4"},     // only the current row
        {"类型", "计提", "Row2", "Row3"},      // the pick-list text
        {"类型", "1", "Row1", "Row3"},         // the stored number
        {"类型", "回补", "Row6", "Row8"},      //
        {"备注", "2024-02", "Row1", "Row1"},   // one column: the date is not in it
        {"<全部>", "2024-02", "Row1", "Row3"}, // all columns
        {"<全部>", "-29", "Row1", "Row3"},     // a date's day
        {"<全部>", "02-2", "Row3", "Row5"},    //
        {"账套", "3", "Row1", "Row7"},         //
    };
    int messages = 0;
    CtrlF(l.f, [&](TlwFindDialog* d) {
        ModalDialogWatcher inner;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.scope << " " << c.text << " from " << c.from);
            // The same dialog serves all cases, so row, scope and text are set anew for each. A
            // failing ASSERT leaves only the lambda, not the test.
            ASSERT_TRUE(GoTo(l.ds, QStringLiteral("VC_BZ"), QString::fromUtf8(c.from)));
            ASSERT_TRUE(ChooseScope(d, QString::fromUtf8(c.scope)));
            Type(d, QString::fromUtf8(c.text));
            PressFind(d);
            EXPECT_EQ(Current(l.ds), QString::fromUtf8(c.expected));
        }
        messages = inner.Count();
    });
    EXPECT_EQ(messages, 0);
}

TEST(FindDialog, RemembersTheLastTextAndScope) {
    FindList l;
    // Closes without a press of the find button, so the next dialog must start empty and on the
    // first scope.
    CtrlF(l.f, [&](TlwFindDialog* d) {
        // Typed but never searched: not remembered.
        Type(d, QStringLiteral("Row4"));
    });
    CtrlF(l.f, [&](TlwFindDialog* d) {
        EXPECT_EQ(d->FindEdit()->text(), QString());
        EXPECT_EQ(d->ScopeBox()->ItemIndex(), 0);
        ASSERT_TRUE(ChooseScope(d, QStringLiteral("备注")));
        // The blanks are typed on purpose: what is remembered is the trimmed text, "Row3".
        Type(d, QStringLiteral(" Row3 "));
        PressFind(d);
    });
    EXPECT_EQ(Current(l.ds), QStringLiteral("Row3"));
    CtrlF(l.f, [&](TlwFindDialog* d) {
        EXPECT_EQ(d->FindEdit()->text(), QStringLiteral("Row3"));
        // The remembered text comes up fully selected, so that typing replaces it at once.
        EXPECT_EQ(d->FindEdit()->selectedText(), QStringLiteral("Row3"));
        EXPECT_EQ(d->ScopeBox()->Text(), QStringLiteral("备注"));
        EXPECT_EQ(d->GetScope(), QStringLiteral("4"));
    });
    // The remembered column is hidden meanwhile: the first item, no text.
    l.f->ColumnByField(QStringLiteral("vc_bz"), false)->SetVisible(false);
    // Text and scope are dropped together: with the column no longer offered, the text is not
    // carried over to a search of all columns.
    CtrlF(l.f, [&](TlwFindDialog* d) {
        EXPECT_EQ(d->ScopeBox()->ItemIndex(), 0);
        EXPECT_EQ(d->GetScope(), QStringLiteral("All"));
        EXPECT_EQ(d->FindEdit()->text(), QString());
    });
}

TEST(FindDialog, FindEnabledFalseAndMissingDataOpenNothing) {
    FindList l;
    EXPECT_TRUE(l.f->FindEnabled());
    l.f->SetFindEnabled(false);
    EXPECT_FALSE(l.f->FindEnabled());
    EXPECT_TRUE(CtrlF(l.f, [](TlwFindDialog*) {}).empty());
    // The update handler is called by hand, so the action's state is checked without waiting for
    // the application to refresh it.
    l.f->acFindUpdate(l.f->acFind);
    EXPECT_FALSE(l.f->acFind->Enabled());
    l.f->SetFindEnabled(true);
    EXPECT_EQ(CtrlF(l.f, [](TlwFindDialog*) {}).size(), 1u);

    // An empty data set, then a grid without columns.
    l.f->Xml.remove(QRegularExpression(QStringLiteral("<z:row [^>]*/>")));
    l.f->RefreshList();
    ASSERT_TRUE(l.ds->IsEmpty());
    ModalDialogWatcher watcher;
    // Runs the handler directly, past the shortcut and the Enabled state, so it is the handler
    // itself that must decline.
    l.f->acFindExecute(l.f->acFind);
    EXPECT_EQ(watcher.Count(), 0);
    // The rows come back before the columns go, so that the grid without columns is the only thing
    // left to stop the dialog. The last assertion of the test confirms it.
    l.f->Xml = FixtureText("ledger.xml");
    l.f->RefreshList();
    // Cleared after the refresh, so the handler meets loaded data without any column to search.
    l.f->DBGridEh1->Columns()->Clear();
    l.f->acFindExecute(l.f->acFind);
    EXPECT_EQ(watcher.Count(), 0);
    ASSERT_FALSE(l.ds->IsEmpty());
}

// Counts what the data set tells its controls.
class TEventCounter : public TDataLink {
public:
    // One counter for all four kinds of notice: the test cares how many a press causes, not which.
    int Events = 0;

protected:
    void ActiveChanged() override { ++Events; }
    void DataSetChanged() override { ++Events; }
    void DataSetScrolled(int) override { ++Events; }
    void LayoutChanged() override { ++Events; }
};

// A press may pass over hundreds of rows, but the controls must be told just once, after it has
// ended.
TEST(FindDialog, TheGridHearsOnlyTheRowAPressEndsOn) {
    FindList l;
    // 300 rows; the grid shows some of them.
    QString rows;
    for (int i = 1; i <= 300; ++i)
        rows += QStringLiteral("<z:row L_ZTBH='%1' D_RQ='2024-01-31T00:00:00' L_TZLB='1' "
                               "EN_JE='%1' VC_BZ='R%1'/>\n")
                    .arg(i);
    // Swaps the fixture's rows for the new ones: all from the first row element up to the closing
    // data tag is replaced, and the text before and after it stays.
    QString xml = l.f->Xml;
    const qsizetype first = xml.indexOf(QStringLiteral("<z:row "));
    const qsizetype end = xml.indexOf(QStringLiteral("</rs:data>"));
    l.f->Xml = xml.left(first) + rows + xml.mid(end);
    l.f->RefreshList();
    ASSERT_EQ(l.ds->RecordCount(), 300);
    // From row 2 the match in row 250 lies 248 rows ahead, so a notice for each row passed would
    // show plainly in the count.
    l.ds->SetRecNo(2);

    TEventCounter counter;
    // Linked to the same data source as the grid, so the counter hears what the grid hears.
    counter.SetDataSource(l.f->dsData);
    int paintsDuringPress = 0;
    struct PaintCounter : QObject {
        int* Count;
        explicit PaintCounter(int* c) : Count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++*Count;
            // Answering false lets the event go on to the viewport, so counting does not change
            // the painting.
            return false;
        }
    } paints(&paintsDuringPress);
    // Installed on the viewport, since that is the widget in which a Qt scroll area paints its
    // contents.
    l.f->DBGridEh1->viewport()->installEventFilter(&paints);
    std::vector<int> events, recNos;
    CtrlF(l.f, [&](TlwFindDialog* d) {
        Type(d, QStringLiteral("R250"));
        // Lets the repaints caused by opening the dialog and typing happen now, before both
        // counters are set to zero.
        QApplication::processEvents();
        counter.Events = 0;
        paintsDuringPress = 0;
        l.f->DoFind(d); // the press itself, without the button's repaint
        events.push_back(counter.Events);
        recNos.push_back(l.ds->RecNo());
        EXPECT_EQ(paintsDuringPress, 0);
        Type(d, QStringLiteral("nothing"));
        counter.Events = 0;
        // Without a match the scan goes through the other 299 rows and stays on row 250.
        l.f->DoFind(d);
        events.push_back(counter.Events);
        recNos.push_back(l.ds->RecNo());
        EXPECT_EQ(paintsDuringPress, 0);
    });
    l.f->DBGridEh1->viewport()->removeEventFilter(&paints);
    EXPECT_EQ(recNos, (std::vector<int>{250, 250}));
    // One notice for each press, whether it moved to another row or stayed.
    EXPECT_EQ(events, (std::vector<int>{1, 1}));
}

TEST(FindDialog, AFailureDuringTheScanRestoresTheControlsAndTheRow) {
    FindList l;
    ASSERT_TRUE(GoTo(l.ds, QStringLiteral("VC_BZ"), QStringLiteral("Row2")));
    // Stands in for a failure halfway: the way from Row2 to Row7 leads through record 5. Only that
    // record throws, so going back to Row2 succeeds.
    l.ds->AfterScroll = TDataSetNotifyEvent(l.f, [](TDataSet* DataSet) {
        if (DataSet->RecNo() == 5)
            throw Exception(QStringLiteral("cannot move to row 5"));
    });
    // Starts with the failing answer, so the check below cannot pass if the callback never ran.
    bool disabledAfter = true;
    QString rowAfter;
    std::vector<ModalDialogWatcher::Dialog> messages;
    const auto seen = CtrlF(l.f, [&](TlwFindDialog* d) {
        Type(d, QStringLiteral("Row7"));
        ModalDialogWatcher inner; // the outer one is busy running this
        PressFind(d);
        messages = inner.Dialogs();
        disabledAfter = l.ds->ControlsDisabled();
        rowAfter = Current(l.ds);
        // The error ends the press, not the dialog.
        EXPECT_TRUE(d->Form()->isVisible());
    });
    // The handler comes off before the last checks, so that no later move can throw.
    l.ds->AfterScroll = nullptr;
    EXPECT_EQ(seen.size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("cannot move to row 5"));
    EXPECT_FALSE(disabledAfter);
    EXPECT_EQ(rowAfter, QStringLiteral("Row2"));
    EXPECT_FALSE(l.ds->ControlsDisabled());
}

// The window at 96 and 144 dots per inch, whose fonts are 12 and 18 pixels:
// every control lies inside the window and none overlaps another.
TEST(FindDialog, LayoutScalesWithTheFontWithoutOverlaps) {
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        DpiScope scope(dpi);
        TForm* main = Create<TForm>(nullptr);
        QFont font = main->font();
        // Gives 12 pixels at 96 dots per inch and 18 at 144.
        font.setPixelSize(12 * dpi / 96);
        main->setFont(font);
        main->resize(300, 200);
        main->Show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));

        // The dialog gets no owner, yet its font must equal that of `main`, the window made active
        // just before.
        TlwFindDialog* d = new TlwFindDialog(nullptr);
        d->AddScopeItem(QStringLiteral("All"), QStringLiteral("<全部>"));
        d->AddScopeItem(QStringLiteral("0"), QStringLiteral("账套"));
        d->SetScope(QStringLiteral("All"));
        TForm* form = d->Form();
        EXPECT_EQ(form->font().pixelSize(), font.pixelSize());
        const TSize letters = GetTextExtentPointA(
            font, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // Sizes are given in dialog units: x is the average width of the 52 letters, rounded down,
        // and y the text height. Across, n units are n * x / 4 pixels, down n * y / 8. With x = 6
        // a width of 180 units is 270 pixels; with y = 12 a height of 14 units is 21.
        const int x = letters.cx / 52;
        const int y = letters.cy;
        EXPECT_EQ(form->width(), MulDiv(180, x, 4));
        EXPECT_EQ(d->FindEdit()->geometry(), QRect(MulDiv(48, x, 4), MulDiv(12, y, 8) - 4,
                                                   MulDiv(124, x, 4), d->FindEdit()->height()));
        EXPECT_EQ(d->FindButton()->size(), QSize(MulDiv(50, x, 4), MulDiv(14, y, 8)));
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first one below
        // the button. The 13 pixels of margin are the same at both resolutions.
        EXPECT_EQ(form->height(), d->CancelButton()->geometry().bottom() + 1 + 13);
        EXPECT_EQ(form->minimumSize(), form->maximumSize()); // not resizable

        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        const QImage image = form->grab().toImage();
        // The image is measured in device pixels, so the form's size has to be multiplied by the
        // ratio first.
        EXPECT_EQ(image.size(), form->size() * image.devicePixelRatio());
        std::vector<QRect> rects;
        // Direct children only: a widget inside another control lies within its parent and would
        // count as an overlap.
        for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible())
                continue;
            EXPECT_TRUE(form->rect().contains(w->geometry()))
                << w->metaObject()->className() << " leaves the window";
            // `rects` holds the controls already visited, so each pair is compared once and no
            // control with itself.
            for (const QRect& other : rects)
                EXPECT_FALSE(other.intersects(w->geometry()))
                    << w->metaObject()->className() << " overlaps another control";
            rects.push_back(w->geometry());
        }
        // Two labels, the edit box, the scope box and two buttons. A control that was left hidden
        // would otherwise escape the checks above.
        EXPECT_EQ(rects.size(), 6u);
        // The labels fit beside the boxes.
        for (QLabel* label : form->findChildren<QLabel*>())
            EXPECT_LE(label->geometry().right(), d->FindEdit()->x());
        form->Hide();
        // The dialog and the main window are freed in each round, so the next resolution starts
        // with new windows and a new font.
        d->Free();
        main->Free();
    }
}

} // namespace

namespace {

// The rule a press follows, field by field: the next row after `start`
// (wrapping, never `start` itself) where a searched column's shown text or a
// numeric field's plain value text holds `text`; `start` when none does.
int NextMatchByTheFieldRule(TBaseListFrame* f, int start, const QString& text) {
    TDataSet* ds = f->dsData->DataSet();
    TDBGridColumnsEh* columns = f->DBGridEh1->Columns();
    const int count = ds->RecordCount();
    // Steps from 1 to count - 1, so `start` itself is never tested. With one record or none the
    // loop does not run and `start` is the answer.
    for (int step = 1; step < count; ++step) {
        // Record numbers count from 1, so the sum is done from 0 and shifted back. With 8 records
        // and start 7, step 1 gives 8 and step 2 gives 1.
        const int r = (start - 1 + step) % count + 1;
        // Columns and fields read record r while `at` lives, so it must be declared inside the
        // loop and before the first read.
        TDataSet::ActiveRecordScope at(*ds, r);
        for (int c = 0; c < columns->Count(); ++c) {
            TColumnEh* column = columns->Items(c);
            // Leaves out the columns that the dialog does not offer as a scope: hidden ones, the
            // check-box column and the status column.
            if (!column->Visible() || column->FieldName() == QLatin1String("_Select") ||
                column->FieldName().compare(QLatin1String("L_XGBZ"), Qt::CaseInsensitive) == 0)
                continue;
            TField* field = column->Field();
            // The shown text is tried first. The plain value counts only for numeric fields that
            // are not Null; a column without a field fails the cast and is judged by its shown
            // text alone.
            if (column->DisplayText().contains(text) ||
                (dynamic_cast<TNumericField*>(field) && !field->IsNull() &&
                 field->AsString().contains(text)))
                return r;
        }
    }
    return start;
}

} // namespace

TEST(FindDialog, EachPressAgreesWithTheFieldRuleOverATableOfTextsFormatsAndSeparators) {
    FindList l;
    // Negative, large and tiny amounts beside the fixture's.
    l.f->Xml.replace(QStringLiteral("EN_JE='20'"), QStringLiteral("EN_JE='-1234567.891'"));
    // Values this large and this small bring exponents and long runs of zeros into the texts being
    // searched.
    l.f->Xml.replace(QStringLiteral("EN_JE='30.25'"), QStringLiteral("EN_JE='1E20'"));
    l.f->Xml.replace(QStringLiteral("EN_JE='100.5'"), QStringLiteral("EN_JE='0.000012'"));
    l.f->RefreshList();
    auto* amount = dynamic_cast<TNumericField*>(l.ds->FieldByName(QStringLiteral("EN_JE")));
    ASSERT_NE(amount, nullptr);
    // This dialog is never shown. It only carries the text and the scope that DoFind reads.
    TlwFindDialog* dialog = new TlwFindDialog(l.f);
    dialog->AddScopeItem(QStringLiteral("All"), QStringLiteral("<全部>"));
    dialog->SetScope(QStringLiteral("All"));
    const TNumberFormat saved = NumberFormat();
    // Swaps the roles of the separators: under the first mask 1234.5 is shown as "1 234,50", so
    // "1,234" no longer fits it while "1 234" does.
    TNumberFormat comma;
    comma.DecimalSeparator = QStringLiteral(",");
    comma.ThousandSeparator = QStringLiteral(" ");
    // Picked to hit different parts of the shown texts. "(1" fits the negative section of the
    // third mask, where -1234567.891 becomes (1,234,567.89); "元" and "%" come from the masks
    // themselves; "x" and "NAN" look for text that is no number.
    const QStringList texts = {"1234.5", "1,234",  "1 234", "1234,5", "-1",  "(1",      "元",
                               "5元",    "E+2",    "1E",    "e",      "NAN", "0.00001", "1.2E",
                               "12",     ".",      ",",     "计提",   "Row", "x",       "0",
                               "-",      "2024-0", "%",     "1.23"};
    for (const TNumberFormat& separators : {saved, comma}) {
        SetNumberFormat(separators);
        for (const QString mask :
             {"#,##0.00", "0.00元", "#,##0.00;(#,##0.00)", "0.0##E+00", "0%", "\"合计 \"0.00"}) {
            amount->SetDisplayFormat(mask);
            for (const QString& text : texts) {
                dialog->SetFindText(text);
                // Every record serves as a start, so wrapping and the rule against matching the
                // current row are tested for each text.
                for (int start = 1; start <= l.ds->RecordCount(); ++start) {
                    SCOPED_TRACE(testing::Message()
                                 << mask.toStdString() << " [" << text.toStdString() << "] from "
                                 << start << " decimal "
                                 << separators.DecimalSeparator.toStdString());
                    const int expected = NextMatchByTheFieldRule(l.f, start, text);
                    // The DoFind of the round before may have moved the list, so it is put back on
                    // `start` first.
                    l.ds->SetRecNo(start);
                    l.f->DoFind(dialog);
                    ASSERT_EQ(l.ds->RecNo(), expected);
                }
            }
        }
    }
    // The format was set through a global function, so it is put back for the tests that run after
    // this one.
    SetNumberFormat(saved);
    dialog->Free();
}
