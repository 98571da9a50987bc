#pragma once
// lwHostServices: the registry through which the host hands its services to
// the maker's package. The host registers them once at start-up; the
// package's operations (BussinessMethod, GetFormModuleInfo,
// GetLibProcAddress, TlwComboBook) read them at each use, so nothing of the
// host is linked into a module.
//
// What the host registers:
// - its business service: a method name and the parameter document in, a
//   result code, the result XML and an error text out (negative code =
//   failure, see lwBusiness.h); the result either as a text or as a variant
//   (a UTF-8 string hands a long answer on without a UTF-16 copy); the
//   last registered of the two is the one called;
// - its account sets: number, name and grant bits, in the order the pickers
//   show them (numbers are unique);
// - its module-information answer: a module window's handle in, whether the
//   host knows the window and two texts out (see lwModuleInfo.h);
// - its settings file name, which also becomes lwLib's IniFilename;
// - the directory of its run-time libraries: an absolute path, the only place
//   GetLibProcAddress looks (see lwLibLoader.h).
//
// Account-set changes are announced by TlwHostServicesNotifier's
// AccountBooksChanged signal; the pickers reload on it. ClearHostServices
// empties the registry (the host at shutdown, tests between cases); libraries
// already loaded stay loaded.
//
// Built on std::function for the callables and on QObject for the change
// signal. Not thread-safe: the registry belongs to the user-interface thread,
// as everything else does.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "rtl/SysUtils.h"
#include "rtl/Variants.h"
#include "vcl/Messages.h"

// Raised when a registration is refused (a relative library directory, two
// account sets with one number). The registry keeps what it held before.
class EHostServiceError : public Exception {
public:
    using Exception::Exception;
};

// One account set of the host. Grant bits: 1 permits adding and editing, 2
// deleting; the host may define more.
struct TAccountBook {
    int Number = 0;
    QString Name;
    unsigned Grant = 0;

    friend bool operator==(const TAccountBook&, const TAccountBook&) = default;
};
using TAccountBooks = QList<TAccountBook>;

// The host's business service. Answers the result code; fills ResultXml on
// success and ErrorText on failure (a negative code).
using TBusinessService = std::function<int(const QString& Method, const QString& ParamXml,
                                           QString& ResultXml, QString& ErrorText)>;

// The same with the result as a variant (a string kind: Variant::FromUtf8
// for UTF-8 bytes, or a text).
using TBusinessVariantService = std::function<int(const QString& Method, const QString& ParamXml,
                                                  Variant& Result, QString& ErrorText)>;

// The host's module-information answer for a module window: true when the
// host knows the window; then Second names the INI section of the module's
// settings.
using TModuleInfoService = std::function<bool(HWND Handle, QString& First, QString& Second)>;

// Everything at once, for the host's start-up.
struct THostServices {
    TBusinessService BusinessService;
    TBusinessVariantService BusinessVariantService; // called instead when set
    TAccountBooks AccountBooks;
    TModuleInfoService ModuleInfo;
    QString SettingsFile;
    QString LibraryDir;
};

// Replaces every registration with `services` (each part checked as its own
// Register… routine does; on a refusal nothing changes).
void RegisterHostServices(const THostServices& services);
// Empties the registry and announces the account-set change.
void ClearHostServices();

// Each replaces the business service of either form.
void RegisterBusinessService(const TBusinessService& service);
void RegisterBusinessService(const TBusinessVariantService& service);
// Refuses two account sets with one number.
void RegisterAccountBooks(const TAccountBooks& books);
void RegisterModuleInfo(const TModuleInfoService& service);
// Also sets lwLib's IniFilename.
void RegisterSettingsFile(const QString& fileName);
// An absolute directory (stored cleaned, without a trailing separator), or
// empty for none. A relative path is refused.
void RegisterLibraryDir(const QString& directory);

const TBusinessService& HostBusinessService();
const TBusinessVariantService& HostBusinessVariantService();
const TAccountBooks& HostAccountBooks();
const TModuleInfoService& HostModuleInfo();
QString HostSettingsFile();
QString HostLibraryDir();

// Sends AccountBooksChanged after every change of the account sets.
class TlwHostServicesNotifier : public QObject {
    Q_OBJECT
public:
    static TlwHostServicesNotifier* Instance();

signals:
    void AccountBooksChanged();

private:
    TlwHostServicesNotifier() = default;
};
