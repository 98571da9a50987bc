#pragma once
// Runs the built lwhost as a script does: offscreen, with the user's folders
// in a test's temporary folder, and collects its exit code and output.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

struct THostRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// The ledger's footer rows end every dump of an open grid: the row count with
// the accruals ("计提合计"), the write-backs and the net.
constexpr int kLedgerFooterLines = 3;

// The dump's lines without those footer lines (checked to be there).
inline QStringList WithoutFooter(QStringList lines) {
    const qsizetype first = lines.size() - kLedgerFooterLines;
    EXPECT_TRUE(first >= 1 &&
                lines[first].section(QLatin1Char('\t'), 2, 2) == QString::fromUtf8("计提合计"))
        << "no footer at the end: " << lines.join(QLatin1Char('\n')).toStdString();
    if (first >= 1)
        lines.resize(first);
    return lines;
}

// Runs `program` (which starts lwhost itself, such as script(1)) in lwhost's
// environment.
inline THostRun RunHostThrough(const QString& program, const QStringList& arguments,
                               const QString& home, int timeoutMs = 300000);

inline THostRun RunHost(const QStringList& arguments, const QString& home, int timeoutMs = 300000) {
    return RunHostThrough(QStringLiteral(LW_HOST_EXE), arguments, home, timeoutMs);
}

inline THostRun RunHostThrough(const QString& program, const QStringList& arguments,
                               const QString& home, int timeoutMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    THostRun run;
    if (!process.waitForStarted(30000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "lwhost did not finish: " << arguments.join(' ').toStdString();
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
