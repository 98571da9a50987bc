/*
 * Keeps the progress settings in two plain file-local variables without locking; SetDelay turns a
 * negative value such as -5 into 0.
 */
#include "ProgressSettings.h"

namespace {

bool OnTerminalSetting = false;
int DelaySetting = 1000;

} // namespace

bool TProgressSettings::OnTerminal() {
    return OnTerminalSetting;
}

void TProgressSettings::SetOnTerminal(bool onTerminal) {
    OnTerminalSetting = onTerminal;
}

int TProgressSettings::Delay() {
    return DelaySetting;
}

void TProgressSettings::SetDelay(int milliseconds) {
    DelaySetting = milliseconds < 0 ? 0 : milliseconds;
}
