#pragma once
// Records a performance as it happens ("Record performance report"): the
// player tells it of each GO, sound start, stop, fade and pause; it notes
// the time, the cue and the trigger, reads from the engine when each sound
// was first heard on its device, and keeps the report's files beside the
// show up to date (every few seconds, so a crash loses little). When the
// performance ends (another show, recording switched off, the program
// closing) the GOs are measured against the capture devices' recordings.
#include <functional>
#include <map>
#include <memory>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

#include "playback/PerformanceReport.h"
#include "playback/ShowEvents.h"

namespace tessaly::show {
class CueTable;
}

namespace tessaly::playback {

class AudioDevices;
class Player;

// Set while a command from the play-button sync partner is carried out.
class FromSyncPartner {
public:
    FromSyncPartner() { ++depth(); }
    ~FromSyncPartner() { --depth(); }
    FromSyncPartner(const FromSyncPartner&) = delete;
    FromSyncPartner& operator=(const FromSyncPartner&) = delete;
    static bool active() { return depth() > 0; }

private:
    static int& depth() {
        static int d = 0;
        return d;
    }
};

class PerformanceRecorder : public QObject {
    Q_OBJECT
public:
    PerformanceRecorder(Player& player, AudioDevices& audio, const show::CueTable& table,
                        QObject* parent = nullptr);
    ~PerformanceRecorder() override;

    // On: the next GO begins a performance. Off: the running one ends.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // The show being played (reports are written beside it); another show
    // ends the running performance.
    void setShow(const QString& path);
    // Ends the running performance: its files are written, and measured once
    // the capture devices have written what they played.
    void finish();
    // The program is closing and its devices are closed: every report still
    // waiting is measured and written now.
    void shutdown();
    // True while a command that came from outside the console (a remote,
    // MIDI) is carried out: its stops and fades are not the operator's.
    void setFromOutside(std::function<bool()> f) { fromOutside_ = std::move(f); }

    // The report being recorded (null between performances).
    const PerformanceReport* current() const { return current_.get(); }
    // The trigger kind of a GO's trigger tag; empty for tests of a cue
    // (edit test, slow check), which are no part of a performance.
    static QString triggerKind(const QString& tag);

signals:
    // A report's files were written (path of the HTML page).
    void written(const QString& htmlPath);

private:
    void onEvent(const ShowEvent& e);
    void resolveHeard();
    void flush();
    std::map<int, QString> captures() const;
    void measureAndWrite(PerformanceReport& r);
    QString actionOf(int row) const;
    // The frame the device is playing now (its clock, extrapolated).
    double playingFrame(int device) const;

    struct Pending {
        std::size_t entry = 0;
        audio::Handle mixer = 0;
        qint64 since = 0;
    };

    Player& player_;
    AudioDevices& audio_;
    const show::CueTable& table_;
    bool enabled_ = false;
    QString show_;
    std::unique_ptr<PerformanceReport> current_;
    std::vector<std::unique_ptr<PerformanceReport>> ending_; // waiting to be measured
    // The frame each device was playing at each GO entry.
    std::vector<std::vector<double>> goFrames_;
    std::vector<Pending> pending_;
    std::function<bool()> fromOutside_;
    QTimer heardTimer_;
    QTimer flushTimer_;
    bool dirty_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tessaly::playback
