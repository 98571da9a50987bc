/*
 * Runs a program as a child process in a prepared environment and collects its result. StartHost
 * and FinishHost are separate so that a test can act while the program runs; RunHostProgram joins
 * them for the simple case.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>

QProcessEnvironment HostEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

void StartHost(QProcess& process, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& env) {
    // The environment is read when the process starts, so it has to be set first.
    process.setProcessEnvironment(env);
    process.start(program, arguments);
}

THostRun FinishHost(QProcess& process, int timeoutMs) {
    THostRun run;
    // Starting has its own limit of 30 s, and timeoutMs counts only from then on.
    if (!process.waitForStarted(30000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed child to be gone; the returned run then keeps its exit code of -1
        // and empty output.
        process.waitForFinished();
        ADD_FAILURE() << process.program().toStdString()
                      << " did not finish: " << process.arguments().join(' ').toStdString();
        return run;
    }
    // After a crash exitCode() has no meaning, so -1 stands in for it.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

THostRun RunHostProgram(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& env, int timeoutMs) {
    QProcess process;
    StartHost(process, program, arguments, env);
    return FinishHost(process, timeoutMs);
}
