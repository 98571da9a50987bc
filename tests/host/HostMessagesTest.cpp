// What lwhost shows a person in Chinese: Qt's own texts from Qt's Chinese
// catalogues for a simplified-Chinese or unset locale, and a failure to
// start in a message box when there is a screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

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
