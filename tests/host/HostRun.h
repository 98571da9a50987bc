#pragma once
// Runs the built lwhost as a script does: offscreen, with the user's folders
// in a test's temporary folder, and collects its exit code and output.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "HostProcess.h"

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
                               const QString& home, int timeoutMs = 300000) {
    return RunHostProgram(program, arguments, HostEnvironment(home), timeoutMs);
}

inline THostRun RunHost(const QStringList& arguments, const QString& home, int timeoutMs = 300000) {
    return RunHostThrough(QStringLiteral(LW_HOST_EXE), arguments, home, timeoutMs);
}
