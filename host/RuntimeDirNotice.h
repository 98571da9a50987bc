#pragma once
// Qt names the runtime folder it falls back to when XDG_RUNTIME_DIR is not
// set: "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-USER'".
// Headless runs (a script, a service, a container) seldom have the variable,
// and there the line, printed on every run, buries the host's own messages.
// The folder is still Qt's own: Qt creates it with mode 0700 and checks that
// the user owns it, and its warnings when it cannot (a folder owned by
// another user, wrong permissions, no folder at all) still come through.
//
// DropRuntimeDirNotice installs a Qt message handler that drops exactly that
// one warning and hands every other message to the handler that was there
// before. Call it before the application is created.

#include <QtGlobal>

class QString;

// Whether `message` of `type` is the notice dropped.
bool IsRuntimeDirNotice(QtMsgType type, const QString& message);

void DropRuntimeDirNotice();
