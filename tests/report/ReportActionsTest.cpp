// The print and export actions: their settings by name, the unbound message,
// the run-time library's routines missing, its answers, and what it receives.
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "ModalDialogWatcher.h"
#include "OpenedUrls.h"
#include "ReportTestSupport.h"
#include "rtl/FileUtils.h"
#include "rtl/Variants.h"
#include "vcl/Notice.h"
#include "vcl/ToolBar.h"

namespace {

// Makes one action of either kind, bound to `view` (or to none); the export
// action gets a target file so that it asks no question.
struct ActionKind {
    // Used in failure messages alone, to tell which of the two kinds a loop had reached.
    const char* name;
    // The title expected on the action's message boxes. It is fixed per kind and does not follow
    // the action's Caption: one test below sets the Caption to 导出 and still expects 导出Excel or 打印
    // here.
    QString messageCaption;
    // Names the routine that the kind looks up, so a mix-up between ReportToExcel and ReportPrint
    // shows as a wrong text.
    QString missingText;
    // The new action is handed to `owner`, and the pointer returned is for use, not for deleting.
    // The print kind ignores `file`.
    std::function<TRepExportAction*(TComponent* owner, QWidget* view, const QString& file)> make;
};

// The tests loop over this list, so a further kind added here is run through the missing-routine
// and the library-failure tests without a change to them.
std::vector<ActionKind> Kinds() {
    return {
        {"export", QStringLiteral("导出Excel"),
         QStringLiteral("无法载入动态库lwReport.dll中的ReportToExcel函数"),
         [](TComponent* owner, QWidget* view, const QString& file) -> TRepExportAction* {
             auto* action = new TRepExportExcel(owner);
             action->SetReportView(view);
             action->SetDefaultFile(file);
             return action;
         }},
        {"print", QStringLiteral("打印"),
         QStringLiteral("无法载入动态库lwReport.dll中的ReportPrint函数"),
         [](TComponent* owner, QWidget* view, const QString&) -> TRepExportAction* {
             auto* action = new TRepPrintAction(owner);
             action->SetReportView(view);
             return action;
         }},
    };
}

// Reads the settings through Qt's property system, as a host would, before a setter has run. The
// second half then writes by name and reads back through the C++ getters, which shows that both
// ways reach the same value.
TEST_F(ReportActionTest, PublishedPropertiesReadByNameWithTheirInitialValues) {
    auto* excel = new TRepExportExcel(Owner);
    auto* print = new TRepPrintAction(Owner);
    struct Case {
        QObject* action;
        const char* name;
        QVariant expected;
    };
    const Case cases[] = {
        {excel, "Caption", QStringLiteral("导出Excel")},
        {excel, "DefaultFile", QString()},
        {excel, "SaveFileDlg", false},
        {excel, "ReportTitle", QString()},
        {excel, "ShowTitle", false},
        {print, "Caption", QString()},
        {print, "ReportTitle", QString()},
        {print, "ShowTitle", false},
        {print, "AutoFitColsWidth", false},
        {print, "PageFootControlName", QString()},
    };
    for (const Case& c : cases) {
        const QVariant value = c.action->property(c.name);
        // An unknown name gives an invalid QVariant. Stopping here tells a missing property apart
        // from one that exists with a wrong initial value.
        ASSERT_TRUE(value.isValid()) << c.action->metaObject()->className() << "." << c.name;
        EXPECT_EQ(value, c.expected) << c.action->metaObject()->className() << "." << c.name;
    }
    // PagesInfo is unassigned; ReportView names no control.
    EXPECT_FALSE(print->property("PagesInfo").isValid());
    // property() returns an invalid QVariant both for an unknown name and for a property that
    // holds an unassigned one. The index, -1 for an unknown name, shows that PagesInfo is declared
    // and merely empty.
    EXPECT_GE(print->metaObject()->indexOfProperty("PagesInfo"), 0);
    for (QObject* action : {static_cast<QObject*>(excel), static_cast<QObject*>(print)}) {
        // Unlike PagesInfo, an unset ReportView is a valid QVariant with a null pointer in it, so
        // validity and value are checked apart.
        const QVariant view = action->property("ReportView");
        ASSERT_TRUE(view.isValid());
        EXPECT_EQ(view.value<QWidget*>(), nullptr);
    }

    // A host sets them by name (lwhost --export) and the action uses them.
    ASSERT_TRUE(excel->setProperty("SaveFileDlg", true));
    // For a name that the class does not declare, setProperty adds a dynamic property and returns
    // false. The assertion therefore also catches a misspelt or removed property.
    ASSERT_TRUE(excel->setProperty("DefaultFile", Path(QStringLiteral("a.xlsx"))));
    ASSERT_TRUE(excel->setProperty("ReportView", QVariant::fromValue<QWidget*>(View)));
    // Two elements at indexes 0 and 1, hence the high bound of 1 expected below, and 页 at index 1.
    ASSERT_TRUE(print->setProperty("PagesInfo", QVariantList{1, QStringLiteral("页")}));
    EXPECT_TRUE(excel->SaveFileDlg());
    EXPECT_EQ(excel->DefaultFile(), Path(QStringLiteral("a.xlsx")));
    EXPECT_EQ(excel->ReportView(), View);
    EXPECT_EQ(VarArrayHighBound(print->PagesInfo()), 1);
    EXPECT_EQ(print->property("PagesInfo").toList().value(1).toString(), QStringLiteral("页"));
}

// Runs one export and one print with different settings and compares what the library recorded for
// each. The settings are read from the recorded call and not from the action, so the check covers
// the whole way to the library.
TEST_F(ReportActionTest, TheLibraryGetsTheActionItsViewAndItsSettings) {
    auto* excel = new TRepExportExcel(Owner);
    excel->SetReportView(View);
    excel->SetDefaultFile(Path(QStringLiteral("风险金计提回补台账.xlsx")));
    excel->SetReportTitle(QStringLiteral("风险金计提回补台账"));
    excel->SetShowTitle(true);
    auto* print = new TRepPrintAction(Owner);
    print->SetCaption(QStringLiteral("打印"));
    print->SetReportView(View);
    print->SetReportTitle(QStringLiteral("台账"));
    print->SetAutoFitColsWidth(true);
    print->SetPageFootControlName(QStringLiteral("pnlFoot"));

    // Covers both runs, so its count of zero speaks for the export and the print together.
    ModalDialogWatcher watcher;
    EXPECT_TRUE(excel->Execute());
    EXPECT_TRUE(print->Execute());
    EXPECT_EQ(watcher.Count(), 0) << "a successful report shows nothing";

    // An assertion that stops the test, because the two calls are indexed next. They stand in the
    // order of the Execute calls: 0 is the export, 1 the print.
    ASSERT_EQ(State().Calls.size(), 2u);
    const TReportFixtureCall& toExcel = State().Calls[0];
    EXPECT_EQ(toExcel.Routine, QStringLiteral("ReportToExcel"));
    EXPECT_EQ(toExcel.Action, excel);
    EXPECT_EQ(toExcel.View, View);
    EXPECT_EQ(toExcel.FileName, Path(QStringLiteral("风险金计提回补台账.xlsx")));
    // The library gets an empty error text to fill, so no text from elsewhere can pass for its
    // own.
    EXPECT_TRUE(toExcel.ErrorTextWasEmpty);
    EXPECT_EQ(toExcel.Properties.value(QStringLiteral("ReportTitle")),
              QStringLiteral("风险金计提回补台账"));
    EXPECT_EQ(toExcel.Properties.value(QStringLiteral("ShowTitle")), true);

    const TReportFixtureCall& toPrinter = State().Calls[1];
    EXPECT_EQ(toPrinter.Routine, QStringLiteral("ReportPrint"));
    EXPECT_EQ(toPrinter.Action, print);
    EXPECT_EQ(toPrinter.View, View);
    EXPECT_TRUE(toPrinter.ErrorTextWasEmpty);
    EXPECT_EQ(toPrinter.Properties.value(QStringLiteral("ReportTitle")), QStringLiteral("台账"));
    EXPECT_EQ(toPrinter.Properties.value(QStringLiteral("AutoFitColsWidth")), true);
    EXPECT_EQ(toPrinter.Properties.value(QStringLiteral("PageFootControlName")),
              QStringLiteral("pnlFoot"));
    EXPECT_EQ(toPrinter.Properties.value(QStringLiteral("Caption")), QStringLiteral("打印"));
}

TEST_F(ReportActionTest, AnUnboundActionNamesItsClassAndDoesNoReportWork) {
    const QString tail = QStringLiteral(":未对ReportView赋值，程序调用失败。");
    auto* print = new TRepPrintAction(Owner);
    auto* excel = new TRepExportExcel(Owner);
    excel->SetSaveFileDlg(true); // would ask for a file if it got that far
    // Bound to a view that has gone since: unbound as well.
    auto* stale = new TRepPrintAction(Owner);
    auto* gone = new QWidget;
    // The action has to notice that the widget is deleted. A plain pointer kept here would be read
    // by Execute after the delete below; what is expected is the same message as for an action
    // that was never bound.
    stale->SetReportView(gone);
    delete gone;

    struct Case {
        // Held by the base type, while the expected text starts with the derived class: the
        // message has to take the name from the object itself.
        TRepExportAction* action;
        QString text;
    };
    const Case cases[] = {
        {print, QStringLiteral("TRepPrintAction") + tail},
        {excel, QStringLiteral("TRepExportExcel") + tail},
        {stale, QStringLiteral("TRepPrintAction") + tail},
    };
    for (const Case& c : cases) {
        // A watcher for each case, so that the count of 1 and the dialog at index 0 belong to this
        // action.
        ModalDialogWatcher watcher;
        c.action->Execute();
        ASSERT_EQ(watcher.Count(), 1) << c.text.toStdString();
        EXPECT_EQ(watcher.Dialogs()[0].className, QStringLiteral("QMessageBox"));
        EXPECT_EQ(watcher.Dialogs()[0].text, c.text);
        EXPECT_EQ(watcher.Dialogs()[0].title, QStringLiteral("调用失败"));
        EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Critical);
    }
    // Looked at after the loop, with no Reset in between, so one call from whichever case would
    // show.
    EXPECT_TRUE(State().Calls.empty());
}

TEST_F(ReportActionTest, AToolButtonBoundToAnUnboundPrintActionShowsTheMessage) {
    // The window's path: the tool button shows the action and a click runs it.
    QWidget window;
    window.resize(300, 60);
    auto* bar = new TToolBar(Owner);
    bar->SetParent(&window);
    auto* print = new TRepPrintAction(Owner);
    print->SetCaption(QStringLiteral("打印"));
    auto* button = new TToolButton(Owner);
    button->SetParent(bar);
    button->SetAction(print);
    window.show();
    // The click is sent once the window is on screen, so the button has been laid out in its bar
    // by then.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(button->text(), QStringLiteral("打印"));

    ModalDialogWatcher watcher;
    QTest::mouseClick(button, Qt::LeftButton);
    // Waits up to five seconds for the box and goes on as soon as it has been seen, so the test
    // does not depend on the message appearing before mouseClick returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Count() == 1; }, 5000));
    EXPECT_EQ(watcher.Dialogs()[0].text,
              QStringLiteral("TRepPrintAction:未对ReportView赋值，程序调用失败。"));
    EXPECT_EQ(watcher.Dialogs()[0].title, QStringLiteral("调用失败"));
    EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Critical);
}

// Two kinds with two library states make four runs. A library that cannot be found and one without
// the routine must give the same text, title and icon.
TEST_F(ReportActionTest, AMissingLibraryOrRoutineStopsWithTheErrorIcon) {
    for (const ActionKind& kind : Kinds()) {
        for (bool libraryPresent : {false, true}) {
            if (libraryPresent)
                UseLibraryWithoutRoutines();
            else
                UseNoLibrary();
            const QString file = Path(QStringLiteral("out.xls"));
            TRepExportAction* action = kind.make(Owner, View, file);
            ModalDialogWatcher watcher;
            action->Execute();
            ASSERT_EQ(watcher.Count(), 1) << kind.name << " library present: " << libraryPresent;
            EXPECT_EQ(watcher.Dialogs()[0].text, kind.missingText);
            EXPECT_EQ(watcher.Dialogs()[0].title, kind.messageCaption);
            EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Critical);
            // The target file must not be created when the routine cannot be found.
            EXPECT_FALSE(QFileInfo::exists(file));
        }
    }
    UseFixtureLibrary();
    EXPECT_TRUE(State().Calls.empty());

    // The routine is looked up at each use: once the library is there, the
    // same action reaches it.
    auto* excel = new TRepExportExcel(Owner);
    excel->SetReportView(View);
    excel->SetDefaultFile(Path(QStringLiteral("later.xls")));
    // The library is taken away after the action is built and set up, so the two runs below differ
    // in the library alone.
    UseNoLibrary();
    {
        ModalDialogWatcher watcher;
        excel->Execute();
        EXPECT_EQ(watcher.Count(), 1);
    }
    UseFixtureLibrary();
    {
        ModalDialogWatcher watcher;
        excel->Execute();
        EXPECT_EQ(watcher.Count(), 0);
    }
    // Two runs but one recorded call: the first ended in its message, the second reached the
    // library.
    EXPECT_EQ(State().Calls.size(), 1u);
}

// Two kinds with three texts make six runs. An empty error text must still bring up a box, and one
// with tags must arrive in the box's text unchanged.
TEST_F(ReportActionTest, ALibraryFailureShowsItsOwnTextWithTheWarningIcon) {
    for (const ActionKind& kind : Kinds()) {
        for (const QString& text :
             {QString(), QStringLiteral("无法写入文件：磁盘已满"), QStringLiteral("<b>x</b>")}) {
            // Reset comes before the answer is set, since an answer set earlier could be lost by
            // it.
            State().Reset();
            State().Result = false;
            State().ErrorText = text;
            TRepExportAction* action = kind.make(Owner, View, Path(QStringLiteral("out.xls")));
            action->SetCaption(QStringLiteral("导出")); // the box keeps its fixed caption
            ModalDialogWatcher watcher;
            action->Execute();
            // The call was made, which separates this case from a missing routine: there nothing
            // is recorded and the icon is Critical, here it is Warning.
            ASSERT_EQ(State().Calls.size(), 1u) << kind.name;
            ASSERT_EQ(watcher.Count(), 1) << kind.name << " " << text.toStdString();
            EXPECT_EQ(watcher.Dialogs()[0].text, text);
            EXPECT_EQ(watcher.Dialogs()[0].title, kind.messageCaption);
            EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Warning);
        }
    }
}

} // namespace

namespace {

// A workbook that a spreadsheet program has open (its lock file beside it)
// is replaced only when the user says 是 to the question; 否 is the default
// button, and Return takes it. Without a lock file, or with ConfirmOpenFile
// off, nothing is asked.
TEST_F(ReportActionTest, AWorkbookOpenElsewhereIsReplacedOnlyAfterYes) {
    const QString file = Path(QStringLiteral("台账.xlsx"));
    // What the user does with the question. NotAsked means that no box may appear at all.
    enum class Answer { Return, Yes, NotAsked };
    const struct {
        const char* lock; // beside the file; nullptr: none
        bool confirm;
        Answer answer;
        // Calls expected to reach the library: 0 where Return takes 否, 1 in the other rows. The
        // sixth row lays down the lock of 其他.xlsx, which must not count for 台账.xlsx.
        size_t calls;
    } cases[] = {
        {".~lock.台账.xlsx#", true, Answer::Return, 0},
        {"~$台账.xlsx", true, Answer::Return, 0},
        {".~lock.台账.xlsx#", true, Answer::Yes, 1},
        {"~$台账.xlsx", true, Answer::Yes, 1},
        {"~$台账.xlsx", false, Answer::NotAsked, 1},
        {".~lock.其他.xlsx#", true, Answer::NotAsked, 1},
        {nullptr, true, Answer::NotAsked, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lock ? c.lock : "no lock") + (c.confirm ? "" : ", no asking"));
        QString lockPath;
        if (c.lock) {
            lockPath = Path(QString::fromUtf8(c.lock));
            // Opening for writing creates the file, and the end of this block closes it. It stays
            // empty, so its name is all the action has to go by.
            QFile lock(lockPath);
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        }
        State().Reset();
        auto* excel = new TRepExportExcel(Owner);
        excel->SetReportView(View);
        excel->SetDefaultFile(file);
        excel->setProperty("ConfirmOpenFile", c.confirm);
        QString text;
        bool defaultNo = false;
        // Runs while Execute is still waiting in the modal box, so `text` and `defaultNo` are
        // filled by the time Execute returns. An ASSERT in here leaves the lambda, not the test.
        ModalDialogWatcher watcher([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            text = box->text();
            defaultNo =
                static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
            // A box that appears in a NotAsked row also gets Return, so the test does not hang and
            // the count of 0 below reports it.
            if (c.answer == Answer::Yes)
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        // Execute returns true even when the user declines. Whether a workbook was written shows
        // in the recorded calls, not in this result.
        EXPECT_TRUE(excel->Execute());
        EXPECT_EQ(State().Calls.size(), c.calls);
        if (c.answer == Answer::NotAsked) {
            EXPECT_EQ(watcher.Count(), 0);
        } else {
            ASSERT_EQ(watcher.Count(), 1);
            EXPECT_EQ(watcher.Dialogs()[0].title, QStringLiteral("导出Excel"));
            EXPECT_EQ(text, QStringLiteral("文件 %1 正被其他程序打开，仍要覆盖吗？")
                                .arg(QDir::toNativeSeparators(file)));
            EXPECT_TRUE(defaultNo);
        }
        // The lock has to go before the next row. The last row, for example, expects no question
        // and would meet the locks of the rows before it.
        if (!lockPath.isEmpty()) {
            ASSERT_TRUE(QFile::remove(lockPath));
        }
    }
}

TEST_F(ReportActionTest, AWrittenWorkbookIsNoticedAtTheButtonWithoutAClick) {
    QWidget window;
    window.resize(400, 200);
    auto* bar = new TToolBar(Owner);
    bar->SetParent(&window);
    auto* excel = new TRepExportExcel(Owner);
    excel->SetCaption(QStringLiteral("导出"));
    auto* button = new TToolButton(Owner);
    button->SetParent(bar);
    button->SetAction(excel);
    auto* view = new QWidget(&window);
    // Fills the window below the tool bar's area: 60 + 140 is the window's height of 200.
    view->setGeometry(0, 60, 400, 140);
    excel->SetReportView(view);
    const QString file = Path(QStringLiteral("台账.xls"));
    excel->SetDefaultFile(file);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        // The failing case runs first, so its check for no notice cannot meet one left over from
        // the successful export.
        bool Result;
        bool Noticed;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Result);
        State().Reset();
        State().Result = c.Result;
        ModalDialogWatcher watcher;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(State().Calls.size(), 1u);
        // A failure has its message box, a success only the notice.
        EXPECT_EQ(watcher.Count(), c.Result ? 0 : 1);
        // The notice is searched for among the button's children, so it has to be a child of the
        // button that was clicked, under the name NoticeName.
        auto* notice = button->findChild<QWidget*>(QString::fromLatin1(NoticeName));
        if (!c.Noticed) {
            EXPECT_EQ(notice, nullptr);
            continue;
        }
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        auto* text = notice->findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("已导出到 ") + QDir::toNativeSeparators(file));
        // It needs no click and keeps the focus where it was.
        EXPECT_FALSE(notice->hasFocus());
        // A modal notice would block the window until it was answered.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The notice offers to open the workbook and its folder (through the
// desktop's "file" handler) and stays until the user's next key or click
// elsewhere.
TEST_F(ReportActionTest, TheExportNoticeOpensTheFileOrItsFolderAndGoesAtTheNextAction) {
    QWidget window;
    window.resize(400, 200);
    auto* bar = new TToolBar(Owner);
    bar->SetParent(&window);
    auto* excel = new TRepExportExcel(Owner);
    auto* button = new TToolButton(Owner);
    button->SetParent(bar);
    button->SetAction(excel);
    auto* view = new QWidget(&window);
    view->setGeometry(0, 60, 400, 140);
    excel->SetReportView(view);
    const QString file = Path(QStringLiteral("台账.xls"));
    excel->SetDefaultFile(file);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString name = QString::fromLatin1(NoticeName);

    struct Case {
        const char* Choice; // a button of the notice, or none: a key press elsewhere
        // The local path expected to be opened: the workbook, its folder, or empty for the key
        // press, which must open nothing.
        QString Opened;
    } cases[] = {{"打开文件", file},
                 {"打开所在文件夹", QFileInfo(file).absolutePath()},
                 {nullptr, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Choice ? c.Choice : "key");
        State().Reset();
        // Made anew for each case, so the size of 1 checked below counts this case's choice alone.
        OpenedUrls opened;
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget* notice = button->findChild<QWidget*>(name);
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(notice->isVisible());
        QStringList captions;
        QPushButton* chosen = nullptr;
        for (QPushButton* b : notice->findChildren<QPushButton*>()) {
            captions << b->text();
            // For the key case `chosen` stays null and is not used.
            if (c.Choice && b->text() == QString::fromUtf8(c.Choice))
                chosen = b;
        }
        EXPECT_EQ(captions, (QStringList{"打开文件", "打开所在文件夹"}));
        // A mouse move and a release do not take it away.
        QTest::mouseMove(view, QPoint(20, 20));
        EXPECT_TRUE(notice->isVisible());
        if (c.Choice) {
            ASSERT_NE(chosen, nullptr);
            QTest::mouseClick(chosen, Qt::LeftButton);
            ASSERT_EQ(opened.Urls.size(), 1);
            EXPECT_EQ(opened.Urls[0], QUrl::fromLocalFile(c.Opened));
        } else {
            // Sent to the view, which is outside the notice, so it counts as the user's next
            // action.
            QTest::keyClick(view, Qt::Key_Down);
            EXPECT_TRUE(opened.Urls.isEmpty());
        }
        // Waits because the notice may be deleted a little after the click or key. It must be gone
        // before the next case, whose search by the same name could otherwise find the old one.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return button->findChild<QWidget*>(name) == nullptr; }, 5000));
    }
    // A click elsewhere takes it away as well.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(button->findChild<QWidget*>(name), nullptr);
    // The point is in the view's own coordinates, which is (30, 90) in the window and so outside
    // the tool bar's area.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return button->findChild<QWidget*>(name) == nullptr; }, 5000));
}

} // namespace
