/*
 * Keeps the host's registrations in one static registry, which the Register functions write and
 * the Host functions read back. Account sets and the library directory are checked before they are
 * stored, so a refusal throws with the old values intact. Storing account sets ends with the
 * change signal. The getters for callables and account sets return references into the registry,
 * so a later registration changes what a held reference shows.
 */
#include "lwHostServices.h"

#include <QDir>
#include <QSet>

#include "lwlib/lwIni.h"

namespace {

THostServices& Registry() {
    static THostServices registry;
    return registry;
}

void CheckAccountBooks(const TAccountBooks& books) {
    QSet<int> numbers;
    // Only numbers are compared: 3, 5, 3 throws at the third entry, whatever the names.
    for (const TAccountBook& book : books) {
        if (numbers.contains(book.Number))
            throw EHostServiceError(
                QStringLiteral("The account set %1 is registered twice").arg(book.Number));
        numbers.insert(book.Number);
    }
}

QString CheckedLibraryDir(const QString& directory) {
    // Empty means no directory and must return here, since the absolute-path test below would
    // refuse it.
    if (directory.isEmpty())
        return QString();
    if (directory.contains(QChar(0)) || !QDir::isAbsolutePath(directory))
        throw EHostServiceError(
            QStringLiteral("The run-time library directory \"%1\" is not an absolute path")
                .arg(directory));
    // For example, "C:/app/../lib/" is stored as "C:/lib".
    return QDir::cleanPath(directory);
}

void ApplySettingsFile(const QString& fileName) {
    Registry().SettingsFile = fileName;
    SetIniFilename(fileName);
}

void AnnounceAccountBooks() {
    emit TlwHostServicesNotifier::Instance()->AccountBooksChanged();
}

} // namespace

void RegisterHostServices(const THostServices& services) {
    // Both checks come before the first assignment, so a throw cannot leave the registry half
    // replaced.
    CheckAccountBooks(services.AccountBooks);
    const QString libraryDir = CheckedLibraryDir(services.LibraryDir);

    THostServices& registry = Registry();
    registry.BusinessService = services.BusinessService;
    registry.BusinessVariantService = services.BusinessVariantService;
    registry.AccountBooks = services.AccountBooks;
    registry.ModuleInfo = services.ModuleInfo;
    registry.LibraryDir = libraryDir;
    ApplySettingsFile(services.SettingsFile);
    // Comes last so that directly connected slots read the complete new registry.
    AnnounceAccountBooks();
}

void ClearHostServices() {
    // The default values pass both checks, and the settings file name becomes empty too.
    RegisterHostServices(THostServices());
}

void RegisterBusinessService(const TBusinessService& service) {
    Registry().BusinessService = service;
    // A variant service left set would be called instead of the new one.
    Registry().BusinessVariantService = nullptr;
}

void RegisterBusinessService(const TBusinessVariantService& service) {
    Registry().BusinessVariantService = service;
    Registry().BusinessService = nullptr;
}

void RegisterAccountBooks(const TAccountBooks& books) {
    CheckAccountBooks(books);
    Registry().AccountBooks = books;
    AnnounceAccountBooks();
}

void RegisterModuleInfo(const TModuleInfoService& service) {
    Registry().ModuleInfo = service;
}

void RegisterSettingsFile(const QString& fileName) {
    ApplySettingsFile(fileName);
}

void RegisterLibraryDir(const QString& directory) {
    Registry().LibraryDir = CheckedLibraryDir(directory);
}

const TBusinessService& HostBusinessService() {
    return Registry().BusinessService;
}
const TBusinessVariantService& HostBusinessVariantService() {
    return Registry().BusinessVariantService;
}
const TAccountBooks& HostAccountBooks() {
    return Registry().AccountBooks;
}
const TModuleInfoService& HostModuleInfo() {
    return Registry().ModuleInfo;
}
QString HostSettingsFile() {
    return Registry().SettingsFile;
}
QString HostLibraryDir() {
    return Registry().LibraryDir;
}

TlwHostServicesNotifier* TlwHostServicesNotifier::Instance() {
    static TlwHostServicesNotifier notifier;
    return &notifier;
}
