// tessaly: the operator's program. Start-up runs in a fixed order: the
// single-instance guard, the splash, the main window (whose creation reads
// the settings and brings up the subsystems), then the event loop.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "app/Application.h"
#include "app/AppSettings.h"
#include "app/CloseEndsWaits.h"
#include "app/CommandLine.h"
#include "app/ExitQuestion.h"
#include "app/InstanceGuard.h"
#include "app/MainWindow.h"
#include "app/PlayRequests.h"
#include "app/ProgramIcon.h"
#include "app/RemoteNotice.h"
#include "app/Screenshot.h"
#include "app/SignalBridge.h"
#include "app/Splash.h"
#include "app/Styles.h"
#include "app/WidgetPrompter.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/RuntimeDir.h"
#include "core/Version.h"
#include "core/Wait.h"

using namespace tessaly;

namespace {
QtMessageHandler g_defaultHandler = nullptr;
// Keeps Qt's platform chatter that means nothing here off standard error.
void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    g_defaultHandler(type, context, text);
}
} // namespace

int main(int argc, char** argv) {
    // SIGTERM and SIGINT never end the program abruptly, even during start-up.
    SignalBridge::catchSignals();
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString screenshotFile = takeScreenshotOption(args);
    const CommandLine cl = parseCommandLine(args);
    if (cl.version) {
        std::printf("tessaly %s\n", kVersion);
        return 0;
    }
    if (cl.help) {
        std::printf("%s\nThe user guide: Help > Manual; the manual page: man tessaly.\n",
                    qPrintable(commandLineUsage()));
        return 0;
    }
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "tessaly: %s\n%s\n", qPrintable(cl.error),
                     qPrintable(commandLineUsage()));
        return 2;
    }
    ensureRuntimeDir();
    // Without a display the program runs on Qt's offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    g_defaultHandler = qInstallMessageHandler(qtMessage);
    Application app(argc, argv);
    // The number format is fixed: "." decimal whatever the system's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    QApplication::setApplicationName(QStringLiteral("tessaly"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaly Premium"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QApplication::setWindowIcon(programIcon());
    // The desktop entry's name, so the windows are matched to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("tessaly"));

    // 1. One instance per settings file (the default file is the machine's one).
    const QString settingsPath = cl.settingsFile.isEmpty()
                                     ? defaultSettingsPath()
                                     : QFileInfo(cl.settingsFile).absoluteFilePath();
    InstanceGuard guard(cl.settingsFile.isEmpty() ? QString()
                                                  : settingsPath + QStringLiteral(".lock"));
    if (!guard.acquired())
        return 0;

    // SIGTERM and SIGINT from here on: the window's shutdown runs first, then
    // the event loop ends, wherever a nested wait happened to be running when
    // the signal came. A signal while the window is still being made is kept
    // until it exists.
    MainWindow* mainWindow = nullptr;
    bool signalled = false;
    SignalBridge signalBridge([&mainWindow, &signalled] {
        signalled = true;
        // The system ends the program: nothing asks (Exit's question while
        // cues play is for the operator), every wait returns.
        setApplicationTerminating(true);
        if (!mainWindow)
            return;
        mainWindow->close();
        QCoreApplication::exit(0);
        // When the signal comes before the event loop runs, end it as it starts.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    });

    BatchPrompter batch;
    WidgetPrompter widgets;
    installPrompter(cl.batch ? static_cast<Prompter*>(&batch) : &widgets);

    // 2. Splash.
    Splash splash;
    if (!cl.batch) {
        splash.show();
        app.processEvents();
    }

    // 2. The default style first; the settings' own style follows once read.
    applyStyle(QStringLiteral("Charcoal Dark Slate"));
    AppSettings settings;
    settings.load(IniFile(settingsPath));
    settings.style = applyStyle(settings.style);

    // A log that cannot be written is told once, in the window's notice (never
    // a box in front of the Play key) and on standard error; the show goes on
    // without its log. The window may not exist yet when it is first told.
    setLogFailureHandler([&mainWindow](const QString& text) {
        std::fprintf(stderr, "Log file problem: %s\n", qPrintable(text));
        QTimer::singleShot(0, qApp, [&mainWindow, text] {
            if (RemoteNotice* notice = mainWindow ? mainWindow->notice() : nullptr)
                notice->showNotice(QStringLiteral("Log file problem"), text);
        });
    });
    // 3. The main window (its creation brings up the subsystems in order).
    MainWindow window(settings, cl, settingsPath);
    widgets.setParent(&window);
    app.setErrorHook([&window](const QString& text) {
        if (logLevel() > 0)
            Log(QStringLiteral("Error: ") + text);
        window.requestBackup(false);
    });
    mainWindow = &window;
    if (signalled) { // SIGTERM during start-up: the shutdown runs at once
        window.close();
        return 0;
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { setApplicationTerminating(true); });
    new CloseEndsWaits(&window);
    // After the close watchers above: a close taken back reaches none of them.
    new ExitQuestion(
        &window, [&window] { return window.cuesRunning(); },
        [&window] { return window.inCommand(); });

    // 4. Splash away, window up, event loop.
    if (!screenshotFile.isEmpty())
        arrangeScreenshot(window, screenshotFile);
    window.show();
    splash.close();
    return app.exec();
}
