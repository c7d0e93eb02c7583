#pragma once
// The rehearsal and show tools: undo and redo of show changes (Edit menu),
// the audition output, the pre-show check and the performance report
// (Options menu). Their settings are keys of their own in the settings
// store, written as soon as the operator changes them:
//   AuditionOutput    name of the audition device; empty for none
//   CheckShowOnOpen   1: the check runs whenever a show is opened
//   PerformanceReport 1: every performance is recorded beside its show
// It comes first among the subsystems, so that it closes last: a report is
// measured once the capture devices have written all they played.
#include <memory>
#include <QObject>
#include <QString>

#include "app/Subsystem.h"

class QAction;
class QActionGroup;
class QMenu;

namespace tessaly {

class MainWindow;
class ShowCheckWindow;
class UndoCommands;
namespace playback {
class PerformanceRecorder;
}

struct RehearsalSettings {
    QString auditionOutput;
    bool checkOnOpen = false;
    bool performanceReport = false;
};

class RehearsalSubsystem final : public QObject, public Subsystem {
    Q_OBJECT
public:
    explicit RehearsalSubsystem(Services& services);
    ~RehearsalSubsystem() override;

    void start(StartContext& context) override;
    void windowReady(QMainWindow* window, QBoxLayout* indicators) override;
    void closeQuery(AppSettings& settings) override;
    void close() override;

    // A show was opened: a performance of it may begin, and it is checked
    // when "Check show when opened" asks for it.
    void showOpened(const QString& path);

    // "Audition output": a device name of the list, or empty for none.
    void chooseAudition(const QString& deviceName);
    void setCheckOnOpen(bool on);
    void setPerformanceReport(bool on);
    const RehearsalSettings& settings() const { return settings_; }

    UndoCommands* undo() const { return undo_; }
    ShowCheckWindow* checkWindow() const { return check_; }
    playback::PerformanceRecorder* recorder() const { return recorder_.get(); }

private:
    void buildOptions(QMenu* options);
    void fillAuditionMenu();
    void applyAudition();
    void write(const QString& key, const QString& value);

    Services& services_;
    QString settingsPath_;
    RehearsalSettings settings_;
    MainWindow* window_ = nullptr;
    UndoCommands* undo_ = nullptr;
    ShowCheckWindow* check_ = nullptr;
    std::unique_ptr<playback::PerformanceRecorder> recorder_;
    QMenu* auditionMenu_ = nullptr;
    QActionGroup* auditionGroup_ = nullptr;
};

} // namespace tessaly
