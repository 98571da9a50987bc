#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace {

// Qt's texts that Debian's Chinese catalogue lacks, in the words the
// catalogue uses elsewhere. Qt 6 names the kinds of the file dialog's
// entries in the context QAbstractFileIconProvider, which the catalogue does
// not have (it holds them only under QFileDialog, Qt 4's context).
struct TMissingText {
    const char* Context;
    const char* Source;
    const char* Chinese;
};
constexpr TMissingText MissingTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
};

// Answers the texts above (whatever their disambiguation) and nothing else,
// so that every other text goes on to Qt's catalogue.
class TMissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        if (!context || !sourceText)
            return QString();
        for (const TMissingText& text : MissingTexts)
            if (std::strcmp(context, text.Context) == 0 &&
                std::strcmp(sourceText, text.Source) == 0)
                return QString::fromUtf8(text.Chinese);
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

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
    // After Qt's: asked first, it answers only what Qt's lacks.
    QCoreApplication::installTranslator(new TMissingQtTexts(&app));
    return true;
}
