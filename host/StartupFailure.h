#pragma once
// How lwhost tells a person why it cannot start (a corrupt or unreadable
// database, a missing module), or what it starts without (settings files it
// does not use): always one line on stderr, and with a person
// at a screen also a message box (error icon, plain text) that waits for
// them before the program exits. Runs without a screen (the headless
// options, no display, Qt's offscreen or minimal platform) show no box: it
// would wait for ever.

#include <QString>

// Whether failures are to be shown in a message box: not `headless` and the
// application runs on a platform with a screen.
bool ShowsFailureBoxes(bool headless);

// Prints "lwhost: <text>" on stderr and, when `box`, shows `text` in a
// message box captioned "lwhost".
void ReportStartupFailure(const QString& text, bool box);

// The same for a warning (warning icon): the run goes on.
void ReportStartupWarning(const QString& text, bool box);
