/*
 * Builds a performance report from the player's show events: each GO, stop, fade or pause becomes
 * an entry with its time, cue, action and trigger kind. Each GO also notes the frame every audio
 * device was playing. A later sound start for that GO's cue is queued in pending_, and
 * resolveHeard polls the engine until it reports the device and frame where that sound began.
 * Entries and goFrames_ grow together, one item per event, so an entry's index also finds its
 * frames. finish moves the report to ending_, where it is measured against capture recordings
 * after a settling delay, or at once on shutdown.
 */
#include "playback/PerformanceRecorder.h"

#include <algorithm>
#include <chrono>
#include <QElapsedTimer>

#include "core/Helpers.h"
#include "core/Log.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly::playback {

using show::Col;

namespace {
constexpr int kHeardPollMs = 20;
constexpr int kFlushMs = 2000;
// A capture writes what it played at least once a second.
constexpr int kCaptureSettleMs = 1500;
// A sound whose start is not seen within 5 s is dropped from pending_, and its entry keeps no
// heard time.
constexpr qint64 kHeardGiveUpMs = 5000;
const QString kCapturePrefix = QStringLiteral("Capture: ");

// Milliseconds on a clock started at first use; only differences between readings are used.
qint64 nowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// SoundStarted gives an empty name; it never becomes an entry, because onEvent handles it apart.
QString eventName(ShowEvent::Kind k) {
    switch (k) {
    case ShowEvent::Kind::Go:
        return QStringLiteral("GO");
    case ShowEvent::Kind::Stop:
        return QStringLiteral("Stop");
    case ShowEvent::Kind::StopAll:
        return QStringLiteral("Stop All");
    case ShowEvent::Kind::Fade:
        return QStringLiteral("Fade");
    case ShowEvent::Kind::FadeAll:
        return QStringLiteral("Fade All");
    case ShowEvent::Kind::Pause:
        return QStringLiteral("Pause");
    case ShowEvent::Kind::Resume:
        return QStringLiteral("Resume");
    case ShowEvent::Kind::SoundStarted:
        break;
    }
    return {};
}
} // namespace

PerformanceRecorder::PerformanceRecorder(Player& player, AudioDevices& audio,
                                         const show::CueTable& table, QObject* parent)
    : QObject(parent), player_(player), audio_(audio), table_(table) {
    // The player may outlive this recorder (or go first at shutdown): the
    // observer checks that the recorder is still there.
    std::weak_ptr<bool> alive = alive_;
    player_.setEventObserver([this, alive](const ShowEvent& e) {
        if (alive.lock())
            onEvent(e);
    });
    // The heard poll runs only while sounds are pending. The flush timer is single-shot, so the
    // files are written 2 s after the first unsaved change.
    heardTimer_.setInterval(kHeardPollMs);
    connect(&heardTimer_, &QTimer::timeout, this, &PerformanceRecorder::resolveHeard);
    flushTimer_.setInterval(kFlushMs);
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &PerformanceRecorder::flush);
}

PerformanceRecorder::~PerformanceRecorder() = default;

// Repeating the current state does nothing; switching off ends the running report.
void PerformanceRecorder::setEnabled(bool on) {
    if (enabled_ == on)
        return;
    enabled_ = on;
    if (!on)
        finish();
}

void PerformanceRecorder::setShow(const QString& path) {
    // The same path keeps the performance; another path first finishes it, so its files go beside
    // the old show.
    if (path == show_)
        return;
    finish();
    show_ = path;
}

QString PerformanceRecorder::triggerKind(const QString& tag) {
    // Matching is done on the trimmed, lower-case tag, so "Enter Key" gives "key". A tag that
    // matches nothing is returned as given.
    const QString t = tag.trimmed().toLower();
    if (t == QLatin1String("edit test") || t == QLatin1String("slow check"))
        return {};
    if (t.endsWith(QLatin1String(" key")) || t == QLatin1String("space bar"))
        return QStringLiteral("key");
    if (t == QLatin1String("button") || t == QLatin1String("dbl click"))
        return QStringLiteral("mouse");
    if (t == QLatin1String("remote"))
        return FromSyncPartner::active() ? QStringLiteral("sync") : QStringLiteral("remote");
    if (t == QLatin1String("midi"))
        return QStringLiteral("MIDI");
    if (t.endsWith(QLatin1String(" auto")))
        return QStringLiteral("auto-advance");
    if (t == QLatin1String("timeline"))
        return QStringLiteral("auto-advance (time line)");
    if (t == QLatin1String("wallwait"))
        return QStringLiteral("auto-advance (time of day)");
    if (t == QLatin1String("loop"))
        return QStringLiteral("auto-advance (go to cue)");
    return tag;
}

QString PerformanceRecorder::actionOf(int row) const {
    if (!table_.isRow(row))
        return {};
    const QString type = table_.cell(Col::CueType, row).trimmed();
    const QString file = table_.cell(Col::FileName, row).trimmed();
    static const QStringList kTypes = {{},
                                       {},
                                       QStringLiteral("Sound"),
                                       QStringLiteral("DMX"),
                                       QStringLiteral("Video"),
                                       QStringLiteral("Secondary video"),
                                       QStringLiteral("MIDI"),
                                       QStringLiteral("Lighting"),
                                       QStringLiteral("Network video"),
                                       QStringLiteral("OSC"),
                                       QStringLiteral("Mixer")};
    // Rows that are not video, command or DMX and hold a number in FileName are control cues.
    // Action 3 with FileName 12 reads "Fade out cue 12", action 8 reads "Play loaded" alone, an
    // action outside 0..8 reads "Control cue 12", and FileName 0 is a wait.
    const int code = IntOf(type);
    if (!show::isVideoCode(type) && !show::isCommandCode(type) && type != show::CueCode::Dmx &&
        IsNumeric(file)) {
        if (file == QLatin1String("0"))
            return QStringLiteral("Wait");
        static const QStringList kActions = {
            QStringLiteral("Play"),        QStringLiteral("Pause"),
            QStringLiteral("Resume"),      QStringLiteral("Fade out"),
            QStringLiteral("Stop"),        QStringLiteral("Wait for end of"),
            QStringLiteral("End vamp of"), QStringLiteral("Fade to pause"),
            QStringLiteral("Play loaded")};
        const int action = IntOf(table_.cell(Col::CueAction, row));
        const QString verb =
            action >= 0 && action < kActions.size() ? kActions[action] : QStringLiteral("Control");
        return action == 8 ? verb : verb + QStringLiteral(" cue ") + file;
    }
    // Other rows are named by their type code; codes outside 2..10 read as Sound.
    return code >= 2 && code < kTypes.size() ? kTypes[code] : QStringLiteral("Sound");
}

void PerformanceRecorder::onEvent(const ShowEvent& e) {
    if (!enabled_ || show_.isEmpty())
        return;
    if (e.kind == ShowEvent::Kind::SoundStarted) {
        // A sound start outside a recorded performance is ignored.
        if (!current_)
            return;
        // The sound of the latest GO of that cue (or of the control cue that
        // played it loaded).
        std::vector<PerformanceEntry>& list = current_->entries();
        // Only the 32 newest entries are searched, newest first, so a repeated cue matches its
        // latest GO. The entry's index goes into pending_ for resolveHeard.
        for (std::size_t i = list.size(); i-- > 0 && list.size() - i <= 32;)
            if (list[i].event == QLatin1String("GO") && list[i].cue == e.row + 1) {
                pending_.push_back({i, e.mixer, nowMs()});
                heardTimer_.start();
                return;
            }
        return;
    }
    QString trigger;
    if (e.kind == ShowEvent::Kind::Go) {
        trigger = triggerKind(e.trigger);
        // A GO from a cue test starts no report and adds no entry.
        if (trigger.isEmpty())
            return;
    } else {
        // Non-GO events carry no trigger tag. The sync partner takes precedence over the
        // fromOutside_ callback, and the operator is the default.
        trigger = FromSyncPartner::active()        ? QStringLiteral("sync")
                  : fromOutside_ && fromOutside_() ? QStringLiteral("remote")
                                                   : QStringLiteral("operator");
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The first recorded event opens the report, which is named from that event's time.
    if (!current_) {
        current_ = std::make_unique<PerformanceReport>(show_, now);
        goFrames_.clear();
        if (logLevel() > 0)
            Log(QStringLiteral("Performance report: ") + current_->htmlPath());
    }
    PerformanceEntry entry;
    entry.at = now;
    entry.event = eventName(e.kind);
    entry.trigger = trigger;
    if (table_.isRow(e.row)) {
        entry.cue = e.row + 1;
        entry.description = table_.description(e.row);
        if (e.kind == ShowEvent::Kind::Go)
            entry.action = actionOf(e.row);
    }
    current_->entries().push_back(entry);
    // The frame each device is playing at the GO: the sound is heard on one of them.
    std::vector<double> positions;
    if (e.kind == ShowEvent::Kind::Go)
        for (int d = 1; d <= audio_.deviceCount(); ++d)
            positions.push_back(playingFrame(d));
    // goFrames_ gets one item for every entry, empty for events other than GO, so the two vectors
    // stay index-aligned.
    goFrames_.push_back(std::move(positions));
    dirty_ = true;
    // A running flush timer is not restarted, so a stream of events cannot put off the write.
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

double PerformanceRecorder::playingFrame(int device) const {
    const audio::Engine& engine = audio_.engine();
    const std::uint64_t next = engine.framesOut(device);
    std::uint64_t frame = 0;
    std::int64_t at = 0;
    // Without a device clock, the next frame to be mixed is the estimate.
    if (!engine.deviceClock(device, frame, at))
        return static_cast<double>(next);
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    // A device plays its buffers one after the other from the moment it
    // mixed them; what it has not mixed yet it cannot be playing.
    const double playing =
        static_cast<double>(frame) + static_cast<double>(now - at) * audio::kEngineRate / 1e9;
    // A clock reading taken 10 ms ago adds 0.01 × kEngineRate frames to its frame. The result is
    // capped at framesOut, and at must be a steady_clock reading in nanoseconds.
    return std::min(playing, static_cast<double>(next));
}

void PerformanceRecorder::resolveHeard() {
    if (!current_) {
        pending_.clear();
        heardTimer_.stop();
        return;
    }
    std::vector<PerformanceEntry>& list = current_->entries();
    const qint64 now = nowMs();
    for (auto it = pending_.begin(); it != pending_.end();) {
        int device = 0;
        std::uint64_t frame = 0;
        const bool heard = audio_.engine().startedAt(it->mixer, device, frame);
        const std::vector<double>& at = goFrames_[it->entry];
        // startedAt reports a 1-based device; a device outside the GO's recorded positions leaves
        // the item pending. A start frame before the GO position clamps to 0 ms.
        if (heard && device >= 1 && device <= static_cast<int>(at.size())) {
            PerformanceEntry& e = list[it->entry];
            e.device = device;
            e.goPosition = at[static_cast<std::size_t>(device - 1)];
            e.heardAfterMs = std::max(0.0, (static_cast<double>(frame) - e.goPosition) * 1000.0 /
                                               audio::kEngineRate);
            dirty_ = true;
            it = pending_.erase(it);
        } else if (now - it->since > kHeardGiveUpMs) {
            it = pending_.erase(it); // never heard (stopped at once, no device)
        } else {
            ++it;
        }
    }
    if (pending_.empty())
        heardTimer_.stop();
}

// A failed write leaves dirty_ set, so a later flush tries again.
void PerformanceRecorder::flush() {
    if (!current_ || !dirty_)
        return;
    QString why;
    if (current_->write(&why)) {
        dirty_ = false;
        emit written(current_->htmlPath());
    } else if (logLevel() > 0) {
        Log(QStringLiteral("Performance report not written: ") + why);
    }
}

// Device numbers are 1-based: a third device named with the capture prefix maps 3 to the rest of
// its name, which findOnset opens as a WAV file.
std::map<int, QString> PerformanceRecorder::captures() const {
    std::map<int, QString> out;
    const QStringList names = audio_.deviceNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].startsWith(kCapturePrefix))
            out[i + 1] = names[i].mid(kCapturePrefix.size());
    return out;
}

void PerformanceRecorder::measureAndWrite(PerformanceReport& r) {
    r.measure(captures());
    QString why;
    if (r.write(&why))
        emit written(r.htmlPath());
    else if (logLevel() > 0)
        Log(QStringLiteral("Performance report not written: ") + why);
}

void PerformanceRecorder::finish() {
    if (!current_)
        return;
    // Pending sounds get one last poll before they are dropped. dirty_ is forced so the end time
    // reaches the files even when nothing else changed.
    resolveHeard();
    pending_.clear();
    heardTimer_.stop();
    flushTimer_.stop();
    current_->setEnd(QDateTime::currentDateTime());
    dirty_ = true;
    flush();
    ending_.push_back(std::move(current_));
    goFrames_.clear();
    // Measured once the captures hold everything played until now.
    QTimer::singleShot(kCaptureSettleMs, this, [this] {
        for (auto& r : ending_)
            measureAndWrite(*r);
        ending_.clear();
    });
}

void PerformanceRecorder::shutdown() {
    // There is no settling delay here: the reports are measured from whatever the captures hold
    // now.
    finish();
    for (auto& r : ending_)
        measureAndWrite(*r);
    ending_.clear();
}

} // namespace tessaly::playback
