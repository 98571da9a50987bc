#pragma once
// TProgressSettings: how long work (an export, a print, a copy; WorkProgress.h)
// shows its progress, as the host sets it once at start-up for the whole
// process.
//
// OnTerminal: a host without a person to see a dialog (a headless run) sets
// it; work then reports its progress as lines on stderr, and only when
// stderr is a terminal, instead of in a dialog.
// Delay (milliseconds, 1000 unless the host sets another): work that runs
// longer shows its progress; 0 shows it from the start, a negative number
// counts as 0.
//
// Not thread-safe (the user-interface thread only).

class TProgressSettings {
public:
    static bool OnTerminal();
    static void SetOnTerminal(bool onTerminal);
    static int Delay();
    static void SetDelay(int milliseconds);
};
