/*
 * Puts a filter in front of Qt's message handler. Previous serves twice: as the target for
 * messages passed on and as the mark that the filter is installed.
 */
#include "OffscreenNotices.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler Previous = nullptr;

bool IsOffscreenNotice(QtMsgType type, const QString& message) {
    return type == QtWarningMsg &&
           (message == QLatin1String("This plugin does not support propagateSizeHints()") ||
            message == QLatin1String("This plugin does not support grabbing the mouse") ||
            message == QLatin1String("This plugin does not support raise()"));
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsOffscreenNotice(type, message))
        return;
    if (Previous)
        Previous(type, context, message);
}

} // namespace

void DropOffscreenNotices() {
    // Installing twice would store Handler itself in Previous, and each forwarded message would
    // then call itself without end.
    if (Previous)
        return;
    Previous = qInstallMessageHandler(Handler);
}
