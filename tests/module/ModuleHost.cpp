/*
 * Plays the host for the tests: it opens the built module, registers a fixed set of host services,
 * and decides from two file-scope variables which window gets an answer about its module. Those
 * variables belong to the whole process, so one TTestHost is meant to live at a time, and both its
 * constructor and destructor reset them.
 */
#include "ModuleHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "lwfalib/lwLibLoader.h"

namespace {
HWND KnownHandle = 0;
bool KnowsEveryWindow = false;
} // namespace

TFxjjthbtzProc ModuleEntry() {
    // The initializer runs once, so a failed load is reported to the first caller alone; later
    // callers just get null.
    static TFxjjthbtzProc entry = [] {
        void* handle = dlopen(LW_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        return handle ? reinterpret_cast<TFxjjthbtzProc>(dlsym(handle, FxjjthbtzProcName))
                      : nullptr;
    }();
    return entry;
}

TTestHost::TTestHost(const QString& settingsFile) {
    THostServices services;
    services.AccountBooks = {
        {1, QStringLiteral("信托一号"), 3},
        {3, QStringLiteral("信托三号"), 1},
        {7, QStringLiteral("信托七号"), 2},
    };
    // Reads the two variables at call time, so Know and KnowEveryWindow work after registration.
    // Handle 0 is refused even when every window is known.
    services.ModuleInfo = [](HWND handle, QString& first, QString& second) {
        if (handle == 0 || (handle != KnownHandle && !KnowsEveryWindow))
            return false;
        first = QStringLiteral("TestHost");
        second = Section();
        return true;
    };
    services.SettingsFile = settingsFile;
    services.LibraryDir = QStringLiteral(LW_FIXTURE_RUNTIME_DIR);
    RegisterHostServices(services);
    KnownHandle = 0;
    KnowsEveryWindow = false;
}

TTestHost::~TTestHost() {
    KnownHandle = 0;
    KnowsEveryWindow = false;
    ClearHostServices();
}

void TTestHost::Know(TForm* window) {
    KnownHandle = window ? window->Handle() : 0;
    KnowsEveryWindow = false;
}

void TTestHost::KnowEveryWindow() {
    KnowsEveryWindow = true;
}

QString TTestHost::Section() {
    return QStringLiteral("风险金台账");
}

void TTestHost::SetDatabaseDate(double date) {
    using TSet = void (*)(double);
    const auto set = GetLibProcAddress<TSet>(QStringLiteral("lwCommon.dll"),
                                             QStringLiteral("SetFixtureDatabaseDate"));
    ASSERT_NE(set, nullptr) << "fixture library missing in " LW_FIXTURE_RUNTIME_DIR;
    set(date);
}
