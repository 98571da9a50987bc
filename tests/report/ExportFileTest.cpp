// The export action's target file: DefaultFile used as it is, the real save
// dialog (title, types, proposed name, cancel), and an existing read-only
// workbook chosen after the overwrite prompt.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "ModalDialogWatcher.h"
#include "ReportTestSupport.h"
#include "rtl/FileUtils.h"
#include "vcl/Dialogs.h"

namespace {

// What the save dialog showed, and whether the action owned it then.
struct Seen {
    bool fileDialog = false;
    QString title;
    QStringList nameFilters;
    QString selectedFilter;
    QString proposedName;
    int ownedDialogs = 0;
};

void Look(QWidget* dialog, TComponent* action, Seen& seen) {
    auto* fd = qobject_cast<QFileDialog*>(dialog);
    seen.fileDialog = fd != nullptr;
    if (!fd)
        return;
    seen.title = fd->windowTitle();
    seen.nameFilters = fd->nameFilters();
    seen.selectedFilter = fd->selectedNameFilter();
    if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        seen.proposedName = edit->text();
    for (int i = 0; i < action->ComponentCount(); ++i)
        if (dynamic_cast<TSaveDialog*>(action->Components(i)))
            ++seen.ownedDialogs;
}

// Optionally picks the file type at `typeIndex` with the keyboard, types
// `name` (unless empty: keep the proposed one; a name in the dialog's
// folder, in Latin letters, as QTest types them) and presses Enter; `onPrompt`
// answers a message box that the Enter opens (the overwrite prompt).
void Accept(QWidget* dialog, const QString& name, int typeIndex = 0,
            const std::function<void(QWidget*)>& onPrompt = {}) {
    auto* fd = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(fd, nullptr);
    if (typeIndex > 0) {
        auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setFocus();
        for (int i = 0; i < typeIndex; ++i)
            QTest::keyClick(types, Qt::Key_Down);
    }
    auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    if (!name.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, name);
    }
    if (edit->completer() && edit->completer()->popup()->isVisible())
        edit->completer()->popup()->hide();
    ModalDialogWatcher prompt(onPrompt);
    QTest::keyClick(edit, Qt::Key_Return);
}

void MakeFile(const QString& path, bool readOnly) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("old workbook");
    file.close();
    ASSERT_TRUE(FileSetReadOnly(path, readOnly));
    ASSERT_EQ(FileIsReadOnly(path), readOnly);
}

class ExportFileTest : public ReportActionTest {
protected:
    TRepExportExcel* NewExport() {
        auto* action = new TRepExportExcel(Owner);
        action->SetReportView(View);
        return action;
    }
};

TEST_F(ExportFileTest, WithoutTheDialogTheLibraryGetsDefaultFileUnchanged) {
    const QString readOnly = Path(QStringLiteral("只读台账.xls"));
    MakeFile(readOnly, true);
    struct Case {
        QString file;
        bool exists;
    };
    const Case cases[] = {
        // An existing read-only workbook keeps its attribute: nobody asked.
        {readOnly, true},
        // No extension is added, nothing is created.
        {Path(QStringLiteral("风险金计提回补台账")), false},
    };
    for (const Case& c : cases) {
        State().Reset();
        TRepExportExcel* action = NewExport();
        action->SetDefaultFile(c.file);
        ModalDialogWatcher watcher;
        action->Execute();
        EXPECT_EQ(watcher.Count(), 0) << "no dialog, no prompt, no message";
        ASSERT_EQ(State().Calls.size(), 1u);
        EXPECT_EQ(State().Calls[0].FileName, c.file);
        EXPECT_EQ(State().Calls[0].FileExisted, c.exists);
        EXPECT_EQ(State().Calls[0].FileReadOnly, c.exists);
    }
    EXPECT_TRUE(FileIsReadOnly(readOnly));
}

TEST_F(ExportFileTest, TheDialogAsksWhenNoFileIsGivenOrWhenAlwaysAsking) {
    struct Case {
        bool saveFileDlg;
        QString defaultFile;
        QString caption; // empty: the action's own
        QString title;
    };
    const Case cases[] = {
        {false, QString(), QString(), QStringLiteral("导出Excel")},
        // The ledger window's export action.
        {true, QStringLiteral("风险金计提回补台账"), QStringLiteral("导出"),
         QStringLiteral("导出")},
        {true, Path(QStringLiteral("上月.xlsx")), QStringLiteral("另存"), QStringLiteral("另存")},
    };
    for (const Case& c : cases) {
        TRepExportExcel* action = NewExport();
        action->SetSaveFileDlg(c.saveFileDlg);
        action->SetDefaultFile(c.defaultFile);
        if (!c.caption.isEmpty())
            action->SetCaption(c.caption);
        Seen seen;
        // The watcher looks, then closes the dialog: the user cancels.
        ModalDialogWatcher watcher([&](QWidget* d) { Look(d, action, seen); });
        action->Execute();
        ASSERT_EQ(watcher.Count(), 1) << "only the dialog, no message after a cancel";
        EXPECT_TRUE(seen.fileDialog);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.proposedName, ExtractFileName(c.defaultFile));
        ASSERT_EQ(seen.nameFilters.size(), 2);
        EXPECT_TRUE(seen.nameFilters[0].startsWith(QStringLiteral("Excel 工作簿97-2003（*.xls）")));
        EXPECT_TRUE(seen.nameFilters[0].endsWith(QStringLiteral("(*.xls)")));
        EXPECT_TRUE(seen.nameFilters[1].startsWith(QStringLiteral("Excel 工作簿（*.xlsx）")));
        // The first type is chosen (Qt names it by its shown text, the
        // description, when the masks are not repeated).
        EXPECT_FALSE(seen.selectedFilter.isEmpty());
        EXPECT_TRUE(seen.nameFilters[0].startsWith(seen.selectedFilter));
        EXPECT_EQ(seen.ownedDialogs, 1) << "the dialog belongs to the action while shown";
        EXPECT_EQ(action->ComponentCount(), 0) << "and goes afterwards";
    }
    EXPECT_TRUE(State().Calls.empty());
}

TEST_F(ExportFileTest, AChosenNameGetsTheExtensionOfTheChosenType) {
    struct Case {
        int typeIndex;
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        {0, QStringLiteral("newbook"), Path(QStringLiteral("newbook.xls"))},
        {1, QStringLiteral("newbook"), Path(QStringLiteral("newbook.xlsx"))},
        {0, QStringLiteral("b.xlsx"), Path(QStringLiteral("b.xlsx"))},
    };
    for (const Case& c : cases) {
        State().Reset();
        TRepExportExcel* action = NewExport();
        ModalDialogWatcher watcher([&](QWidget* d) {
            // The user first goes to the folder.
            if (auto* fd = qobject_cast<QFileDialog*>(d))
                fd->setDirectory(Path(QString()));
            Accept(d, c.typed, c.typeIndex);
        });
        action->Execute();
        EXPECT_EQ(watcher.Count(), 1);
        ASSERT_EQ(State().Calls.size(), 1u) << c.expected.toStdString();
        EXPECT_EQ(State().Calls[0].FileName, c.expected);
        EXPECT_FALSE(State().Calls[0].FileExisted);
    }
}

// The dialog starts in the folder last used (LastDir), which a chosen file
// sets; without one, or when it is gone, in the user's documents folder -
// never in the working directory. Its columns are as wide as their texts.
TEST_F(ExportFileTest, TheDialogStartsInTheFolderLastUsedWithColumnsFittingTheirTexts) {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QFileInfo(documents).isDir())
        documents = QDir::homePath();
    const QString folder = Path(QStringLiteral("导出"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString longName =
        QStringLiteral("风险金计提回补台账_一个很长很长很长很长很长很长的文件名_2026年度.xls");
    MakeFile(QDir(folder).filePath(longName), false);
    const QString cwd = QDir::currentPath();
    struct Case {
        QString lastDir;
        QString start;
    } cases[] = {
        {QString(), documents}, {Path(QStringLiteral("不存在")), documents}, {folder, folder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastDir.toStdString());
        TRepExportExcel* action = NewExport();
        action->SetLastDir(c.lastDir);
        QString start;
        ModalDialogWatcher watcher([&](QWidget* d) {
            if (auto* fd = qobject_cast<QFileDialog*>(d))
                start = fd->directory().absolutePath();
        });
        action->Execute();
        EXPECT_EQ(start, QDir(c.start).absolutePath());
        EXPECT_NE(start, cwd);
    }

    // A file chosen in a folder makes it the next start; the name column
    // shows the long name whole.
    State().Reset();
    TRepExportExcel* action = NewExport();
    int nameWidth = 0;
    int needed = 0;
    ModalDialogWatcher chooser([&](QWidget* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(fd, nullptr);
        fd->setDirectory(folder);
        auto* view = fd->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        needed = view->fontMetrics().horizontalAdvance(longName);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->columnWidth(0) > needed; }, 5000));
        nameWidth = view->columnWidth(0);
        Accept(d, QStringLiteral("chosen"));
    });
    action->Execute();
    EXPECT_GT(nameWidth, needed);
    ASSERT_EQ(State().Calls.size(), 1u);
    EXPECT_EQ(QDir::fromNativeSeparators(action->LastDir()), folder);
}

TEST_F(ExportFileTest, AChosenReadOnlyWorkbookIsMadeWritableAfterTheOverwritePrompt) {
    const QString workbook = Path(QStringLiteral("风险金计提回补台账.xls"));
    struct Case {
        QMessageBox::StandardButton answer;
        bool exported;
    };
    const Case cases[] = {
        {QMessageBox::No, false}, // the dialog stays; then the user cancels it
        {QMessageBox::Yes, true},
    };
    for (const Case& c : cases) {
        State().Reset();
        MakeFile(workbook, true);
        TRepExportExcel* action = NewExport();
        action->SetSaveFileDlg(true);
        action->SetDefaultFile(workbook);
        int prompts = 0;
        bool readOnlyDuringPrompt = false;
        ModalDialogWatcher watcher([&](QWidget* d) {
            Accept(d, QString(), 0, [&](QWidget* box) {
                ++prompts;
                readOnlyDuringPrompt = FileIsReadOnly(workbook);
                if (auto* mb = qobject_cast<QMessageBox*>(box))
                    mb->button(c.answer)->click();
            });
        });
        action->Execute();
        EXPECT_EQ(prompts, 1);
        EXPECT_TRUE(readOnlyDuringPrompt) << "nothing changes before the user agrees";
        if (c.exported) {
            ASSERT_EQ(State().Calls.size(), 1u);
            EXPECT_EQ(State().Calls[0].FileName, workbook);
            EXPECT_TRUE(State().Calls[0].FileExisted);
            EXPECT_FALSE(State().Calls[0].FileReadOnly) << "writable when the library is called";
            EXPECT_FALSE(FileIsReadOnly(workbook));
        } else {
            EXPECT_TRUE(State().Calls.empty());
            EXPECT_TRUE(FileIsReadOnly(workbook));
        }
        FileSetReadOnly(workbook, false);
        QFile::remove(workbook);
    }
}

} // namespace
