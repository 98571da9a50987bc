/*
 * Turns the command line into one THostOptions record or a one-line error, and prints the help
 * from the same option table. ParseHostOptions lets QCommandLineParser split the arguments,
 * refuses stray and repeated ones, then passes the values to check functions; those defined here
 * store a value only once it has passed. The order of the steps matters, because options that
 * depend on another read what an earlier step stored: --size needs the chart file, --force the
 * export file, --reader-role the database kind. The first error ends the work.
 */
#include "HostOptions.h"

#include "ModuleExport.h"
#include "ModulePrint.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace {

// One row of the option table. The strings are plain pointers to literals, so a row owns nothing.
struct TOptionDef {
    // Alternatives separated by "|", the long name last: the loops in ParseHostOptions take the
    // last part as the name to look up and to show in errors.
    const char* Names;
    // Null marks a switch without a value. This decides whether the parser expects a value,
    // whether giving the option twice is refused, and what the help shows after the name.
    const char* ValueName;
    // Read as UTF-8, since the text may hold Chinese characters; the other two fields are read as
    // Latin-1 and must stay ASCII.
    const char* Description;
};

// The one table both the parser and the help text are built from.
const TOptionDef OptionDefs[] = {
    {"h|help", nullptr, "Show this help and exit."},
    {"screenshot", "FILE.png",
     "Render the ledger window into FILE.png once it is shown, then exit."},
    {"dump", nullptr,
     "Print the grid as shown (titles, then one line per row, tab-separated), then exit."},
    {"summary", nullptr,
     "Print the rows' summary by account set (the window of 按账套汇总: titles, one line per "
     "account set, the totals), tab-separated as --dump prints the grid, then exit."},
    {"chart", "FILE.png",
     "Render the chart page of the summary by account set (the cumulative net reserve) into "
     "FILE.png at --size, then exit."},
    {"size", "WxH", "With --chart: the picture's size in pixels (default 1200x700)."},
    {"export", "FILE.xls|FILE.xlsx",
     "Export the grid through the window's export action into this Excel workbook, then "
     "exit (1 with the reason when it fails). A workbook that a spreadsheet program has open "
     "(its lock file .~lock.NAME# or ~$NAME lies beside it) is refused, naming the lock file."},
    {"force", nullptr,
     "With --export: overwrite the workbook even when a spreadsheet program has it open "
     "(or left a stale lock file)."},
    {"print", "FILE.pdf",
     "Print the grid through the window's print action into this PDF file, with no preview "
     "and no dialog, then exit (1 with the reason when it fails)."},
    {"database", "URL",
     "Open this database instead of the default one: sqlite:PATH (created and filled with "
     "a sample ledger when new or empty) or postgresql://user@host:port/database (a shared "
     "server, read only; the password comes from PGPASSWORD or the password file). URL "
     "parameters (?key=value&...): sslmode, connect_timeout (seconds, default 10), "
     "lock_timeout (seconds a read waits for a lock held by another session, default 5), "
     "statement_timeout (seconds a statement may run, default 300), stall_timeout "
     "(seconds a ledger query waits for the next bytes from the server, default 30)."},
    {"init-database", "URL",
     "Prepare the database of URL and exit: create the schema and the sample ledger when "
     "it is empty and, on PostgreSQL, the read-only role lwhost_reader (its password from "
     "LWHOST_READER_PASSWORD) with the rights to read it. URL names a role that may create "
     "tables and roles. One role reads every ledger database of the server it is granted: "
     "every database prepared with the same role is read by it."},
    {"reader-role", "NAME",
     "With --init-database on PostgreSQL: prepare this reading role instead of "
     "lwhost_reader (letters, digits and _), so that ledgers of different owners on one "
     "server are read by roles of their own."},
    {"books", "N,N,...", "Choose these account sets (default: every one the user may see)."},
    {"from", "yyyy-mm-dd",
     "Begin date of the range, 0100-01-01 to 9999-12-31 (default: a year before the "
     "accounting date)."},
    {"to", "yyyy-mm-dd",
     "End date of the range, 0100-01-01 to 9999-12-31 (default: the accounting date)."},
    {"kind", "0|1|2", "Kind of rows: 0 all, 1 accruals, 2 write-backs."},
    {"sort", "\"FIELD [ASC|DESC]\"",
     "Sort the grid by this field as clicks on its column title do (default: ascending)."},
    {"seed-rows", "N",
     "Replace the database's sample ledger by a new one of N rows (for benchmarks)."},
};

// Splits the names so that "h|help" becomes one option reachable as h or help. Passing a value
// name is what makes QCommandLineParser require a value; without it the option is a switch.
QCommandLineOption MakeOption(const TOptionDef& option) {
    const QStringList names = QString::fromLatin1(option.Names).split(QLatin1Char('|'));
    if (option.ValueName)
        return QCommandLineOption(names, QString::fromUtf8(option.Description),
                                  QString::fromLatin1(option.ValueName));
    return QCommandLineOption(names, QString::fromUtf8(option.Description));
}

// Collects into a local list, so options.Books changes only when every part is valid. For example
// "2, 1,2" gives 2 and 1, while "1,,2" is refused because an empty part is no number.
bool CheckBooks(const QString& text, THostOptions& options, QString& error) {
    QList<int> books;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const QString trimmed = part.trimmed();
        const int number = trimmed.toInt(&ok);
        // toInt would accept a leading plus sign, so it is refused separately; a number too large
        // for int leaves ok false.
        if (!ok || number <= 0 || trimmed.startsWith(QLatin1Char('+'))) {
            error = QStringLiteral("--books: \"%1\" is not a list of account-set numbers "
                                   "(such as 1,2)")
                        .arg(text);
            return false;
        }
        // A repeated number is dropped and the first one keeps its place.
        if (!books.contains(number))
            books << number;
    }
    options.Books = books;
    return true;
}

// Serves --from and --to; the name, without dashes, only goes into the messages. On refusal the
// date keeps its earlier state, so an option that was not given stays distinct from one that was.
bool CheckDate(const QString& name, const QString& text, std::optional<QDate>& date,
               QString& error) {
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Qt's yyyy may carry a minus sign for years before 1, which makes eleven characters; the
    // length test holds the text to exactly yyyy-mm-dd.
    if (!d.isValid() || text.size() != 10) {
        error = QStringLiteral("--%1: \"%2\" is not a date in the form yyyy-mm-dd").arg(name, text);
        return false;
    }
    // What the window's date pickers take.
    if (d < QDate(100, 1, 1) || d > QDate(9999, 12, 31)) {
        error = QStringLiteral("--%1: \"%2\" is outside the supported range 0100-01-01 to "
                               "9999-12-31")
                    .arg(name, text);
        return false;
    }
    date = d;
    return true;
}

// Compares the whole text and not a number, so "01" or "+1" is refused although toInt would read
// both as 1. After this test the conversion cannot fail.
bool CheckKind(const QString& text, THostOptions& options, QString& error) {
    if (text != QStringLiteral("0") && text != QStringLiteral("1") && text != QStringLiteral("2")) {
        error = QStringLiteral("--kind: \"%1\" is not 0 (all), 1 (accruals) or 2 (write-backs)")
                    .arg(text);
        return false;
    }
    options.Kind = text.toInt();
    return true;
}

// Accepts 1 up to and including MaxSeedRows. Text that overflows 64 bits leaves ok false and gets
// the same message. As zero is refused, a positive SeedRows later tells that the option was given.
bool CheckSeedRows(const QString& text, THostOptions& options, QString& error) {
    bool ok = false;
    const qint64 rows = text.toLongLong(&ok);
    if (!ok || rows <= 0 || rows > MaxSeedRows || text.startsWith(QLatin1Char('+'))) {
        error = QStringLiteral("--seed-rows: \"%1\" is not a number of rows from 1 to %2")
                    .arg(text)
                    .arg(MaxSeedRows);
        return false;
    }
    options.SeedRows = rows;
    return true;
}

// Checks the name without opening or creating the file, so an existing picture passes and a write
// can still fail later. The tests run from the text of the name to the file system, and the first
// that fails gives the reason.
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
    // A folder may itself be called "x.png" and so pass the suffix test above.
    if (info.isDir()) {
        error = QStringLiteral("--screenshot: \"%1\" is a directory").arg(file);
        return false;
    }
    // Only the folder that is to hold the file must exist: for "out/a.png" that is "out" under the
    // working directory.
    if (!info.absoluteDir().exists()) {
        error = QStringLiteral("--screenshot: the folder of \"%1\" does not exist").arg(file);
        return false;
    }
    // Stored as an absolute path, so a later change of the working directory does not move the
    // target.
    options.ScreenshotFile = info.absoluteFilePath();
    return true;
}

// Runs the screenshot checks on a scratch record, so that --chart leaves options.ScreenshotFile
// alone and takes only the checked path from it. The message is then changed to name --chart.
bool CheckChartFile(const QString& file, THostOptions& options, QString& error) {
    THostOptions checked;
    if (!CheckScreenshotFile(file, checked, error)) {
        error.replace(QStringLiteral("--screenshot"), QStringLiteral("--chart"));
        return false;
    }
    options.ChartFile = checked.ScreenshotFile;
    return true;
}

bool CheckChartSize(const QString& text, THostOptions& options, QString& error) {
    const QStringList parts = text.split(QLatin1Char('x'));
    bool wide = false;
    bool high = false;
    // The parts are read only when there are exactly two. "1200", "1x2x3" and "800X600" (a capital
    // X does not split) leave both flags false and fall into the refusal below.
    const int width = parts.size() == 2 ? parts[0].toInt(&wide) : 0;
    const int height = parts.size() == 2 ? parts[1].toInt(&high) : 0;
    if (!wide || !high || width < MinChartSide || height < MinChartSide || width > MaxChartSide ||
        height > MaxChartSide) {
        error = QStringLiteral("--size: \"%1\" is not WxH with sides of %2 to %3 pixels")
                    .arg(text)
                    .arg(MinChartSide)
                    .arg(MaxChartSide);
        return false;
    }
    options.ChartSize = QSize(width, height);
    return true;
}

} // namespace

// Takes the arguments without the program name. The record is reset first, so nothing from an
// earlier call survives; after a refusal it may hold the values accepted up to then, so use it
// only when the result is true.
bool ParseHostOptions(const QStringList& arguments, THostOptions& options, QString& error) {
    options = THostOptions();
    QCommandLineParser parser;
    // Makes "-dump" mean --dump; by default Qt would read it as the single letters d, u, m and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const TOptionDef& option : OptionDefs)
        parser.addOption(MakeOption(option));

    // QCommandLineParser takes the program name first.
    QStringList all = arguments;
    // The parser skips its first entry, so without this one the first real option would be lost.
    all.prepend(QStringLiteral("lwhost"));
    // parse only reports an unknown option or a missing value, where process would print the
    // message and end the program itself.
    if (!parser.parse(all)) {
        error = parser.errorText();
        return false;
    }
    // Catches values torn apart by a blank: "--books 1, 2" without quotes leaves "2" here.
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments()[0]);
        return false;
    }
    // parser.value returns just the last of several values, so a repeated option would silently
    // lose the earlier ones. Repeated switches change nothing and are let through.
    for (const TOptionDef& option : OptionDefs) {
        const QString name = QString::fromLatin1(option.Names).split(QLatin1Char('|')).last();
        if (option.ValueName && parser.values(name).size() > 1) {
            error = QStringLiteral("--%1 is given more than once").arg(name);
            return false;
        }
    }
    // Help does not cut the checks short: "--help --kind 9" is still refused for its kind.
    options.Help = parser.isSet(QStringLiteral("help"));
    if (parser.isSet(QStringLiteral("screenshot")) &&
        !CheckScreenshotFile(parser.value(QStringLiteral("screenshot")), options, error))
        return false;
    options.Dump = parser.isSet(QStringLiteral("dump"));
    options.Summary = parser.isSet(QStringLiteral("summary"));
    if (parser.isSet(QStringLiteral("chart")) &&
        !CheckChartFile(parser.value(QStringLiteral("chart")), options, error))
        return false;
    if (parser.isSet(QStringLiteral("size")) &&
        !CheckChartSize(parser.value(QStringLiteral("size")), options, error))
        return false;
    // ChartFile is filled only by an accepted --chart above, so this test must stay after that
    // step. The size itself is checked first, and a malformed one is reported before the missing
    // chart.
    if (parser.isSet(QStringLiteral("size")) && options.ChartFile.isEmpty()) {
        error = QStringLiteral("--size goes only with --chart");
        return false;
    }
    if (parser.isSet(QStringLiteral("export"))) {
        options.ExportFile = CheckExportFile(parser.value(QStringLiteral("export")), error);
        // An empty name stands for a refusal, and the caller then shows what is in error; --print
        // below works the same way.
        if (options.ExportFile.isEmpty())
            return false;
    }
    options.Force = parser.isSet(QStringLiteral("force"));
    // Relies on ExportFile being set above; moved before the export step, it would refuse every
    // --force.
    if (options.Force && options.ExportFile.isEmpty()) {
        error = QStringLiteral("--force goes only with --export");
        return false;
    }
    if (parser.isSet(QStringLiteral("print"))) {
        options.PrintFile = CheckPrintFile(parser.value(QStringLiteral("print")), error);
        if (options.PrintFile.isEmpty())
            return false;
    }
    const auto value = [&parser](const char* name) {
        return parser.value(QString::fromLatin1(name));
    };
    const auto given = [&parser](const char* name) {
        return parser.isSet(QString::fromLatin1(name));
    };
    // Both options fill options.Database, so only one of them may name it.
    if (given("database") && given("init-database")) {
        error = QStringLiteral("--database and --init-database cannot go together");
        return false;
    }
    if (given("database") && !ParseDatabaseUrl(value("database"), options.Database, error))
        return false;
    if (given("init-database")) {
        // A list of what is allowed, not of what is forbidden: an option newly added to the table
        // is refused beside --init-database until it is named here.
        for (const TOptionDef& option : OptionDefs) {
            const QString name = QString::fromLatin1(option.Names).split(QLatin1Char('|')).last();
            if (name != QStringLiteral("init-database") && name != QStringLiteral("seed-rows") &&
                name != QStringLiteral("reader-role") && name != QStringLiteral("help") &&
                parser.isSet(name)) {
                error = QStringLiteral("--init-database: only --seed-rows and --reader-role may "
                                       "go with it, not --%1")
                            .arg(name);
                return false;
            }
        }
        if (!ParseDatabaseUrl(value("init-database"), options.Database, error,
                              QStringLiteral("--init-database")))
            return false;
        // Set only after the URL was accepted; the --reader-role and --seed-rows tests below
        // depend on it.
        options.InitDatabase = true;
    }
    if (given("reader-role")) {
        const QString role = value("reader-role");
        // Database.Kind comes from the URL read above, so the role is refused for an SQLite file
        // as well as without --init-database.
        if (!options.InitDatabase || options.Database.Kind != TDatabaseLocation::PostgreSQL) {
            error = QStringLiteral("--reader-role: only goes with --init-database of a "
                                   "PostgreSQL database");
            return false;
        }
        // PostgreSQL reserves names beginning with pg_ and cuts identifiers at 63 bytes, which is
        // why the message names these limits.
        if (!IsReaderRoleName(role)) {
            error = QStringLiteral("--reader-role: \"%1\" is no role name (a letter or _, then "
                                   "letters, digits and _, at most 63, not beginning with pg_)")
                        .arg(role);
            return false;
        }
        // Stored after the URL was read, because that call fills the same Database record.
        options.Database.ReaderRole = role;
    }
    if (given("books") && !CheckBooks(value("books"), options, error))
        return false;
    if (given("from") && !CheckDate(QStringLiteral("from"), value("from"), options.From, error))
        return false;
    if (given("to") && !CheckDate(QStringLiteral("to"), value("to"), options.To, error))
        return false;
    if (given("kind") && !CheckKind(value("kind"), options, error))
        return false;
    if (given("sort")) {
        // Parsed into a local, so options.Sort receives nothing from a text that is refused.
        TGridSort sort;
        if (!ParseGridSort(value("sort"), sort, error))
            return false;
        options.Sort = sort;
    }
    if (given("seed-rows") && !CheckSeedRows(value("seed-rows"), options, error))
        return false;
    // Looks at two options together, so it comes after both are stored. Seeding passes for SQLite
    // either way, and for PostgreSQL only with --init-database.
    if (options.SeedRows > 0 && !options.InitDatabase &&
        options.Database.Kind == TDatabaseLocation::PostgreSQL) {
        error = QStringLiteral("--seed-rows: the host only reads a PostgreSQL database; give "
                               "the sample size to --init-database");
        return false;
    }
    return true;
}

// Works in two passes: the first builds the left column and finds its widest entry, the second
// pads every entry to that width and adds the description. A new row in the table thus shows up
// here without further work.
QString HostHelpText() {
    QString text = QStringLiteral("Usage: lwhost [options]\n"
                                  "Opens the risk-reserve ledger window of the lwFxjjthbtz "
                                  "module.\n\nOptions:\n");
    QStringList left;
    int width = 0;
    for (const TOptionDef& option : OptionDefs) {
        QStringList names;
        // A one-letter name gets one dash and a longer one two, so "h|help" becomes "-h, --help".
        for (const QString& n : QString::fromLatin1(option.Names).split(QLatin1Char('|')))
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString l = names.join(QStringLiteral(", "));
        if (option.ValueName)
            l += QLatin1Char(' ') + QString::fromLatin1(option.ValueName);
        width = std::max(width, static_cast<int>(l.size()));
        left << l;
    }
    // left has one entry per table row in the same order, so one index serves both. The negative
    // width aligns to the left: with a widest entry of 27 characters, "-h, --help" (10) is
    // followed by 17 blanks and then the two that separate the columns.
    for (std::size_t i = 0; i < std::size(OptionDefs); ++i)
        text += QStringLiteral("  %1  %2\n")
                    .arg(left[static_cast<int>(i)], -width)
                    .arg(QString::fromUtf8(OptionDefs[i].Description));
    // Written by hand and not taken from the table, so it has to be kept in step when defaults or
    // the role's name change.
    text += QStringLiteral(
        "\nWithout a display the window is rendered on Qt's offscreen platform; when nothing\n"
        "headless was asked for, the grid is printed as --dump does and a screenshot is\n"
        "written into the user's data folder.\n"
        "The default database is ledger.sqlite in the user's data folder.\n"
        "A PostgreSQL database is prepared once with --init-database (as its owner); hosts\n"
        "then read it as lwhost_reader, e.g. --database "
        "postgresql://lwhost_reader@server/ledger.\n"
        "That role reads every database of the server prepared with it; for ledgers of\n"
        "different owners on one server give each its own with --reader-role NAME.\n");
    return text;
}
