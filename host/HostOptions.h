#pragma once
// The command line of lwhost: the options it knows, their parsing and the
// help text that lists them. Parsing never exits the process; the caller
// prints the one-line error and leaves with exit code 2.

#include <QString>
#include <QStringList>

struct THostOptions {
    bool Help = false;
    // Render the window into this PNG once it is shown and laid out, then exit.
    QString ScreenshotFile;
    // The database to open, as given ("sqlite:PATH"); empty for the default.
    QString DatabaseUrl;
    // The SQLite file named by DatabaseUrl.
    QString DatabasePath;

    bool Headless() const { return !ScreenshotFile.isEmpty(); }
};

// Parses the arguments after the program name. Answers false with a one-line
// message in `error` for an unknown option, a missing or bad value or an
// unexpected argument.
bool ParseHostOptions(const QStringList& arguments, THostOptions& options, QString& error);

// Every option with its value and what it does, for --help.
QString HostHelpText();
