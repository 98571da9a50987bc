#include "HostOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace {

struct TOptionSpec {
    const char* Names;
    const char* ValueName;
    const char* Description;
};

// The one table both the parser and the help text are built from.
const TOptionSpec OptionSpecs[] = {
    {"h|help", nullptr, "Show this help and exit."},
    {"screenshot", "FILE.png",
     "Render the ledger window into FILE.png once it is shown, then exit."},
    {"database", "URL", "Open this database instead of the default one (sqlite:PATH)."},
};

QCommandLineOption MakeOption(const TOptionSpec& spec) {
    const QStringList names = QString::fromLatin1(spec.Names).split(QLatin1Char('|'));
    if (spec.ValueName)
        return QCommandLineOption(names, QString::fromLatin1(spec.Description),
                                  QString::fromLatin1(spec.ValueName));
    return QCommandLineOption(names, QString::fromLatin1(spec.Description));
}

bool CheckDatabaseUrl(const QString& url, THostOptions& options, QString& error) {
    const QString scheme = QStringLiteral("sqlite:");
    if (!url.startsWith(scheme)) {
        error = QStringLiteral("--database: unsupported database \"%1\" (expected sqlite:PATH)")
                    .arg(url);
        return false;
    }
    const QString path = url.mid(scheme.size());
    if (path.isEmpty()) {
        error = QStringLiteral("--database: sqlite: needs a file path");
        return false;
    }
    if (QFileInfo(path).isDir()) {
        error = QStringLiteral("--database: \"%1\" is a directory, not a database file").arg(path);
        return false;
    }
    options.DatabaseUrl = url;
    options.DatabasePath = path;
    return true;
}

bool CheckScreenshotFile(const QString& file, THostOptions& options, QString& error) {
    if (file.isEmpty()) {
        error = QStringLiteral("--screenshot: needs a file name");
        return false;
    }
    if (!file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        error = QStringLiteral("--screenshot: \"%1\" is not a .png file name").arg(file);
        return false;
    }
    const QFileInfo info(file);
    if (info.isDir()) {
        error = QStringLiteral("--screenshot: \"%1\" is a directory").arg(file);
        return false;
    }
    if (!info.absoluteDir().exists()) {
        error = QStringLiteral("--screenshot: the folder of \"%1\" does not exist").arg(file);
        return false;
    }
    options.ScreenshotFile = info.absoluteFilePath();
    return true;
}

} // namespace

bool ParseHostOptions(const QStringList& arguments, THostOptions& options, QString& error) {
    options = THostOptions();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const TOptionSpec& spec : OptionSpecs)
        parser.addOption(MakeOption(spec));

    // QCommandLineParser takes the program name first.
    QStringList all = arguments;
    all.prepend(QStringLiteral("lwhost"));
    if (!parser.parse(all)) {
        error = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments()[0]);
        return false;
    }
    for (const TOptionSpec& spec : OptionSpecs) {
        const QString name = QString::fromLatin1(spec.Names).split(QLatin1Char('|')).last();
        if (spec.ValueName && parser.values(name).size() > 1) {
            error = QStringLiteral("--%1 is given more than once").arg(name);
            return false;
        }
    }
    options.Help = parser.isSet(QStringLiteral("help"));
    if (parser.isSet(QStringLiteral("screenshot")) &&
        !CheckScreenshotFile(parser.value(QStringLiteral("screenshot")), options, error))
        return false;
    if (parser.isSet(QStringLiteral("database")) &&
        !CheckDatabaseUrl(parser.value(QStringLiteral("database")), options, error))
        return false;
    return true;
}

QString HostHelpText() {
    QString text = QStringLiteral("Usage: lwhost [options]\n"
                                  "Opens the risk-reserve ledger window of the lwFxjjthbtz "
                                  "module.\n\nOptions:\n");
    QStringList left;
    int width = 0;
    for (const TOptionSpec& spec : OptionSpecs) {
        QStringList names;
        for (const QString& n : QString::fromLatin1(spec.Names).split(QLatin1Char('|')))
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString l = names.join(QStringLiteral(", "));
        if (spec.ValueName)
            l += QLatin1Char(' ') + QString::fromLatin1(spec.ValueName);
        width = std::max(width, static_cast<int>(l.size()));
        left << l;
    }
    for (std::size_t i = 0; i < std::size(OptionSpecs); ++i)
        text += QStringLiteral("  %1  %2\n")
                    .arg(left[static_cast<int>(i)], -width)
                    .arg(QString::fromLatin1(OptionSpecs[i].Description));
    text += QStringLiteral(
        "\nWithout a display the window is rendered on Qt's offscreen platform; when no\n"
        "screenshot was asked for, one is written into the user's data folder.\n");
    return text;
}
