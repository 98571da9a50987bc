// lwhost: the host program. Creates the application, opens the database
// (creating and filling it on first use), registers the host services with
// its business service, loads the module library from its own directory,
// creates the ledger window through Fxjjthbtz, sets the window's filters
// (account sets, date range, kind), shows the window and frees it on exit.
//
// With --init-database it only prepares the database (LedgerDatabase.h,
// InitializeLedgerDatabase), says in one line what it did, and exits.
//
// Exit codes: 0 done, 1 the database, the module or the window failed (or
// a headless run met an error message), 2 a bad command line.
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QPointer>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "GridDump.h"
#include "GridSort.h"
#include "HeadlessDialogs.h"
#include "HostOptions.h"
#include "HostServices.h"
#include "LedgerBusinessService.h"
#include "LedgerDatabase.h"
#include "ModuleExport.h"
#include "ModuleLibrary.h"
#include "ModulePrint.h"
#include "OffscreenNotices.h"
#include "QtTranslations.h"
#include "RuntimeDirNotice.h"
#include "StartupFailure.h"
#include "TerminationSignals.h"
#include "WindowFilters.h"
#include "WindowPlace.h"
#include "lwlib/lwIni.h"
#include "rtl/FileUtils.h"
#include "rtl/SysUtils.h"
#include "rtl/TargetFile.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/ProgressSettings.h"

namespace {

QPointer<TForm> ModuleWindow;
// The place of the window the person had, when they had it.
std::optional<TWindowPlace> PersonWindowPlace;

HWND ModuleWindowHandle() {
    return ModuleWindow ? ModuleWindow->Handle() : 0;
}

void PrintLine(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Lets the shown window finish what showing started: the navigation tree,
// the frame's first query, layout and painting.
void SettleWindow(TForm* window) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TControl::AlignControls(window);
}

// Writes what the shown window shows into `file`, whole or not at all: the
// picture is encoded in memory, then written through TargetFile, so that a
// failure has one message naming the file and the cause.
bool SaveScreenshot(TForm* window, const QString& file, QString& error) {
    const QPixmap picture = window->grab();
    if (picture.isNull()) {
        error = QStringLiteral("the window could not be rendered");
        return false;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture.toImage())) {
        error =
            QStringLiteral("the window could not be encoded as PNG: %1").arg(writer.errorString());
        return false;
    }
    return WriteTargetFile(file, png, error);
}

// Prints the window's grid, line by line as each is made; false, said on
// stderr, when the window shows no grid or the output cannot be written.
bool DumpGrid(TForm* window) {
    TDBGridEh* grid = FindFirstGrid(window);
    if (!grid) {
        PrintLine(stderr, QStringLiteral("lwhost: --dump: the window shows no grid"));
        return false;
    }
    if (!WriteGridDump(grid, stdout)) {
        PrintLine(stderr, QStringLiteral("lwhost: --dump: writing to standard output failed"));
        return false;
    }
    return true;
}

QString DefaultScreenshotFile() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return QDir::temp().filePath(QStringLiteral("lwhost-window.png"));
    return QDir(dir).filePath(QStringLiteral("lwhost-window.png"));
}

QString ExceptionText(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromLocal8Bit(e.what());
}

// Stores the size and place of the window the person had; false, with the
// reason on standard error, when the settings file cannot take them.
bool KeepWindowPlace(const TWindowPlace& place) {
    try {
        StoreWindowPlace(place, HostSettingsFileName());
        return true;
    } catch (const std::exception& e) {
        PrintLine(stderr, QStringLiteral("lwhost: ") + ExceptionText(e));
        return false;
    }
}

// Frees `window`, counting the exceptions reported meanwhile; each is
// still handed on as before (to OnException, or to its message box), and
// with `alsoOnStderr` said on standard error too, where a person's box
// leaves no trace.
int FreeWindowCountingFailures(TForm* window, bool alsoOnStderr) {
    int failures = 0;
    const TExceptionEvent previous = Application->OnException;
    Application->OnException =
        TExceptionEvent(Application, [&](TObject* sender, const std::exception& e) {
            ++failures;
            if (alsoOnStderr)
                PrintLine(stderr, QStringLiteral("lwhost: ") + ExceptionText(e));
            if (previous)
                previous(sender, e);
            else
                Application->ShowException(e);
        });
    window->Free();
    Application->OnException = previous;
    return failures;
}

// Shows the window and does what the options ask; answers the exit code.
int ShowWindow(const THostOptions& options, bool noDisplay, const THeadlessDialogs* dialogs,
               TModuleSettingsGate& settings, TTerminationSignals* closeOnSignal) {
    QString error;
    if (settings.ForPerson())
        RestoreWindowPlace(ModuleWindow, HostSettingsFileName());
    ModuleWindow->Show();
    SettleWindow(ModuleWindow);
    if (options.Sort) {
        if (!SortGridByTitleClicks(FindFirstGrid(ModuleWindow), *options.Sort, error)) {
            PrintLine(stderr, QStringLiteral("lwhost: ") + error + QStringLiteral(" (see --help)"));
            return 2;
        }
        SettleWindow(ModuleWindow);
    }

    if (options.Dump) {
        if (!DumpGrid(ModuleWindow))
            return 1;
        return dialogs && dialogs->Errors() > 0 ? 1 : 0;
    }

    if (!options.ExportFile.isEmpty()) {
        if (!ExportWindow(ModuleWindow, options.ExportFile, options.Force, dialogs, error)) {
            if (!error.isEmpty())
                PrintLine(stderr, QStringLiteral("lwhost: ") + error);
            return 1;
        }
        // The workbook written, for the caller.
        PrintLine(stdout, QDir::toNativeSeparators(options.ExportFile));
        return 0;
    }

    if (!options.PrintFile.isEmpty()) {
        if (!PrintWindow(ModuleWindow, options.PrintFile, dialogs, error)) {
            if (!error.isEmpty())
                PrintLine(stderr, QStringLiteral("lwhost: ") + error);
            return 1;
        }
        // The PDF file written, for the caller.
        PrintLine(stdout, QDir::toNativeSeparators(options.PrintFile));
        return 0;
    }

    QString screenshot = options.ScreenshotFile;
    if (screenshot.isEmpty() && noDisplay) {
        PrintLine(stdout, QStringLiteral("lwhost: no display; the window is rendered offscreen."));
        DumpGrid(ModuleWindow);
        screenshot = DefaultScreenshotFile();
    }
    if (screenshot.isEmpty()) {
        // The person has the window: what they choose is kept when it goes.
        settings.ShownToPerson();
        if (closeOnSignal)
            closeOnSignal->Listen();
        const int code = QCoreApplication::exec();
        // Stored once the module has stored its own settings.
        if (ModuleWindow)
            PersonWindowPlace = WindowPlaceOf(ModuleWindow);
        return code;
    }
    if (!SaveScreenshot(ModuleWindow, screenshot, error)) {
        PrintLine(stderr, QStringLiteral("lwhost: ") + error);
        return 1;
    }
    if (options.ScreenshotFile.isEmpty())
        PrintLine(stdout, QStringLiteral("lwhost: screenshot written to ") + screenshot);
    return 0;
}

int InitDatabase(const THostOptions& options) {
    try {
        const TLedgerInitialization done =
            InitializeLedgerDatabase(options.Database, options.SeedRows);
        QString line = QStringLiteral("lwhost: %1: %2, %3 ledger rows")
                           .arg(options.Database.Shown,
                                done.SampleWritten ? QStringLiteral("schema and sample written")
                                                   : QStringLiteral("the ledger is in place"))
                           .arg(done.LedgerRows);
        if (!done.ReaderRole.isEmpty())
            line += QStringLiteral("; hosts read it as %1 (%2)")
                        .arg(done.ReaderRole,
                             done.ReaderPasswordSet
                                 ? QStringLiteral("password set from %1")
                                       .arg(QString::fromLatin1(ReaderPasswordVariable))
                                 : QStringLiteral("password unchanged"));
        PrintLine(stdout, line);
        return 0;
    } catch (const std::exception& e) {
        PrintLine(stderr, QStringLiteral("lwhost: ") + ExceptionText(e));
        return 1;
    }
}

int Run(const THostOptions& options, bool noDisplay) {
    // Without a person to close it, a message box would wait for ever:
    // failures go to stderr instead.
    std::optional<THeadlessDialogs> dialogs;
    if (options.Headless() || noDisplay) {
        dialogs.emplace();
        // No one sees a progress dialog: progress goes to a terminal.
        TProgressSettings::SetOnTerminal(true);
    }

    // Settings files that cannot serve (a device, a FIFO, too large) are
    // said once; the run goes on with the defaults and keeps no settings.
    const bool boxes = !noDisplay && ShowsFailureBoxes(options.Headless());
    QString warning;
    const QString settingsFile = HostSettingsFileName(&warning);
    if (!warning.isEmpty())
        ReportStartupWarning(warning + QStringLiteral("。使用默认设置，本次不保存设置。"), boxes);
    if (!CheckIniFile(ChangeFileExt(Application->ExeName(), QStringLiteral(".ini")), warning))
        ReportStartupWarning(warning + QStringLiteral("。使用默认设置。"), boxes);

    // How long an export or print runs before it shows its progress.
    int progressAfter = TProgressSettings::Delay();
    try {
        ReadIniValue(settingsFile, QStringLiteral("lwhost"), QStringLiteral("ProgressAfterMs"),
                     progressAfter);
    } catch (const Exception&) {
    }
    TProgressSettings::SetDelay(progressAfter);

    std::unique_ptr<TLedgerDatabase> database;
    TAccountBooks books;
    try {
        database = OpenLedgerDatabase(options.Database, options.SeedRows);
        books = database->AccountSets();
    } catch (const std::exception& e) {
        // With a person at a screen, in a box as well.
        ReportStartupFailure(ExceptionText(e), !noDisplay && ShowsFailureBoxes(options.Headless()));
        return 1;
    }
    TLedgerBusinessService service(*database);

    const QString binDir = QCoreApplication::applicationDirPath();
    // Only a window for a person reads and keeps its remembered settings.
    const bool forPerson = !options.Headless() && !noDisplay;
    TModuleSettingsGate settings(forPerson);
    RegisterLwHostServices(binDir, settings, service, books);
    // For a person, the signals that end a session close the window and any
    // box it shows, as their close boxes do, so that the window keeps what
    // the person chose; it lives until the window is freed.
    std::optional<TTerminationSignals> closeOnSignal;
    if (forPerson)
        closeOnSignal.emplace([] { QApplication::closeAllWindows(); });

    QString error;
    const TFxjjthbtzProc entry = LoadModuleEntry(ModuleLibraryFile(binDir), error);
    if (!entry) {
        PrintLine(stderr, QStringLiteral("lwhost: ") + error);
        ClearHostServices();
        return 1;
    }

    std::int32_t resultCode = -1;
    try {
        settings.BeginCreate();
        ModuleWindow = entry(L"", 0, &resultCode);
        settings.EndCreate(ModuleWindowHandle());
    } catch (const std::exception& e) {
        settings.EndCreate(0);
        PrintLine(stderr, QStringLiteral("lwhost: the module window failed: ") + ExceptionText(e));
        ClearHostServices();
        return 1;
    }
    if (!ModuleWindow) {
        PrintLine(stderr, QStringLiteral("lwhost: the module answered no window"));
        ClearHostServices();
        return 1;
    }

    int exitCode = 0;
    try {
        switch (ApplyWindowFilters(ModuleWindow, options, books, error)) {
        case TFilterResult::Applied:
            exitCode = ShowWindow(options, noDisplay, dialogs ? &*dialogs : nullptr, settings,
                                  closeOnSignal ? &*closeOnSignal : nullptr);
            break;
        case TFilterResult::BadValue:
            PrintLine(stderr, QStringLiteral("lwhost: ") + error + QStringLiteral(" (see --help)"));
            exitCode = 2;
            break;
        case TFilterResult::MissingControl:
            PrintLine(stderr, QStringLiteral("lwhost: ") + error);
            exitCode = 1;
            break;
        }
    } catch (...) {
        HandleCurrentException();
        exitCode = 1;
    }
    // Freeing the window runs its OnDestroy, which stores its settings: a
    // failure there (a settings file that cannot be written) is reported as
    // any other and counts as an error too. The business service goes only
    // after the window and the registry.
    const int failures = ModuleWindow ? FreeWindowCountingFailures(ModuleWindow, forPerson) : 0;
    if (failures > 0 && exitCode == 0)
        exitCode = 1;
    // Then the window's place; a settings file the module could not write is
    // said once, by the module's failure.
    if (failures == 0 && PersonWindowPlace && !KeepWindowPlace(*PersonWindowPlace) && exitCode == 0)
        exitCode = 1;
    ClearHostServices();
    // A headless run that met an error says so in its exit code, after its
    // output.
    if (exitCode == 0 && dialogs && dialogs->Errors() > 0)
        exitCode = 1;
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    // A write beyond the file-size limit fails with EFBIG and is reported,
    // rather than killing the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    THostOptions options;
    QString error;
    if (!ParseHostOptions(arguments, options, error)) {
        PrintLine(stderr, QStringLiteral("lwhost: ") + error + QStringLiteral(" (see --help)"));
        return 2;
    }
    if (options.Help) {
        std::fputs(HostHelpText().toLocal8Bit().constData(), stdout);
        return 0;
    }

    // No display and no platform asked for: Qt's offscreen platform instead
    // of failing. A dump is text only: it never needs a screen.
    const bool noPlatform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool noDisplay = !HasDisplay() && noPlatform;
    if (noDisplay || ((options.Dump || options.InitDatabase) && noPlatform))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The module scales its own sizes by the screen's pixels per inch, as the
    // class library's forms do; Qt must not scale them a second time.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QCoreApplication::setApplicationName(QStringLiteral("lwhost"));
    DropOffscreenNotices();
    DropRuntimeDirNotice();
    TQtApplication app(argc, argv);
    InstallQtTranslations(app);
    if (options.InitDatabase)
        return InitDatabase(options);
    // A platform that shows nothing, whoever chose it (QT_QPA_PLATFORM set by
    // the caller), is no display either: nobody could close the window.
    const QString platform = QGuiApplication::platformName();
    const bool shownNowhere =
        noDisplay || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    return Run(options, shownNowhere);
}
