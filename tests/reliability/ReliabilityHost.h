#pragma once
// What the reliability tests do as a host: load the built module with dlopen
// and call Fxjjthbtz; answer the ledger query with a service whose faults the
// test chooses; run lwhost as a separate process; read files and the
// process's resident memory.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

#include "FileKinds.h"
#include "HostProcess.h"
#include "lwfalib/lwHostServices.h"
#include "module/lwFxjjthbtz.h"
#include "tests/ledger/LedgerTestService.h"

class TForm;
class TFrame;
class TDataSet;
class TDBGridEh;
class TComponent;

// The module's entry, loaded once per process (nullptr: the test fails).
TFxjjthbtzProc ModuleEntry();

// The ledger's business service with chosen faults. The ledger query answers
// Rows, or what Answer gives when set (the answer text, or a throw); the
// dictionary of account sets answers Books, or BooksXml when set.
class TFaultyService {
public:
    QList<TLedgerTestRow> Rows;
    // Set: called instead of answering Rows; returns the code.
    std::function<int(QString& result, QString& error)> Answer;
    QList<std::pair<QString, QString>> Books = {
        {QStringLiteral("1"), QStringLiteral("信托一号")},
        {QStringLiteral("3"), QStringLiteral("信托三号")},
    };
    QString BooksXml;
    int QueryCount = 0;

    TBusinessService AsService();

private:
    int Call(const QString& method, const QString& param, QString& result, QString& error);
};

// The host's services for one test: the account sets 1 and 3 with every
// grant, the settings file in `dir`, the run-time libraries from `libraryDir`.
void RegisterTestHost(TFaultyService& service, const QString& settingsFile,
                      const QString& libraryDir);

// The component of `owner` with that name and class, or nullptr.
template <typename T> T* Named(TComponent* owner, const char* name);

// The first frame the window owns, and its grid.
TFrame* FirstFrame(TForm* window);
TDBGridEh* GridOf(TFrame* frame);

QByteArray ReadAll(const QString& file);
bool WriteAll(const QString& file, const QByteArray& bytes);

// Resident memory of this process in bytes (/proc/self/statm).
qint64 ResidentBytes();

// Runs an lwhost program (default: the built one) with its user folders in
// `home` and Qt's offscreen platform; `prepare` may change the QProcess
// before it starts (a child-process modifier).
THostRun RunHost(const QString& home, const QStringList& arguments,
                 const std::function<void(QProcess&)>& prepare = {},
                 const QString& program = QString());

#include "vcl/Component.h"

template <typename T> T* Named(TComponent* owner, const char* name) {
    return owner ? dynamic_cast<T*>(owner->FindComponent(QString::fromLatin1(name))) : nullptr;
}
