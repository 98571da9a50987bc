/*
 * Chains a text filter in front of Qt's current message handler, which a file-level pointer keeps
 * for forwarding.
 */
#include "RuntimeDirNotice.h"

#include <QString>

namespace {

QtMessageHandler Previous = nullptr;
bool Installed = false;

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsRuntimeDirNotice(type, message))
        return;
    // Qt answers its default handler when none was installed.
    if (Previous)
        Previous(type, context, message);
}

} // namespace

bool IsRuntimeDirNotice(QtMsgType type, const QString& message) {
    static const QLatin1String start("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '");
    // The folder between the quotes may be any text without a line break.
    return type == QtWarningMsg && message.startsWith(start) &&
           message.endsWith(QLatin1Char('\'')) && !message.contains(QLatin1Char('\n'));
}

void DropRuntimeDirNotice() {
    // A second install would get Handler itself back as Previous, and forwarding would then
    // recurse without end.
    if (Installed)
        return;
    Installed = true;
    Previous = qInstallMessageHandler(Handler);
}
