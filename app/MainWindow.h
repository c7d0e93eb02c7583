#pragma once
// The operator's main window. It owns the running show (the Show object, the
// subsystems, the dialogs) and keeps the handler names of the program's
// design, but each handler is a few lines that call into those objects.
#include <memory>
#include <QMainWindow>
#include <QTimer>
#include <vector>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/CueListView.h"
#include "app/ListSelection.h"
#include "app/Services.h"
#include "app/Subsystem.h"
#include "show/CueTypes.h"
#include "show/Show.h"

class QGroupBox;
class QLabel;
class QTableView;
class QAction;
class QMenu;
class QKeyEvent;
class QSlider;

namespace tessaly {

class CueListDisplay;
class CueListEditing;
class CueListModel;
class CueChecks;
class FileCommands;
class FileToolsMenu;
class DefaultsLink;
class MainPlayerView;
class OperatorKeys;
class OutputMeters;
class OptionsMenu;
class PlayRequests;
class PositionLink;
class RemoteNotice;
class RemoteSubsystem;
class ShowLock;
class VideoSubsystem;
class RecentFilesMenu;
class RunModes;
class ShowStatus;
class ShowTimer;
class TransportBar;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppSettings& settings, const CommandLine& commandLine, QString settingsPath);
    ~MainWindow() override;

    show::Show& currentShow() { return show_; }
    Services& services() { return services_; }
    const AppSettings& settings() const { return settings_; }
    QTableView* cueList() const { return cueList_; }
    const show::TypeList& typeList() const { return typeList_; }
    // A MIDI output port was chosen: "Midi Output" joins the cue types.
    void appendMidiOutputType();

    // Reads the current cue file into the table and the grid.
    void ReadCues();
    // Makes the current cue file the open one (Open, recent files, auto-open).
    void openCurrentCueFile();
    // Opens another cue file as the operator asked (a backup of the current
    // one is forced first).
    void openCueFile(const QString& path);
    void updateCaption();
    // Counts a backup request; every fifth (or a forced one) makes a copy.
    void requestBackup(bool force);
    int selectedRow() const;
    void selectRow(int row);
    // True while a cue plays, is paused or waits (the show is running).
    bool cuesRunning() const;
    // True while an operator's key or a GO is being carried out (their work
    // lets other events in as it goes).
    bool inCommand() const;
    // Selects `row` and arms its cue afresh from the table, quietly (no
    // automatic start, no advance): the show was re-read under it (the cue
    // edit dialog closed, cues moved). A cue that is playing is left alone.
    void armAfresh(int row);

    TransportBar* transport() const { return transport_; }
    // The "Position" window over the time display.
    PositionLink* positionLink() const { return positionLink_.get(); }
    // The master volume slider's level.
    int masterLevel() const;

    // Operator controls, run modes, file commands and option menus.
    OperatorKeys* operatorKeys() const { return operatorKeys_; }
    // GO from the Play keys, the Play button and a double click.
    PlayRequests* playRequests() const { return playRequests_; }
    RunModes* runModes() const { return runModes_; }
    ShowTimer* showTimer() const { return showTimer_; }
    // The "Next" and "Playing" panels.
    ShowStatus* showStatus() const { return showStatus_; }
    CueChecks* cueChecks() const { return cueChecks_.get(); }
    RecentFilesMenu* recentFiles() const { return recentFiles_; }
    FileCommands* fileCommands() const { return fileCommands_; }
    // The file tools of the File menu (imports, exports, relocation, ...).
    FileToolsMenu* fileTools() const { return fileTools_; }
    // The remote endpoints (null when they were not brought up).
    RemoteSubsystem* remote() const { return remote_; }
    // The self-clearing notice beside the master volume: what arrives from
    // outside the console (remotes, players, the log) is told there.
    RemoteNotice* notice() const { return notice_; }
    // The subsystem of that kind, or null.
    template <typename T> T* subsystem() const {
        for (const auto& sub : subsystems_)
            if (auto* t = dynamic_cast<T*>(sub.get()))
                return t;
        return nullptr;
    }
    // The Defaults dialog and its link ("Set Defaults").
    DefaultsLink* defaults() const { return defaults_; }
    OptionsMenu* optionsMenu() const { return optionsMenu_; }

    CueListEditing* cueListEditing() const { return cueListEditing_.get(); }

    // Cue list commands: the "Cue List " group buttons, the right button on
    // the list and files dropped on it.
    void AddClick();
    void InsertClick();
    void EditClick();
    void DeleteClick();
    void CopyClick();
    void PasteClick();

    // Selection state of the cue list: the highlighted row, its saved
    // background colour and the Shift range.
    using ListSelection = tessaly::ListSelection;
    ListSelection& listSelection() { return listSelection_; }
    // The cue list grid (its run-mode setter, SetColor, ColorLines, Scroll)
    // and the display's scheme, font and clock colour commands.
    CueListView* cueListView() const { return cueList_; }
    CueListDisplay* cueListDisplay() const { return cueListDisplay_; }

signals:
    // Emitted once the first activation has run (auto-open included).
    void firstActivationDone();
    // A show was opened (Open, recent files, a new show, the first
    // activation's auto-open), its first cue selected.
    void showOpened(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create();
    void buildMenus();
    void deferredStart();
    void activation();
    void closeQuery();
    void shutdownClose();
    void addRecentFile(const QString& path);
    void writeLastCueFile();
    show::ReadHooks readHooks();
    void tickClock();
    void restoreSelectionAfterRead();

    void OpenCueFileClick();
    void BackupSaveAsClick();
    void MVolChange(int value);
    void createPlayer();
    void CuelistRowChanged(int row);
    void CuelistDblClick();
    bool handlePlayKeys(QKeyEvent* key);
    void setVolumeCurve(int curve);

    AppSettings& settings_;
    const CommandLine& commandLine_;
    QString settingsPath_;
    show::Show show_;
    show::TypeList typeList_;
    QStringList advanceList_;
    Services services_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;

    CueListModel* model_ = nullptr;
    CueListView* cueList_ = nullptr;
    CueListDisplay* cueListDisplay_ = nullptr;
    QGroupBox* cueGroup_ = nullptr;
    QLabel* clockLabel_ = nullptr;
    QTimer clockTimer_;
    QString clockFormat_;
    QAction* autoOpenAction_ = nullptr;
    QSlider* mVol_ = nullptr;
    QLabel* mVolLabel_ = nullptr;
    QAction* curveActions_[3] = {};
    TransportBar* transport_ = nullptr;
    std::unique_ptr<MainPlayerView> playerView_;
    bool selectingFromPlayer_ = false;
    bool deferredPosted_ = false;
    bool firstActivationRun_ = false;
    bool closed_ = false;
    // The show last read: a re-read of the same show (an edit, a run mode,
    // a font) leaves running cues and the selection as they are.
    QString readPath_;
    bool rereading_ = false;
    std::vector<show::RowRuntime> runtimeBeforeRead_;
    ListSelection listSelection_;
    // Goes before the show: its dialog refers to it.
    std::unique_ptr<CueListEditing> cueListEditing_;
    std::unique_ptr<PositionLink> positionLink_; // the "Position" window over the time display
    OperatorKeys* operatorKeys_ = nullptr;
    PlayRequests* playRequests_ = nullptr;
    int keyDepth_ = 0; // operator keys being carried out
    RunModes* runModes_ = nullptr;
    ShowTimer* showTimer_ = nullptr;
    ShowStatus* showStatus_ = nullptr;
    OutputMeters* meters_ = nullptr; // beside the master volume
    std::unique_ptr<CueChecks> cueChecks_;
    RecentFilesMenu* recentFiles_ = nullptr;
    FileCommands* fileCommands_ = nullptr;
    FileToolsMenu* fileTools_ = nullptr;
    DefaultsLink* defaults_ = nullptr;
    OptionsMenu* optionsMenu_ = nullptr;
    RemoteSubsystem* remote_ = nullptr; // the remote endpoints, among subsystems_
    ShowLock* showLock_ = nullptr;      // "Show lock" and "Connections"
    RemoteNotice* notice_ = nullptr;
    VideoSubsystem* video_ = nullptr; // the video players, among subsystems_
    void createOperatorControls();
    void buildOperatorMenus(QAction* newFile, QMenu* recent, QAction* quickCheck,
                            QAction* slowCheck);
    void buildOptionMenus(QMenu* options);
};

} // namespace tessaly
