#pragma once
// Qt's own texts (standard buttons, the file, print and calendar dialogs,
// the overwrite question, system error texts) in the language of the
// module's texts: simplified Chinese, from Qt's translation catalogues
// (Debian's qt6-translations-l10n). They are used where the user's locale is
// simplified Chinese and where no locale is set at all (the "C" locale: the
// module's own texts are Chinese either way); any other locale keeps Qt's
// texts as they are. Without a locale, Chinese also becomes the default
// locale, so the calendar names its months and days in Chinese; the number
// formats keep following the system's locale. The few texts of Qt's that
// the catalogue lacks (the file dialog's "Folder", "Drive", "Shortcut" and
// "Unknown", which Qt 6 asks for in a context the catalogue does not have)
// are answered by a translator of ours, installed with the catalogue.

#include <QLocale>

class QCoreApplication;

// Whether Qt's texts are to be simplified Chinese for the system locale
// `system`.
bool WantsChineseQtTexts(const QLocale& system);

// Installs the catalogues into `app` when WantsChineseQtTexts(system); answers
// whether a catalogue was installed (false also when none is found in Qt's
// translations folder). Call once, after the application exists.
bool InstallQtTranslations(QCoreApplication& app, const QLocale& system = QLocale::system());
