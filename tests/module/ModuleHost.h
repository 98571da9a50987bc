#pragma once
// What the end-to-end tests do as a host: load the built module library with
// dlopen through its absolute path, find Fxjjthbtz, register the host
// services the window uses, and answer the module-information question for
// the window the test names.

#include <QString>
#include <QTemporaryDir>

#include "lwfalib/lwHostServices.h"
#include "module/lwFxjjthbtz.h"
#include "vcl/Forms.h"

// The module's entry, loaded once per process; fails the test when missing.
TFxjjthbtzProc ModuleEntry();

class TTestHost {
public:
    // The run-time library directory: the fixture library that answers a
    // settable database date lives there.
    explicit TTestHost(const QString& settingsFile);
    ~TTestHost();
    TTestHost(const TTestHost&) = delete;
    TTestHost& operator=(const TTestHost&) = delete;

    // The section the host names for its module windows.
    static QString Section();

    // The window whose module information the host knows (0: none).
    void Know(TForm* window);
    // The host knows every window, also one still being made.
    void KnowEveryWindow();

    // Sets what the run-time library answers as the database date.
    static void SetDatabaseDate(double date);
};
