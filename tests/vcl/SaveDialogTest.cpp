/*
 * Opens the real save dialog and plays the user in it. Execute blocks while the dialog is open, so
 * a ModalDialogWatcher created before it calls back into TypeAndAccept, which records what the
 * dialog shows, types a name and presses Enter. The tests then compare that record and the
 * dialog's properties with what they set. The cancel test uses a watcher without a callback. Every
 * test gets its own temporary directory and dialog, but the cases within a test share them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "ModalDialogWatcher.h"
#include "vcl/Dialogs.h"

namespace {

// Descriptions and masks alternate, separated by bars, and FilterIndex counts the pairs from 1.
// Both descriptions already name their mask in full-width parentheses, which decides how the type
// list shows them.
const QString ExcelFilter =
    QStringLiteral("Excel 工作簿97-2003（*.xls）|*.xls|Excel 工作簿（*.xlsx）|*.xlsx");

// What the dialog showed when it opened.
struct Seen {
    // The flags start as false, so the checks after Execute fail if the callback never ran.
    bool fileDialog = false;
    bool nonNative = false;
    QString title;
    QStringList nameFilters;
    QString selectedFilter;
    // The texts of the dialog's list of file types.
    QStringList shownTypes;
    // The text of the name field before the helper types over it.
    QString proposedName;
    QString directory;
};

// Types `name` into the open save dialog and presses Enter. `onPrompt`
// answers a message box that the Enter opens (the overwrite prompt).
void TypeAndAccept(QWidget* dialog, const QString& name, Seen& seen,
                   const std::function<void(QWidget*)>& onPrompt = {}) {
    // The watcher passes on a plain QWidget. If it is no QFileDialog, the helper stops here and
    // fileDialog stays false for the caller to report.
    auto* fd = qobject_cast<QFileDialog*>(dialog);
    seen.fileDialog = fd != nullptr;
    if (!fd)
        return;
    seen.nonNative = fd->testOption(QFileDialog::DontUseNativeDialog);
    seen.title = fd->windowTitle();
    seen.nameFilters = fd->nameFilters();
    seen.selectedFilter = fd->selectedNameFilter();
    if (auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < types->count(); ++i)
            seen.shownTypes << types->itemText(i);
    seen.directory = fd->directory().absolutePath();
    auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A failed ASSERT returns from this helper only, not from the test that opened the dialog, and
    // it compiles only because the helper returns void.
    ASSERT_NE(edit, nullptr);
    seen.proposedName = edit->text();
    edit->setFocus();
    // Selects the proposed name so that typing replaces it; otherwise the typed text would be
    // added to the proposal.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    // An open completion list would take the Return key for itself, and the dialog would stay
    // open.
    if (edit->completer() && edit->completer()->popup()->isVisible())
        edit->completer()->popup()->hide();
    // A prompt opens inside the Enter; a watcher of its own answers it.
    ModalDialogWatcher prompt(onPrompt);
    // Does not return while an overwrite prompt is open, so `prompt` has to live through this
    // call.
    QTest::keyClick(edit, Qt::Key_Return);
}

struct SaveDialogFixture : ::testing::Test {
    QTemporaryDir dir;
    TComponent* owner = new TComponent(nullptr);
    TSaveDialog* dialog = new TSaveDialog(owner);
    // Frees the dialog too, which belongs to owner.
    void TearDown() override { owner->Free(); }
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
};

TEST_F(SaveDialogFixture, FiltersTitleAndTheExtensionOfTheChosenFilter) {
    // The first three values are set on the dialog and `typed` is entered by the helper.
    // expectedName is a bare file name, to which Path adds the directory.
    struct Case {
        QString filter;
        int filterIndex;
        QString defaultExt;
        QString typed;
        QString expectedName;
        int expectedFilters;
    };
    const Case cases[] = {
        {ExcelFilter, 1, QStringLiteral("xls"), QStringLiteral("report"),
         QStringLiteral("report.xls"), 2},
        {ExcelFilter, 2, QStringLiteral("xls"), QStringLiteral("report"),
         QStringLiteral("report.xlsx"), 2},
        // A typed extension stays.
        {ExcelFilter, 1, QStringLiteral("xls"), QStringLiteral("report.dat"),
         QStringLiteral("report.dat"), 2},
        // A filter without an extension of its own: DefaultExt.
        {QStringLiteral("All files|*.*"), 1, QStringLiteral(".txt"), QStringLiteral("notes"),
         QStringLiteral("notes.txt"), 1},
        {QStringLiteral("Text|*.txt;*.log|All|*"), 2, QString(), QStringLiteral("plain"),
         QStringLiteral("plain"), 2},
    };
    // The chosen filter's extension comes before DefaultExt: with index 2 and DefaultExt "xls",
    // "report" becomes report.xlsx. The mask *.* offers none, so ".txt" steps in and gives
    // notes.txt, its dot not doubled. With neither, "plain" stays as typed. All settings are made
    // anew in each round, because the dialog keeps those of the round before.
    for (const Case& c : cases) {
        dialog->SetFilter(c.filter);
        dialog->SetFilterIndex(c.filterIndex);
        dialog->SetDefaultExt(c.defaultExt);
        dialog->SetTitle(QStringLiteral("导出"));
        dialog->SetInitialDir(dir.path());
        dialog->SetFileName(QStringLiteral("风险金计提回补台账"));
        Seen seen;
        ModalDialogWatcher watcher([&](QWidget* d) { TypeAndAccept(d, c.typed, seen); });
        ASSERT_TRUE(dialog->Execute()) << c.typed.toStdString();
        EXPECT_TRUE(seen.fileDialog);
        EXPECT_TRUE(seen.nonNative);
        EXPECT_EQ(seen.title, QStringLiteral("导出"));
        EXPECT_EQ(seen.nameFilters.size(), c.expectedFilters);
        // FilterIndex starts at 1 and the list at 0, hence the subtraction. value() copes with a
        // list that is too short.
        EXPECT_EQ(seen.selectedFilter, seen.shownTypes.value(c.filterIndex - 1));
        EXPECT_EQ(seen.proposedName, QStringLiteral("风险金计提回补台账"));
        // Compared as QDir, so two spellings of the same directory count as equal.
        EXPECT_EQ(QDir(seen.directory), QDir(dir.path()));
        EXPECT_EQ(dialog->FileName(), Path(c.expectedName));
        EXPECT_EQ(dialog->FilterIndex(), c.filterIndex);
    }
    // The masks reach Qt: the Excel pair shows *.xls files only.
    dialog->SetFilter(ExcelFilter);
    dialog->SetFilterIndex(1);
    Seen seen;
    ModalDialogWatcher watcher([&](QWidget* d) { TypeAndAccept(d, QStringLiteral("x"), seen); });
    ASSERT_TRUE(dialog->Execute());
    // Qt reads the masks from the ASCII parentheses that end a name filter. The full-width ones of
    // the description do not serve for that, so the mask has to be appended for Qt even where the
    // list shows it once.
    EXPECT_TRUE(seen.nameFilters.value(0).endsWith(QStringLiteral("(*.xls)")));
    EXPECT_TRUE(seen.nameFilters.value(1).endsWith(QStringLiteral("(*.xlsx)")));
}

TEST_F(SaveDialogFixture, TypeListShowsTheMasksOnce) {
    struct Case {
        QString filter;
        QStringList shown;
    } cases[] = {
        {ExcelFilter,
         {QStringLiteral("Excel 工作簿97-2003（*.xls）"),
          QStringLiteral("Excel 工作簿（*.xlsx）")}},
        // A description without its masks gets them.
        {QStringLiteral("Text|*.txt;*.log|All (*.*)|*.*"),
         {QStringLiteral("Text (*.txt *.log)"), QStringLiteral("All (*.*) (*.*)")}},
    };
    // Masks are separated by semicolons in the filter but by spaces in the list: "Text" with
    // *.txt;*.log shows as "Text (*.txt *.log)". The Excel descriptions appear unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        dialog->SetFilter(c.filter);
        dialog->SetFilterIndex(1);
        dialog->SetInitialDir(dir.path());
        Seen seen;
        ModalDialogWatcher watcher(
            [&](QWidget* d) { TypeAndAccept(d, QStringLiteral("x"), seen); });
        ASSERT_TRUE(dialog->Execute());
        EXPECT_EQ(seen.shownTypes, c.shown);
        EXPECT_EQ(dialog->FilterIndex(), 1);
    }
}

TEST_F(SaveDialogFixture, OverwritePromptGuardsAnExistingFile) {
    // The cases type just "old", so the prompt appears only if the check for an existing file uses
    // the name with its extension added.
    QFile existing(Path(QStringLiteral("old.xls")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    dialog->SetFilter(ExcelFilter);
    dialog->SetInitialDir(dir.path());

    struct Case {
        bool prompt;
        QMessageBox::StandardButton answer;
        bool accepted;
        int prompts;
    };
    // The answer of the last case is never clicked: without the option no box opens, and the
    // dialog accepts the name at once.
    const Case cases[] = {
        {true, QMessageBox::No, false, 1},
        {true, QMessageBox::Yes, true, 1},
        {false, QMessageBox::No, true, 0},
    };
    for (const Case& c : cases) {
        // Sets or clears this one option and keeps the others as they are.
        dialog->SetOptions(c.prompt ? dialog->Options() | ofOverwritePrompt
                                    : dialog->Options() & ~ofOverwritePrompt);
        // Clears the name an accepted round left behind, so that after a refused overwrite
        // FileName can be seen to have kept its value from before Execute.
        dialog->SetFileName(QString());
        int prompts = 0;
        Seen seen;
        ModalDialogWatcher watcher([&](QWidget* d) {
            TypeAndAccept(d, QStringLiteral("old"), seen, [&](QWidget* box) {
                ++prompts;
                if (auto* mb = qobject_cast<QMessageBox*>(box))
                    mb->button(c.answer)->click();
            });
        });
        EXPECT_EQ(dialog->Execute(), c.accepted);
        EXPECT_EQ(prompts, c.prompts);
        if (c.accepted)
            EXPECT_EQ(dialog->FileName(), Path(QStringLiteral("old.xls")));
        else
            EXPECT_EQ(dialog->FileName(), QString());
    }
}

TEST_F(SaveDialogFixture, CancelLeavesTheFileName) {
    dialog->SetFileName(QStringLiteral("keep.xls"));
    ModalDialogWatcher watcher; // closes the dialog: cancel
    EXPECT_FALSE(dialog->Execute());
    // Shows that a dialog really opened and was cancelled, and that Execute did not just return
    // false.
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(dialog->FileName(), QStringLiteral("keep.xls"));
}

} // namespace
