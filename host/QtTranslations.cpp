#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool WantsChineseQtTexts(const QLocale& system) {
    if (system.language() == QLocale::C)
        return true;
    if (system.language() != QLocale::Chinese)
        return false;
    // zh_CN, zh_SG and zh_Hans_* are simplified; zh_TW, zh_HK and zh_MO,
    // written in traditional characters, are not.
    return system.script() == QLocale::SimplifiedChineseScript;
}

bool InstallQtTranslations(QCoreApplication& app, const QLocale& system) {
    if (!WantsChineseQtTexts(system))
        return false;
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    if (system.language() == QLocale::C)
        QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The application owns the translator and removes it when it goes.
    auto* translator = new QTranslator(&app);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
