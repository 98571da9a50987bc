// What lwhost shows a person in Chinese: Qt's own texts from Qt's Chinese
// catalogues for a simplified-Chinese or unset locale, and a failure to
// start in a message box when there is a screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include "ModalDialogWatcher.h"
#include "host/QtTranslations.h"
#include "host/StartupFailure.h"

namespace {

TEST(QtTranslationsTest, ChineseForSimplifiedChineseAndForNoLocale) {
    struct Case {
        const char* Name;
        bool Chinese;
    } cases[] = {
        {"C", true},      {"zh_CN", true},  {"zh_SG", true},  {"zh", true},
        {"zh_TW", false}, {"zh_HK", false}, {"en_US", false}, {"de_DE", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WantsChineseQtTexts(QLocale(QString::fromLatin1(c.Name))), c.Chinese) << c.Name;
}

// Installs the catalogues for `locale` and takes them out again afterwards.
class InstalledTranslations {
public:
    explicit InstalledTranslations(const QLocale& locale) : FDefault(QLocale()) {
        Installed = InstallQtTranslations(*QCoreApplication::instance(), locale);
    }
    ~InstalledTranslations() {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QLocale::setDefault(FDefault);
    }
    bool Installed = false;

private:
    QLocale FDefault;
};

TEST(QtTranslationsTest, QtsOwnTextsBecomeChinese) {
    const char* context = "QPlatformTheme";
    ASSERT_EQ(QCoreApplication::translate(context, "Cancel"), QStringLiteral("Cancel"));
    {
        InstalledTranslations installed(QLocale::c());
        ASSERT_TRUE(installed.Installed) << "Qt's Chinese catalogue is missing";
        EXPECT_EQ(QCoreApplication::translate(context, "Cancel"), QStringLiteral("取消"));
        // Without a locale the calendar's month names are Chinese as well.
        EXPECT_EQ(QLocale().language(), QLocale::Chinese);
        EXPECT_EQ(QLocale().standaloneMonthName(1), QStringLiteral("一月"));
    }
    {
        InstalledTranslations installed(QLocale(QStringLiteral("zh_CN")));
        EXPECT_TRUE(installed.Installed);
        EXPECT_EQ(QCoreApplication::translate(context, "Cancel"), QStringLiteral("取消"));
    }
    {
        InstalledTranslations installed(QLocale(QStringLiteral("en_GB")));
        EXPECT_FALSE(installed.Installed);
        EXPECT_EQ(QCoreApplication::translate(context, "Cancel"), QStringLiteral("Cancel"));
        EXPECT_EQ(QLocale().language(), QLocale::c().language());
    }
}

// The save dialog as the module shows it (Qt's own, not the desktop's):
// every text of its own is Chinese, the kind of a folder included.
TEST(QtTranslationsTest, TheFileDialogsTextsAreChinese) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    InstalledTranslations installed(QLocale::c());
    ASSERT_TRUE(installed.Installed);
    EXPECT_EQ(
        QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
        QStringLiteral("文件夹"));
    // Everything else is still Qt's catalogue's.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Parent Directory"),
              QStringLiteral("父目录"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Other"),
              QStringLiteral("Other"));

    QFileDialog dialog(nullptr, QStringLiteral("导出"), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setNameFilter(QStringLiteral("Excel 工作簿 (*.xlsx)"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeView* details = nullptr;
    for (QTreeView* view : dialog.findChildren<QTreeView*>())
        if (view->isVisible())
            details = view;
    ASSERT_NE(details, nullptr);
    QAbstractItemModel* model = details->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(details->rootIndex()) == 1; }, 5000));
    const QModelIndex sub = model->index(0, 0, details->rootIndex());
    ASSERT_EQ(sub.data().toString(), QStringLiteral("sub"));
    QString kind;
    for (int c = 1; c < model->columnCount(details->rootIndex()); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("类型"))
            kind = model->index(0, c, details->rootIndex()).data().toString();
    EXPECT_EQ(kind, QStringLiteral("文件夹"));

    // No Latin word in the dialog's own texts (names, paths and the filter
    // are the caller's).
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    auto expectChinese = [&](const QString& what, const QString& text) {
        QString own = text;
        own.remove(QStringLiteral("(*.xlsx)")).remove(QStringLiteral("Excel"));
        own.remove(QRegularExpression(QStringLiteral("\\(&[A-Z]\\)|Alt\\+")));
        EXPECT_FALSE(own.contains(word)) << what.toStdString() << ": " << text.toStdString();
    };
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        expectChinese(QStringLiteral("tool tip"), w->toolTip());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            expectChinese(QStringLiteral("button"), button->text());
        if (auto* label = qobject_cast<QLabel*>(w))
            expectChinese(QStringLiteral("label"), label->text());
    }
    for (QAction* action : dialog.findChildren<QAction*>())
        expectChinese(QStringLiteral("action"), action->text());
    for (int c = 0; c < model->columnCount(details->rootIndex()); ++c)
        expectChinese(QStringLiteral("column"), model->headerData(c, Qt::Horizontal).toString());
    expectChinese(QStringLiteral("kind"), kind);
}

TEST(StartupFailureTest, ABoxOnlyWithAScreen) {
    // The tests run on the offscreen platform: no person to close a box.
    EXPECT_FALSE(ShowsFailureBoxes(false));
    EXPECT_FALSE(ShowsFailureBoxes(true));

    const QString text = QStringLiteral("Database /tmp/x.db: file is not a database");
    {
        ModalDialogWatcher watcher;
        ReportStartupFailure(text, true);
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.Dialogs()[0].title, QStringLiteral("lwhost"));
        EXPECT_EQ(watcher.Dialogs()[0].text, text);
        EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Critical);
    }
    ModalDialogWatcher watcher;
    ReportStartupFailure(text, false);
    EXPECT_EQ(watcher.Count(), 0);
}

} // namespace
