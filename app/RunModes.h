#pragma once
// The six run modes: what each shows and how the Play key behaves, the menu
// that chooses one, and applying a mode to the window.
#include <functional>
#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace tessaly {

enum RunMode {
    RunBuild = 0,
    RunTheatre = 1,
    RunNumPad = 2,
    RunBuildStatic = 3,
    RunLaptop = 4,
    RunLaptopTheater = 5,
};

struct RunModeLayout {
    bool numberColumn = true; // cue number column shown (else width 0)
    bool cueListGroup = true; // the "Cue List " group with its editing buttons
    bool playKeyMenu = true;  // the "Set \"Play\" key" menu is enabled
    bool enterPlays = false;  // the Play key is Enter whatever the option says
    bool numLock = false;     // Num Lock is switched on
    bool theatre = false;     // the right button on the list and level sliders rests
    bool noAutoPlay = false;  // arming skips automatic starts (Build/Static)
};

RunModeLayout runModeLayout(int mode);
QString runModeCaption(int mode);
// Leaving Laptop or Laptop/Theater for one of the modes 0-3 asks for a restart.
bool runModeNeedsRestartHint(int from, int to);

// Applies a run mode to the window through hooks the window fills.
class RunModes : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The list's own layout for the mode: the cue number column (the
        // width of "8888", or hidden) and the Description width.
        std::function<void(int)> setListRunMode;
        std::function<void(bool)> setCueListGroupVisible;
        std::function<void(bool)> setPlayKeyMenuEnabled;
        std::function<void(int)> setPlayKey; // 13 or 32
        std::function<void(const RunModeLayout&)> applyToPlayer;
        std::function<void()> rereadCueFile;
    };

    RunModes(int& runMode, Hooks hooks, QObject* parent = nullptr);

    // Adds the run mode items (radio) to `menu`.
    void buildMenu(QMenu* menu);
    // Changing the mode from the menu: the restart hint, the layout, and a
    // fresh read of the cue file so that the list is redrawn for the mode.
    void change(int mode);
    // Sets the layout of the current mode (start-up, and after a change).
    void applyLayout();
    int mode() const { return runMode_; }

private:
    int& runMode_;
    Hooks hooks_;
    QAction* actions_[6] = {};
};

} // namespace tessaly
