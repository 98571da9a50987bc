#pragma once
// Running the built lwhost (or a program that starts it) as a person's
// script does, for the tests of every folder: the user's folders in a test's
// temporary folder, Qt's offscreen platform, and the exit code and output
// collected. Output is decoded as UTF-8, as lwhost writes it.
//
// Each test folder names its program (LW_HOST_EXE) and keeps what only it
// adds (a screen size, a locale, a server's settings) in the environment it
// passes.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct THostRun {
    int ExitCode = -1; // -1 when the program crashed or did not finish
    QString Out;
    QString Err;
};

// The system's environment with HOME = `home`, XDG_DATA_HOME = home/data,
// XDG_CONFIG_HOME = home/config, QT_QPA_PLATFORM = offscreen and
// LC_ALL = C.UTF-8.
QProcessEnvironment HostEnvironment(const QString& home);

// Starts `program` with `arguments` in `env`.
void StartHost(QProcess& process, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& env);
// Waits up to `timeoutMs` for a started run to end and collects it; a run
// that does not start or end in time is killed and adds a test failure.
THostRun FinishHost(QProcess& process, int timeoutMs = 120000);
// StartHost, then FinishHost.
THostRun RunHostProgram(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& env, int timeoutMs = 120000);
