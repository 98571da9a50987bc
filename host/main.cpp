// lwhost: the host program. Creates the application, registers the host
// services, loads the module library from its own directory, creates the
// ledger window through Fxjjthbtz, chooses the first account set with
// message 1594, shows the window and frees it on exit.
//
// Exit codes: 0 done, 1 the module could not be loaded or created, 2 a bad
// command line.
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QStandardPaths>
#include <cstdio>

#include "HostOptions.h"
#include "HostServices.h"
#include "ModuleLibrary.h"
#include "rtl/SysUtils.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"

namespace {

QPointer<TForm> ModuleWindow;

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

// Lets the shown window finish its layout and painting, then writes what it
// shows into `file`.
bool SaveScreenshot(TForm* window, const QString& file, QString& error) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    TControl::AlignControls(window);
    const QPixmap picture = window->grab();
    if (picture.isNull()) {
        error = QStringLiteral("the window could not be rendered");
        return false;
    }
    if (!picture.save(file, "PNG")) {
        error = QStringLiteral("cannot write %1").arg(file);
        return false;
    }
    return true;
}

// Without a person to close it, a message box would wait for ever: failures
// go to stderr instead.
void ReportExceptionsOnStderr() {
    Application->OnException = TExceptionEvent(Application, [](TObject*, const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        PrintLine(stderr, QStringLiteral("lwhost: ") +
                              (own ? own->Message() : QString::fromLocal8Bit(e.what())));
    });
}

QString DefaultScreenshotFile() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return QDir::temp().filePath(QStringLiteral("lwhost-window.png"));
    return QDir(dir).filePath(QStringLiteral("lwhost-window.png"));
}

int Run(const THostOptions& options, bool noDisplay) {
    if (options.Headless() || noDisplay)
        ReportExceptionsOnStderr();
    const QString binDir = QCoreApplication::applicationDirPath();
    RegisterLwHostServices(binDir, &ModuleWindowHandle);

    QString error;
    const TFxjjthbtzProc entry = LoadModuleEntry(ModuleLibraryFile(binDir), error);
    if (!entry) {
        PrintLine(stderr, QStringLiteral("lwhost: ") + error);
        return 1;
    }

    std::int32_t resultCode = -1;
    try {
        ModuleWindow = entry(L"", 0, &resultCode);
    } catch (const Exception& e) {
        PrintLine(stderr, QStringLiteral("lwhost: the module window failed: ") + e.Message());
        return 1;
    } catch (const std::exception& e) {
        PrintLine(stderr, QStringLiteral("lwhost: the module window failed: ") +
                              QString::fromLocal8Bit(e.what()));
        return 1;
    }
    if (!ModuleWindow) {
        PrintLine(stderr, QStringLiteral("lwhost: the module answered no window"));
        return 1;
    }

    int exitCode = 0;
    try {
        const TAccountBooks books = HostAccountBooks();
        if (!books.isEmpty())
            ModuleWindow->Perform(WM_MODULECOMMAND, MC_SELECTBOOKS,
                                  static_cast<LPARAM>(books.first().Number));
        ModuleWindow->Show();

        QString screenshot = options.ScreenshotFile;
        if (screenshot.isEmpty() && noDisplay) {
            PrintLine(stdout,
                      QStringLiteral("lwhost: no display; the window is rendered offscreen."));
            screenshot = DefaultScreenshotFile();
        }
        if (!screenshot.isEmpty()) {
            if (SaveScreenshot(ModuleWindow, screenshot, error)) {
                if (options.ScreenshotFile.isEmpty())
                    PrintLine(stdout,
                              QStringLiteral("lwhost: screenshot written to ") + screenshot);
            } else {
                PrintLine(stderr, QStringLiteral("lwhost: ") + error);
                exitCode = 1;
            }
        } else {
            exitCode = QCoreApplication::exec();
        }
    } catch (...) {
        HandleCurrentException();
        exitCode = 1;
    }

    // Freeing the window runs its OnDestroy, which stores its settings.
    if (ModuleWindow)
        ModuleWindow->Free();
    ClearHostServices();
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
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
    // of failing.
    const bool noDisplay = !HasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (noDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The module scales its own sizes by the screen's pixels per inch, as the
    // class library's forms do; Qt must not scale them a second time.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QCoreApplication::setApplicationName(QStringLiteral("lwhost"));
    TQtApplication app(argc, argv);
    return Run(options, noDisplay);
}
