/*
 * Lets a test drive the ledger in two ways: inside its own process, through the module's entry and
 * registered host services, or as a separate lwhost process. In process, ledger and dictionary
 * requests come back to the test's own TFaultyService, which answers with its rows, its books or a
 * chosen fault. The remaining helpers find components by walking a window and read or write the
 * files a test checks.
 */
#include "ReliabilityHost.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "grid/DBGridEh.h"
#include "vcl/Forms.h"

// A failed load is kept too: later calls return nullptr again without a second dlopen. The handle
// is never closed, so the entry stays valid.
TFxjjthbtzProc ModuleEntry() {
    static TFxjjthbtzProc entry = [] {
        void* handle = dlopen(LW_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        return handle ? reinterpret_cast<TFxjjthbtzProc>(dlsym(handle, FxjjthbtzProcName))
                      : nullptr;
    }();
    return entry;
}

// The returned function holds a bare `this`, so the TFaultyService must outlive every use of it.
TBusinessService TFaultyService::AsService() {
    return [this](const QString& method, const QString& param, QString& result, QString& error) {
        return Call(method, param, result, error);
    };
}

int TFaultyService::Call(const QString& method, const QString&, QString& result, QString& error) {
    if (method == QLatin1String("lwFxjjthbtz_query")) {
        // Counted before Answer runs, so queries that fail or throw count as well.
        ++QueryCount;
        if (Answer)
            return Answer(result, error);
        result = LedgerRowsXml(Rows);
        return 0;
    }
    if (method == QLatin1String("lwCommon_GetDictionary")) {
        result = BooksXml.isEmpty() ? DictionaryXml(Books) : BooksXml;
        return 0;
    }
    error = QStringLiteral("unknown method ") + method;
    return -3;
}

void RegisterTestHost(TFaultyService& service, const QString& settingsFile,
                      const QString& libraryDir) {
    THostServices services;
    services.BusinessService = service.AsService();
    services.AccountBooks = {{1, QStringLiteral("信托一号"), 3},
                             {3, QStringLiteral("信托三号"), 3}};
    services.SettingsFile = settingsFile;
    services.LibraryDir = libraryDir;
    RegisterHostServices(services);
}

TFrame* FirstFrame(TForm* window) {
    for (int i = 0; window && i < window->ComponentCount(); ++i)
        if (auto* frame = dynamic_cast<TFrame*>(window->Components(i)))
            return frame;
    return nullptr;
}

TDBGridEh* GridOf(TFrame* frame) {
    return Named<TDBGridEh>(frame, "DBGridEh1");
}

QByteArray ReadAll(const QString& file) {
    QFile f(file);
    // A file that cannot be opened gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

qint64 ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    // The second field counts resident pages: 2500 pages of 4096 bytes give 10240000.
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

THostRun RunHost(const QString& home, const QStringList& arguments,
                 const std::function<void(QProcess&)>& prepare, const QString& program) {
    QProcess process;
    process.setProcessEnvironment(HostEnvironment(home));
    if (prepare)
        prepare(process);
    // The environment is read back from the process, so that changes `prepare` made to it, such as
    // LD_LIBRARY_PATH, reach the host.
    StartHost(process, program.isEmpty() ? QStringLiteral(LW_HOST_EXE) : program, arguments,
              process.processEnvironment());
    return FinishHost(process, 120000);
}
