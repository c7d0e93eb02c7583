/*
 * Maps a run mode number (0 to 5) to its layout flags and menu caption, and keeps the caller's run
 * mode integer in step with a radio menu. A menu pick goes through change(), which may show the
 * restart hint, stores the mode, applies the layout through the window's hooks and asks for the
 * cue file to be read again; a hook the window left empty is skipped.
 */
#include "app/RunModes.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "core/Log.h"
#include "core/Prompter.h"

namespace tessaly {

// Starts from the defaults in RunModeLayout and changes only what the mode needs; Build, Laptop
// and out-of-range numbers keep the defaults.
RunModeLayout runModeLayout(int mode) {
    RunModeLayout l;
    switch (mode) {
    case RunTheatre:
    case RunLaptopTheater:
        l.numberColumn = false;
        l.cueListGroup = false;
        l.theatre = true;
        break;
    case RunNumPad:
        l.playKeyMenu = false;
        l.enterPlays = true;
        l.numLock = true;
        break;
    case RunBuildStatic:
        l.noAutoPlay = true;
        break;
    default:
        break;
    }
    return l;
}

// Numbers outside 0 to 5 give an empty caption.
QString runModeCaption(int mode) {
    switch (mode) {
    case RunBuild:
        return QStringLiteral("Build");
    case RunTheatre:
        return QStringLiteral("Theatre");
    case RunNumPad:
        return QStringLiteral("Num Pad");
    case RunBuildStatic:
        return QStringLiteral("Build/Static");
    case RunLaptop:
        return QStringLiteral("Laptop");
    case RunLaptopTheater:
        return QStringLiteral("Laptop/Theater");
    default:
        return {};
    }
}

// Example: Laptop (4) to Num Pad (2) gives true; Laptop to Laptop/Theater (5), or Build to
// anything, gives false.
bool runModeNeedsRestartHint(int from, int to) {
    return (from == RunLaptop || from == RunLaptopTheater) && to >= 0 && to <= 3;
}

RunModes::RunModes(int& runMode, Hooks hooks, QObject* parent)
    : QObject(parent), runMode_(runMode), hooks_(std::move(hooks)) {
    // Writes through the reference, so the caller's stored value is corrected too; actions_ is
    // indexed by it later.
    if (runMode_ < 0 || runMode_ > 5)
        runMode_ = RunBuild;
}

void RunModes::buildMenu(QMenu* menu) {
    auto* group = new QActionGroup(this);
    // Each item has a key of its own, so that the mode can be changed from
    // the keyboard in a dark booth (Alt+O, R, then the key).
    const std::pair<int, int> keys[] = {{RunBuild, 0},  {RunBuildStatic, 6}, {RunTheatre, 0},
                                        {RunNumPad, 0}, {RunLaptop, 0},      {RunLaptopTheater, 8}};
    for (const auto& [mode, key] : keys) {
        // The key is the caption index that gets the '&': 0 marks the first letter, 6 the S of
        // "Build/Static", 8 the h of "Laptop/Theater".
        QAction* a = menu->addAction(runModeCaption(mode).insert(key, QLatin1Char('&')));
        a->setCheckable(true);
        a->setChecked(mode == runMode_);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, mode] { change(mode); });
        actions_[mode] = a;
    }
}

void RunModes::change(int mode) {
    // actions_ and the captions cover only 0 to 5.
    if (mode < 0 || mode > 5)
        return;
    // Checked against the old mode, before it is overwritten.
    if (runModeNeedsRestartHint(runMode_, mode))
        tell(QStringLiteral("Major format change"),
             QStringLiteral("For best appearance, please restart."), MsgKind::Information);
    runMode_ = mode;
    applyLayout();
    if (hooks_.rereadCueFile)
        hooks_.rereadCueFile();
}

void RunModes::applyLayout() {
    const RunModeLayout l = runModeLayout(runMode_);
    // Checking here as well keeps the menu right when a mode is applied at start-up.
    if (actions_[runMode_])
        actions_[runMode_]->setChecked(true);
    if (hooks_.setListRunMode)
        hooks_.setListRunMode(runMode_);
    if (hooks_.setCueListGroupVisible)
        hooks_.setCueListGroupVisible(l.cueListGroup);
    if (hooks_.setPlayKeyMenuEnabled)
        hooks_.setPlayKeyMenuEnabled(l.playKeyMenu);
    // 13 is Enter; other modes leave the Play key as the option set it.
    if (l.enterPlays && hooks_.setPlayKey)
        hooks_.setPlayKey(13);
    // There is no portable way to set the keyboard's Num Lock state here; the
    // operator switches it on.
    if (l.numLock && logLevel() > 0)
        Log(QStringLiteral("Num Pad mode: Num Lock left as it is"));
    if (hooks_.applyToPlayer)
        hooks_.applyToPlayer(l);
}

} // namespace tessaly
