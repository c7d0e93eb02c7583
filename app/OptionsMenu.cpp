/*
 * Builds the Options and Help menu items and keeps each choice in the shared AppSettings as it is
 * made. Most items only change settings_ in memory. The Double-GO Guard, Output Meters and video
 * port items also write to the settings file at once, through writeSetting. Several choices report
 * back to the window through optional callbacks: playCaptionChanged, doubleGoGuardChanged and
 * outputMetersChanged. The play-key items must be built before setPlayKey and
 * setPlayKeyMenuEnabled can change them; until then both methods leave the menus alone.
 */
#include "app/OptionsMenu.h"

#include <algorithm>
#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include "app/AboutBox.h"
#include "app/AppSettings.h"
#include "app/ManualWindow.h"
#include "app/Styles.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/ProgramFiles.h"
#include "core/Prompter.h"

namespace tessaly {
namespace {
// One title shared by the main and the second video port notices.
const QString kCommsTitle = QStringLiteral("Communications Change     ");

// With a group, the action is one of a set where only one item is checked; with nullptr it toggles
// on its own.
QAction* checkable(QMenu* menu, const QString& caption, bool checked, QActionGroup* group) {
    QAction* a = menu->addAction(caption);
    a->setCheckable(true);
    a->setChecked(checked);
    if (group)
        group->addAction(a);
    return a;
}
} // namespace

OptionsMenu::OptionsMenu(AppSettings& settings, QString settingsPath, QWidget* window)
    : QObject(window), settings_(settings), settingsPath_(std::move(settingsPath)),
      window_(window) {
    // The keep-alive tick looks at the settings file and lets pending work run.
    keepAlive_.setInterval(60000);
    // Each minute, while the timer runs, the tick reads the modification time of tessaly.ini in
    // the current directory and runs pending events.
    connect(&keepAlive_, &QTimer::timeout, this, [] {
        (void)QFileInfo(QDir::current(), QStringLiteral("tessaly.ini")).lastModified();
        QCoreApplication::processEvents();
    });
    // This runs before buildSwitches has made keepAliveAction_, so setKeepAlive only starts or
    // stops the timer here.
    setKeepAlive(settings_.keepAlive);
}

OptionsMenu::~OptionsMenu() = default;

void OptionsMenu::buildPlayKeyMenus(QMenu* options) {
    playKeyMenu_ = options->addMenu(QStringLiteral("Set \"Play\" key"));
    auto* keys = new QActionGroup(this);
    // Any stored play key other than 32 checks Enter / Return, so an unknown value still leaves
    // one item checked.
    enterKey_ =
        checkable(playKeyMenu_, QStringLiteral("Enter / Return"), settings_.playKey != 32, keys);
    spaceKey_ = checkable(playKeyMenu_, QStringLiteral("Space Bar"), settings_.playKey == 32, keys);
    // These use triggered, which fires only on a user's choice; setChecked from setPlayKey does
    // not run them again.
    connect(enterKey_, &QAction::triggered, this, [this] { settings_.playKey = 13; });
    connect(spaceKey_, &QAction::triggered, this, [this] { settings_.playKey = 32; });
    playKeyMenu_->addSeparator();
    QAction* pgDn =
        checkable(playKeyMenu_, QStringLiteral("+ Page Down"), settings_.addPgDn, nullptr);
    // Page Down is an extra play key beside the chosen one, so it sits outside the exclusive
    // group.
    connect(pgDn, &QAction::toggled, this, [this](bool on) { settings_.addPgDn = on; });

    QMenu* caption = options->addMenu(QStringLiteral("Set Play button caption"));
    auto* captions = new QActionGroup(this);
    // The index is what playCaption stores: 0 for the cue line number, 1 for the Cue Call.
    const char* names[2] = {"Cue line number", "Cue Call"};
    for (int i = 0; i < 2; ++i) {
        QAction* a =
            checkable(caption, QString::fromLatin1(names[i]), settings_.playCaption == i, captions);
        connect(a, &QAction::triggered, this, [this, i] {
            settings_.playCaption = i;
            if (playCaptionChanged)
                playCaptionChanged();
        });
    }
}

void OptionsMenu::setPlayKeyMenuEnabled(bool enabled) {
    if (playKeyMenu_)
        playKeyMenu_->setEnabled(enabled);
}

void OptionsMenu::setPlayKey(int code) {
    settings_.playKey = code;
    // The menus exist only after buildPlayKeyMenus; before that, only the setting changes.
    if (enterKey_)
        (code == 32 ? spaceKey_ : enterKey_)->setChecked(true);
}

void OptionsMenu::buildSwitches(QMenu* options) {
    // Each entry pairs a caption with the AppSettings bool it flips, so one loop builds every
    // plain switch.
    const std::pair<const char*, bool AppSettings::*> switches[] = {
        {"Action Cue reminder", &AppSettings::reminder},
        {"Auto increment Cue Call", &AppSettings::autoIncrement},
        {"Restore system sounds at Close", &AppSettings::restore},
        {"Stop all when editing", &AppSettings::stopAllWhenEditing}};
    for (const auto& [caption, member] : switches) {
        QAction* a = checkable(options, QString::fromLatin1(caption), settings_.*member, nullptr);
        // These switches change settings_ only; unlike Output Meters, nothing is written to the
        // file here.
        connect(a, &QAction::toggled, this, [this, m = member](bool on) { settings_.*m = on; });
    }
    keepAliveAction_ =
        checkable(options, QStringLiteral("Enable Keep Alive"), settings_.keepAlive, nullptr);
    connect(keepAliveAction_, &QAction::toggled, this, &OptionsMenu::setKeepAlive);
    options->addAction(QStringLiteral("Double-GO Guard..."), this, &OptionsMenu::askDoubleGoGuard);
    QAction* meters =
        checkable(options, QStringLiteral("Output Meters"), settings_.outputMeters, nullptr);
    meters->setObjectName(QStringLiteral("OutputMetersItem"));
    connect(meters, &QAction::toggled, this, [this](bool on) {
        settings_.outputMeters = on;
        // Written at once, so the choice is kept even without a clean shutdown.
        writeSetting(QStringLiteral("OutputMeters"),
                     on ? QStringLiteral("1") : QStringLiteral("0"));
        if (outputMetersChanged)
            outputMetersChanged();
    });
}

void OptionsMenu::askDoubleGoGuard() {
    bool ok = false;
    // The dialog limits input to 0–5000 ms in steps of 50. A cancel leaves ok false, and the guard
    // is not changed.
    const int ms = QInputDialog::getInt(
        window_, QStringLiteral("Double-GO Guard"),
        QStringLiteral("A GO from this window (Play key, Play button, double click, hot key)\n"
                       "that comes within this many milliseconds of the last one is ignored.\n"
                       "0 switches the guard off; 300 to 500 suits most shows."),
        settings_.doubleGoGuardMs, 0, 5000, 50, &ok);
    if (ok)
        setDoubleGoGuard(ms);
}

void OptionsMenu::setDoubleGoGuard(int ms) {
    // Callers other than the dialog are clamped too: 7000 becomes 5000 and -10 becomes 0.
    settings_.doubleGoGuardMs = std::clamp(ms, 0, 5000);
    writeSetting(QStringLiteral("DoubleGoGuard"), QString::number(settings_.doubleGoGuardMs));
    if (doubleGoGuardChanged)
        doubleGoGuardChanged();
}

void OptionsMenu::setKeepAlive(bool on) {
    settings_.keepAlive = on;
    if (on)
        keepAlive_.start();
    else
        keepAlive_.stop();
    // setChecked emits toggled, which calls this method again; by then the action matches on, so
    // the second call stops here.
    if (keepAliveAction_ && keepAliveAction_->isChecked() != on)
        keepAliveAction_->setChecked(on);
}

void OptionsMenu::buildStyleMenu(QMenu* options) {
    QMenu* styles = options->addMenu(QStringLiteral("Set Style"));
    auto* group = new QActionGroup(this);
    QStringList names = styleNames();
    // Case-insensitive order, and the stored style is matched the same way, so "fusion" still
    // checks "Fusion".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& name : names) {
        QAction* a =
            checkable(styles, name, name.compare(settings_.style, Qt::CaseInsensitive) == 0, group);
        connect(a, &QAction::triggered, this, [this, a] { chooseStyle(a->text()); });
    }
}

void OptionsMenu::chooseStyle(const QString& caption) {
    QString name = caption;
    // Qt may add '&' shortcut markers to an action's text, so they are stripped before the name is
    // used.
    name.remove(QLatin1Char('&'));
    const QString applied = applyStyle(name);
    // When the style could not be applied now, the requested name is still stored, so the next
    // start tries it.
    if (applied.compare(name, Qt::CaseInsensitive) != 0) {
        tell(QStringLiteral("Style Change"), QStringLiteral("Change will appear at next restart."),
             MsgKind::Information);
        settings_.style = name; // tried again at the next start
        return;
    }
    settings_.style = applied;
}

void OptionsMenu::buildVideoPortMenus(QMenu* options) {
    QMenu* main = options->addMenu(QStringLiteral("Set Main Video Port"));
    auto* mainGroup = new QActionGroup(this);
    // Any videoPort other than "Windows" (any case) counts as the network link. A netPort outside
    // the four listed ports then checks no item.
    const bool windows = settings_.videoPort.toUpper() == QLatin1String("WINDOWS");
    QAction* win = checkable(main, QStringLiteral("Windows"), windows, mainGroup);
    connect(win, &QAction::triggered, this, [this] { chooseMainVideo(0); });
    for (int port : {5065, 5070, 5075, 5080}) {
        QAction* a = checkable(main, QString::number(port), !windows && settings_.netPort == port,
                               mainGroup);
        connect(a, &QAction::triggered, this, [this, port] { chooseMainVideo(port); });
    }

    QMenu* second = options->addMenu(QStringLiteral("Set Second Video Port"));
    auto* secondGroup = new QActionGroup(this);
    // Anything but "NET" (any case) shows as None.
    const bool net = settings_.secondVideo.toUpper() == QLatin1String("NET");
    QAction* none = checkable(second, QStringLiteral("None"), !net, secondGroup);
    QAction* network = checkable(second, QStringLiteral("Network"), net, secondGroup);
    connect(none, &QAction::triggered, this, [this] { chooseSecondVideo(false); });
    connect(network, &QAction::triggered, this, [this] { chooseSecondVideo(true); });
}

// Each call opens the file, writes one key under [Settings] and saves it. A failed save is only
// logged; the in-memory setting stays changed.
void OptionsMenu::writeSetting(const QString& key, const QString& value) {
    IniFile ini(settingsPath_);
    ini.writeString(QStringLiteral("Settings"), key, value);
    QString error;
    if (!ini.save(&error))
        Log(QStringLiteral("Cannot write the settings: ") + error);
}

// The running program keeps the video link it started with; the choice is
// stored for the next start.
void OptionsMenu::chooseMainVideo(int port) {
    // Port 0 means the Windows link. Any other value stores NET and the port, as two separate
    // writes.
    if (port == 0) {
        writeSetting(QStringLiteral("VideoPort"), QStringLiteral("Windows"));
    } else {
        writeSetting(QStringLiteral("VideoPort"), QStringLiteral("NET"));
        writeSetting(QStringLiteral("NetPort"), QString::number(port));
    }
    tell(kCommsTitle,
         QStringLiteral("Changes to Video communications will be effective at the next restart."),
         MsgKind::Information);
}

void OptionsMenu::chooseSecondVideo(bool network) {
    // Kept so that writeAtShutdown writes it again over the value read at start-up.
    secondVideoChoice_ = network ? QStringLiteral("NET") : QStringLiteral("NONE");
    writeSetting(QStringLiteral("SecondVideo"), secondVideoChoice_);
    tell(kCommsTitle,
         QStringLiteral("Changes to Secondary Video communications will be effective at the next "
                        "restart."),
         MsgKind::Information);
}

void OptionsMenu::writeAtShutdown(IniFile& ini) const {
    // Empty means no second video choice was made this session, so the shutdown write is left as
    // it is.
    if (!secondVideoChoice_.isEmpty())
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("SecondVideo"),
                        secondVideoChoice_);
}

void OptionsMenu::buildTools(QMenu* options) {
    // The machine's own sound settings, named for the tool that opens them;
    // not offered where no such tool is installed.
    const QString tool = soundTool();
    // The item is added only when one of the tools is found, and its caption names the file found.
    if (!tool.isEmpty())
        options->addAction(
            QStringLiteral("Open Sound Settings (%1)").arg(QFileInfo(tool).fileName()), this,
            &OptionsMenu::openSoundTool);
    // The Defaults dialog hooks itself in here once it exists.
    QAction* defaults = options->addAction(QStringLiteral("Set Defaults"));
    // Found by this object name once the Defaults dialog exists; until then it stays disabled.
    defaults->setObjectName(QStringLiteral("SetDefaults"));
    defaults->setEnabled(false);
}

QString OptionsMenu::soundTool() {
    // The first of these names found on the executable search path wins.
    for (const char* name : {"pavucontrol", "pwvucontrol", "pavucontrol-qt"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void OptionsMenu::openSoundTool() {
    const QString tool = soundTool();
    // The search runs again, so a tool removed since the menu was built gives the notice instead
    // of a failed start.
    if (tool.isEmpty() || !QProcess::startDetached(tool, {}))
        tell(QStringLiteral("Sound tool"),
             QStringLiteral("The sound settings tool could not be started."), MsgKind::Information);
}

void OptionsMenu::buildHelp(QMenu* help) {
    help->addAction(QStringLiteral("&Manual"), this, &OptionsMenu::openManual);
    help->addAction(QStringLiteral("About"), this, &OptionsMenu::showAbout);
}

void OptionsMenu::openManual() {
    // The window is made once and reused; later calls only bring it to the front.
    if (!manual_) {
        auto manual = std::make_unique<ManualWindow>();
        if (!manual->load(ManualWindow::guidePath())) {
            tell(QStringLiteral("Manual"),
                 QStringLiteral("The user guide could not be found. It belongs in:\n") +
                     QDir(dataFolder()).filePath(QStringLiteral("guide/guide.md")),
                 MsgKind::Information);
            return;
        }
        // Kept only after a successful load, so a failed load is tried again on the next call.
        manual_ = std::move(manual);
    }
    manual_->show();
    manual_->raise();
    manual_->activateWindow();
}

void OptionsMenu::showAbout() {
    // Modal: the call returns only after the box is closed.
    AboutBox box(window_);
    box.exec();
}

} // namespace tessaly
