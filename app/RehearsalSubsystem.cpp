/*
 * Owns the rehearsal tools and their three settings. start() reads the settings before any window
 * exists. windowReady() creates the undo commands and the check window, and creates the
 * performance recorder only when the player and the devices exist. It then applies the audition
 * device and inserts the items into the Options menu. showOpened follows each opened show. Each
 * setter updates settings_, writes its key at once and passes the value to the object it controls.
 */
#include "app/RehearsalSubsystem.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/CueListEditing.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/ShowCheckWindow.h"
#include "app/UndoCommands.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "playback/AudioDevices.h"
#include "playback/PerformanceRecorder.h"
#include "playback/Player.h"
#include "remote/sync/OutsideCommand.h"

namespace tessaly {

namespace {
const QString kSection = QStringLiteral("Settings");

// Finds a top-level menu by its exact caption, mnemonic "&" included. It returns null when the
// menu is absent, and callers then skip that menu's items.
QMenu* menuNamed(QMainWindow* window, const QString& text) {
    for (QAction* a : window->menuBar()->actions())
        if (a->menu() && a->text() == text)
            return a->menu();
    return nullptr;
}
} // namespace

RehearsalSubsystem::RehearsalSubsystem(Services& services) : services_(services) {}

RehearsalSubsystem::~RehearsalSubsystem() = default;

void RehearsalSubsystem::start(StartContext& c) {
    settingsPath_ = c.settingsPath;
    // Keys that are missing leave the audition output empty and both options off.
    const IniFile ini(settingsPath_);
    settings_.auditionOutput = ini.readString(kSection, QStringLiteral("AuditionOutput"), {});
    settings_.checkOnOpen = ini.readBool(kSection, QStringLiteral("CheckShowOnOpen"), false);
    settings_.performanceReport =
        ini.readBool(kSection, QStringLiteral("PerformanceReport"), false);
}

void RehearsalSubsystem::write(const QString& key, const QString& value) {
    // Without a settings path from start(), changes stay in memory only.
    if (settingsPath_.isEmpty())
        return;
    IniFile ini(settingsPath_);
    ini.writeString(kSection, key, value);
    QString error;
    // A failed save is only logged; the setting in memory has already changed.
    if (!ini.save(&error))
        Log(QStringLiteral("Cannot write the settings: ") + error);
}

void RehearsalSubsystem::windowReady(QMainWindow* window, QBoxLayout*) {
    window_ = qobject_cast<MainWindow*>(window);
    // With any other window type there are no undo commands, no check window and no recorder.
    if (!window_)
        return;
    undo_ = new UndoCommands(*window_);
    if (QMenu* edit = menuNamed(window_, QStringLiteral("&Edit")))
        undo_->addTo(edit);
    check_ = new ShowCheckWindow(*window_);
    if (services_.player && services_.audio) {
        recorder_ = std::make_unique<playback::PerformanceRecorder>(
            *services_.player, *services_.audio, window_->currentShow().table());
        // The recorder is given a test for whether an outside command is active.
        recorder_->setFromOutside([] { return remote::OutsideCommand::active(); });
        recorder_->setEnabled(settings_.performanceReport);
    }
    // The audition device is applied here, once start() has read the name, so it takes effect even
    // if no Options menu exists.
    applyAudition();
    if (QMenu* options = menuNamed(window_, QStringLiteral("&Options")))
        buildOptions(options);
    connect(window_, &MainWindow::showOpened, this, &RehearsalSubsystem::showOpened);
}

void RehearsalSubsystem::buildOptions(QMenu* options) {
    // Before "Set Defaults": the items the subsystems add at the bottom keep
    // their places.
    QAction* before = nullptr;
    // If several actions are named SetDefaults, the last one wins. If there is none, before stays
    // null and every insert appends at the end of the menu.
    for (QAction* a : options->actions())
        if (a->objectName() == QLatin1String("SetDefaults"))
            before = a;
    auto add = [options, before](QAction* a) { options->insertAction(before, a); };
    auditionMenu_ = new QMenu(QStringLiteral("Audition output"), options);
    auditionMenu_->setObjectName(QStringLiteral("AuditionOutput"));
    auditionMenu_->setToolTip(QStringLiteral("Where the cue edit dialog's Test, its plot and its "
                                             "preview are heard"));
    options->insertMenu(before, auditionMenu_);
    // The group makes the audition items mutually exclusive. It is created once and refilled by
    // fillAuditionMenu.
    auditionGroup_ = new QActionGroup(this);
    fillAuditionMenu();
    auto* check = new QAction(QStringLiteral("Check show"), options);
    check->setObjectName(QStringLiteral("CheckShow"));
    connect(check, &QAction::triggered, this, [this] {
        if (check_)
            check_->runCheck();
    });
    add(check);
    auto* onOpen = new QAction(QStringLiteral("Check show when opened"), options);
    onOpen->setCheckable(true);
    onOpen->setChecked(settings_.checkOnOpen);
    connect(onOpen, &QAction::toggled, this, &RehearsalSubsystem::setCheckOnOpen);
    add(onOpen);
    auto* report = new QAction(QStringLiteral("Record performance report"), options);
    report->setObjectName(QStringLiteral("RecordPerformanceReport"));
    report->setCheckable(true);
    report->setChecked(settings_.performanceReport);
    connect(report, &QAction::toggled, this, &RehearsalSubsystem::setPerformanceReport);
    add(report);
    options->insertSeparator(before);
}

void RehearsalSubsystem::fillAuditionMenu() {
    if (!auditionMenu_)
        return;
    // The old items leave both the menu and the group, so a refill never duplicates them.
    auditionMenu_->clear();
    for (QAction* a : auditionGroup_->actions())
        auditionGroup_->removeAction(a);
    auto add = [this](const QString& caption, const QString& device, bool enabled) {
        QAction* a = auditionMenu_->addAction(caption);
        a->setCheckable(true);
        a->setEnabled(enabled);
        // The item whose device equals the saved name is checked. When nothing is saved, the empty
        // device of "None" matches.
        a->setChecked(device == settings_.auditionOutput);
        auditionGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, device] { chooseAudition(device); });
    };
    add(QStringLiteral("None (the show's outputs)"), QString(), true);
    // Without audio devices, only "None" is listed, plus a saved device shown disabled as not
    // there.
    const QStringList names = services_.audio ? services_.audio->deviceNames() : QStringList();
    for (const QString& name : names)
        add(name, name, true);
    // A device chosen before that is not there now stays chosen: nothing of
    // a test may go to the show's outputs in its place.
    if (!settings_.auditionOutput.isEmpty() && !names.contains(settings_.auditionOutput))
        add(settings_.auditionOutput + QStringLiteral(" (not there)"), settings_.auditionOutput,
            false);
}

void RehearsalSubsystem::applyAudition() {
    playback::AudioDevices* audio = services_.audio.get();
    if (!audio)
        return;
    if (settings_.auditionOutput.isEmpty()) {
        // An empty choice maps to device 0.
        audio->setAuditionDevice(0);
        return;
    }
    // Devices are numbered one above their list position. A name found at position 2 gives device
    // 3; with four devices, a missing name gives 5.
    const int index = audio->deviceNames().indexOf(settings_.auditionOutput);
    // Absent: a device number beyond the list, which refuses every test.
    audio->setAuditionDevice(index >= 0 ? index + 1 : audio->deviceCount() + 1);
}

void RehearsalSubsystem::chooseAudition(const QString& deviceName) {
    // The order is store, write, apply, then refill, so a "(not there)" item appears or disappears
    // to match the new choice.
    settings_.auditionOutput = deviceName;
    write(QStringLiteral("AuditionOutput"), deviceName);
    applyAudition();
    fillAuditionMenu();
}

void RehearsalSubsystem::setCheckOnOpen(bool on) {
    settings_.checkOnOpen = on;
    // The booleans are written as the text "1" or "0".
    write(QStringLiteral("CheckShowOnOpen"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void RehearsalSubsystem::setPerformanceReport(bool on) {
    settings_.performanceReport = on;
    write(QStringLiteral("PerformanceReport"), on ? QStringLiteral("1") : QStringLiteral("0"));
    // Without a recorder, only the setting is kept.
    if (recorder_)
        recorder_->setEnabled(on);
}

void RehearsalSubsystem::showOpened(const QString& path) {
    if (recorder_)
        recorder_->setShow(path);
    // After undo is refreshed, the check runs from a zero-delay timer, once control returns to the
    // event loop, and only for a non-empty path. check_ serves as the timer's context, so the call
    // is dropped if the window is deleted first.
    if (undo_)
        undo_->refresh();
    // Once the first cue is armed and the players had their chance to connect.
    if (settings_.checkOnOpen && check_ && !path.isEmpty())
        QTimer::singleShot(0, check_, [check = check_] { check->runCheck(); });
}

void RehearsalSubsystem::closeQuery(AppSettings&) {
    // An open check window is closed as the main window asks to close.
    if (check_)
        check_->close();
}

void RehearsalSubsystem::close() {
    // The devices are closed: the captures hold everything that was played.
    if (recorder_)
        recorder_->shutdown();
}

} // namespace tessaly
