#pragma once
// The command line of lwhost: the options it knows, their parsing and the
// help text that lists them. Parsing never exits the process; the caller
// prints the one-line error and leaves with exit code 2.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "GridSort.h"
#include "LedgerDatabase.h"

struct THostOptions {
    bool Help = false;
    // Render the window into this PNG once it is shown and laid out, then exit.
    QString ScreenshotFile;
    // Print the grid as shown, then exit.
    bool Dump = false;
    // Export the grid through the window's export action into this workbook
    // (.xls or .xlsx), then exit.
    QString ExportFile;
    // --force: export even over a workbook that a spreadsheet program has open.
    bool Force = false;
    // Print the grid through the window's print action into this PDF file
    // (no preview, no dialog), then exit.
    QString PrintFile;
    // The database to open; Default for the file in the user's data folder.
    TDatabaseLocation Database;
    // --init-database: prepare `Database` (schema, sample, the reading role)
    // and exit; only SeedRows goes with it.
    bool InitDatabase = false;
    // Above 0: replace the database's sample by a new one of this many rows.
    qint64 SeedRows = 0;
    // The filters set on the window before it is shown; absent ones get the
    // host's defaults (every account set the user sees, one year up to the
    // accounting date, the window's kind).
    std::optional<QList<int>> Books;
    std::optional<QDate> From;
    std::optional<QDate> To;
    std::optional<int> Kind;
    // --sort: the shown grid sorted by title clicks before it is dumped,
    // exported or shown.
    std::optional<TGridSort> Sort;

    bool Headless() const {
        return Dump || !ScreenshotFile.isEmpty() || !ExportFile.isEmpty() || !PrintFile.isEmpty();
    }
};

// The largest --seed-rows.
inline constexpr qint64 MaxSeedRows = 20'000'000;

// Parses the arguments after the program name. Answers false with a one-line
// message in `error` for an unknown option, a missing or bad value or an
// unexpected argument.
bool ParseHostOptions(const QStringList& arguments, THostOptions& options, QString& error);

// Every option with its value and what it does, for --help.
QString HostHelpText();
