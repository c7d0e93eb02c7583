#pragma once
// The small items of the Options and Help menus: the Play key and the Play
// button caption, the stored switches, the window style, the keep-alive
// timer, the video port choices, the sound tool, the manual and About.
#include <functional>
#include <memory>
#include <QObject>
#include <QString>
#include <QTimer>

class QAction;
class QMenu;
class QWidget;

namespace tessaly {

struct AppSettings;
class IniFile;
class ManualWindow;

class OptionsMenu : public QObject {
    Q_OBJECT
public:
    OptionsMenu(AppSettings& settings, QString settingsPath, QWidget* window);
    ~OptionsMenu() override;

    // Called after the Play-key or caption choice changed.
    std::function<void()> playCaptionChanged;
    // Called after "Double-GO Guard..." set a new time.
    std::function<void()> doubleGoGuardChanged;
    // "Output Meters" was switched.
    std::function<void()> outputMetersChanged;

    void buildPlayKeyMenus(QMenu* options);
    void buildSwitches(QMenu* options);
    void buildStyleMenu(QMenu* options);
    void buildVideoPortMenus(QMenu* options);
    void buildTools(QMenu* options);
    void buildHelp(QMenu* help);

    // The Num Pad run mode takes the Play-key menu away and plays on Enter.
    void setPlayKeyMenuEnabled(bool enabled);
    void setPlayKey(int code);

    void setKeepAlive(bool on);
    bool keepAliveRunning() const { return keepAlive_.isActive(); }
    // The second video choice made this session, written again at shutdown
    // (which otherwise writes back the value read at start-up).
    void writeAtShutdown(IniFile& ini) const;
    const QString& secondVideoChoice() const { return secondVideoChoice_; }

    void chooseStyle(const QString& caption);
    void chooseMainVideo(int port); // 0: "Windows"
    void chooseSecondVideo(bool network);
    void openSoundTool();
    // "Double-GO Guard...": asks for the guard's time (0 switches it off).
    void askDoubleGoGuard();
    void setDoubleGoGuard(int ms);
    // Help > Manual: the user guide in a window of the program's own.
    void openManual();
    ManualWindow* manualWindow() const { return manual_.get(); }
    // The sound settings tool of this machine; empty when none is installed.
    static QString soundTool();
    void showAbout();

private:
    void writeSetting(const QString& key, const QString& value);

    AppSettings& settings_;
    QString settingsPath_;
    QWidget* window_;
    QMenu* playKeyMenu_ = nullptr;
    QAction* enterKey_ = nullptr;
    QAction* spaceKey_ = nullptr;
    QTimer keepAlive_;
    QAction* keepAliveAction_ = nullptr;
    QString secondVideoChoice_;
    // A window of its own (not above the main window), closed with it.
    std::unique_ptr<ManualWindow> manual_;
};

} // namespace tessaly
