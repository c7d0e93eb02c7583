/*
 * Finds the problems of a show without playing it. checkShow builds a Checker over the cue table,
 * the cue folder, the surroundings and a media probe. Its run walks every row once, sending each
 * by cue type to the video, sound or control checks, and records video and command cues by type.
 * It then checks hot keys, the links those recorded cues need, and the settings, so row problems
 * come before show-wide ones. Each resolved media path goes through the probe at most once;
 * probeMedia is the probe used for real shows.
 */
#include "playback/ShowCheck.h"

#include <map>
#include <QFile>

#include "audio/sources/MediaDuration.h"
#include "core/Helpers.h"
#include "playback/FileTypes.h"
#include "playback/SoundLoader.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"
#include "show/MediaPath.h"

namespace tessaly::playback {

using show::Col;

namespace {

// A time this much past the file's end still counts as its end (rounding of
// stored times).
constexpr double kSlack = 0.05;

// Formats seconds with two decimals and a unit, e.g. 3.456 gives "3.46 s".
QString seconds(double s) {
    return QString::number(s, 'f', 2) + QStringLiteral(" s");
}

// Turns 0-based rows into 1-based cue numbers joined by commas: rows {0, 4} give "1, 5".
QString cueList(const std::vector<int>& rows) {
    QStringList n;
    for (int r : rows)
        n << QString::number(r + 1);
    return n.join(QStringLiteral(", "));
}

// A name with a scheme separator, or with ".com" in any case, counts as a network address; such
// names are not probed as files.
bool isAddress(const QString& name) {
    return name.contains(QLatin1String("://")) || name.toLower().contains(QLatin1String(".com"));
}

// Holds references to the table, the surroundings and the probe, so it must not outlive them; run
// moves the collected problems out.
class Checker {
public:
    Checker(const show::CueTable& t, const QString& folder, const CheckSurroundings& a,
            const MediaProbe& p)
        : table_(t), folder_(folder), around_(a), probe_(p) {}

    // The order matters: checkRow fills videoUse_ and commandUse_, which links() reads afterwards,
    // and the show-wide checks come after every row.
    std::vector<ShowProblem> run() {
        for (int row = 0; row < table_.rowCount(); ++row)
            checkRow(row);
        hotKeys();
        links();
        settings();
        return std::move(problems_);
    }

private:
    void add(int row, ProblemKind kind, const QString& text) {
        problems_.push_back({row, kind, text});
    }
    // Every cell is read trimmed, so stray spaces do not change a cue's type, number or file name.
    QString cell(Col c, int row) const { return table_.cell(c, row).trimmed(); }

    // Facts of a cue's media file, probed once per file.
    const MediaFacts& facts(const QString& path) {
        // The probe runs only on the first request for a path; later cues with the same file reuse
        // the stored facts, a failed probe included.
        auto it = probed_.find(path);
        if (it == probed_.end())
            it = probed_.emplace(path, probe_(path)).first;
        return it->second;
    }

    // The length of the file of the cue at `row`, -1 when unknown.
    double lengthOf(int row) {
        // Only the part before the first ";" names the file. A numeric cell or an address has no
        // file to measure.
        const QString name = cell(Col::FileName, row).section(QLatin1Char(';'), 0, 0);
        if (name.isEmpty() || IsNumeric(name) || isAddress(name))
            return -1;
        const QString path = show::resolveMediaFile(name, folder_);
        // An unresolved path also gives -1, so callers skip the length test instead of reporting
        // it.
        return path.isEmpty() ? -1 : facts(path).seconds;
    }

    // Video codes go first. Anything that is neither a command code nor DMX counts as audio, and
    // there a numeric file cell marks a control cue. Every row then has its cross-fade and
    // time-line references checked.
    void checkRow(int row) {
        const QString type = cell(Col::CueType, row);
        const QString file = cell(Col::FileName, row);
        if (show::isVideoCode(type)) {
            video(row, type, file);
        } else if (!show::isCommandCode(type) && type != show::CueCode::Dmx) {
            if (IsNumeric(file))
                control(row, file);
            else
                sound(row, file);
        } else {
            commandUse_[type].push_back(row);
        }
        references(row, type, file);
    }

    // A media file of a cue: there, readable, and long enough for its times.
    // Returns the file's facts, or null when it is missing or unreadable.
    const MediaFacts* media(int row, const QString& name) {
        const QString path = show::resolveMediaFile(name, folder_);
        // An empty resolved path means the file was not found.
        if (path.isEmpty()) {
            add(row, ProblemKind::MissingMedia,
                QStringLiteral("The file \"%1\" is not there.").arg(name));
            return nullptr;
        }
        const MediaFacts& f = facts(path);
        // The cache keeps facts, not reports, so a bad file shared by several cues is reported on
        // each of them.
        if (!f.readable) {
            add(row, ProblemKind::UnreadableMedia,
                QStringLiteral("The file \"%1\" cannot be played: it is not a media file the "
                               "program can read.")
                    .arg(name));
            return nullptr;
        }
        return &f;
    }

    void sound(int row, const QString& file) {
        // An empty file cell or a stream address has nothing to check here.
        if (file.isEmpty() || isAddress(file))
            return;
        // A playlist is only checked for presence; its entries and times are not probed.
        if (fileExtension(file).toLower() == QLatin1String(".m3u")) {
            if (show::resolveMediaFile(file, folder_).isEmpty())
                add(row, ProblemKind::MissingMedia,
                    QStringLiteral("The playlist \"%1\" is not there.").arg(file));
            return;
        }
        const MediaFacts* f = media(row, file);
        // The device is checked even when the file is missing, so one cue can show both problems.
        device(row);
        // An unknown length (-1, as for a stream or a picture) leaves the times unchecked.
        if (!f || f->seconds < 0)
            return;
        const double start = FloatOf(cell(Col::StartTime, row));
        const double stop = FloatOf(cell(Col::StopTime, row));
        const QString name = QStringLiteral("\"%1\" (%2)").arg(file, seconds(f->seconds));
        // kSlack lets a stored time round past the end: with a 10.00 s file, a stop of 10.04
        // passes and one of 10.06 is reported. A bad start is reported instead of a bad stop, so
        // each cue gets at most one time problem.
        if (start > f->seconds + kSlack)
            add(row, ProblemKind::TimeOutsideFile,
                QStringLiteral("Starts at %1, after the end of %2.").arg(seconds(start), name));
        else if (stop > f->seconds + kSlack)
            add(row, ProblemKind::TimeOutsideFile,
                QStringLiteral("Stops at %1, after the end of %2.").arg(seconds(stop), name));
    }

    void video(int row, const QString& type, const QString& file) {
        // Every video cue is recorded for links(), even one whose file is skipped below.
        videoUse_[type].push_back(row);
        const QString name = file.section(QLatin1Char(';'), 0, 0);
        // A leading "!", an address or a command in the cell is not a file and is not probed.
        if (name.isEmpty() || name.startsWith(QLatin1Char('!')) || isAddress(name) ||
            IsCommand(name))
            return;
        const MediaFacts* f = media(row, name);
        // A picture has no time line, so only its presence and readability count.
        if (!f || f->seconds < 0 || IsPicture(name))
            return;
        // Video start and stop points are tenths of a second after the ";".
        const QString times = file.section(QLatin1Char(';'), 1);
        // With "clip.mp4;25,300" the start is 2.5 s and the stop 30.0 s.
        const double stop = IntOf(times.section(QLatin1Char(','), 1, 1)) / 10.0;
        const double start = IntOf(times.section(QLatin1Char(','), 0, 0)) / 10.0;
        const QString what = QStringLiteral("\"%1\" (%2)").arg(name, seconds(f->seconds));
        // Video times get a 0.1 s margin, one stored step, instead of kSlack.
        if (start > f->seconds + 0.1)
            add(row, ProblemKind::TimeOutsideFile,
                QStringLiteral("Starts at %1, after the end of %2.").arg(seconds(start), what));
        else if (stop > f->seconds + 0.1)
            add(row, ProblemKind::TimeOutsideFile,
                QStringLiteral("Stops at %1, after the end of %2.").arg(seconds(stop), what));
    }

    void control(int row, const QString& file) {
        // The file cell holds the 1-based number of the cue the control cue acts on.
        const int target = IntOf(file);
        if (target == 0)
            return; // acts on every cue
        // Cue 3 is row 2, so target == row + 1 means the cue names itself. Negative numbers and
        // numbers past the last cue are not in the show.
        if (target < 1 || target > table_.rowCount() || target == row + 1)
            add(row, ProblemKind::TargetMissing,
                target == row + 1
                    ? QStringLiteral("This control cue acts on itself.")
                    : QStringLiteral("This control cue acts on cue %1, which is not in the show.")
                          .arg(target));
    }

    // Cross-fade and time-line partners.
    void references(int row, const QString& type, const QString& file) {
        const int count = table_.rowCount();
        // Only a sound cue with a file checks its cross-fade source, which must be another cue in
        // range.
        if (cell(Col::XFade, row) == QLatin1String("1") && type == show::CueCode::Sound &&
            !IsNumeric(file)) {
            const int from = IntOf(cell(Col::XFadeCue, row));
            if (from < 1 || from > count || from == row + 1)
                add(row, ProblemKind::TargetMissing,
                    QStringLiteral("Cross-fades from cue %1, which is not another cue of the show.")
                        .arg(from));
        }
        // A time-line cue ("-1" in the table) with a trigger cue; 0 is a time of day.
        const int trigger = IntOf(cell(Col::TriggerCue, row));
        // Any nonzero time-line cell with a positive trigger cue counts; a trigger of 0 or less is
        // not checked here.
        if (IntOf(cell(Col::TimeLine, row)) != 0 && trigger > 0) {
            if (trigger > count || trigger == row + 1) {
                add(row, ProblemKind::TargetMissing,
                    QStringLiteral("Starts on the time line of cue %1, which is not another cue "
                                   "of the show.")
                        .arg(trigger));
                // A trigger that names no other cue gets no length test.
                return;
            }
            const double at = FloatOf(cell(Col::TriggerTime, row));
            // trigger - 1 turns the cue number into a row; an unknown length (-1) skips the test
            // below.
            const double length = lengthOf(trigger - 1);
            if (length >= 0 && at > length + kSlack)
                add(row, ProblemKind::TimeOutsideFile,
                    QStringLiteral("Starts at %1 on the time line of cue %2, which is only %3 "
                                   "long.")
                        .arg(seconds(at))
                        .arg(trigger)
                        .arg(seconds(length)));
        }
    }

    void device(int row) {
        const QString text = cell(Col::Device, row);
        if (text.isEmpty())
            return;
        const int n = IntOf(text);
        const int count = static_cast<int>(around_.deviceNames.size());
        // Devices are numbered 1..n, as in deviceNames: with 2 devices, 0 and 3 are both reported.
        if (n < 1 || n > count)
            add(row, ProblemKind::DeviceAbsent,
                QStringLiteral("Plays on sound device %1; this machine has %2.")
                    .arg(n)
                    .arg(count == 1 ? QStringLiteral("1 device")
                                    : QStringLiteral("%1 devices").arg(count)));
    }

    void hotKeys() {
        // std::map groups cues by key, so each shared key yields exactly one problem.
        std::map<int, std::vector<int>> use;
        for (int row = 0; row < table_.rowCount(); ++row) {
            const int key = IntOf(cell(Col::CueKey, row));
            // Only values with a hot-key text count, so cues without a key are not grouped
            // together.
            if (!show::hotKeyText(key).isEmpty())
                use[key].push_back(row);
        }
        for (const auto& [key, rows] : use) {
            if (rows.size() < 2)
                continue;
            // Reported on the second cue of the key, and the text lists every cue that shares it.
            add(rows[1], ProblemKind::HotKeyTwice,
                QStringLiteral("Hot key %1 is on cues %2; it fires only one of them.")
                    .arg(show::hotKeyText(key).toUpper(), cueList(rows)));
        }
    }

    void links() {
        using show::CueCode::Dmx;
        using show::CueCode::Lighting;
        using show::CueCode::Midi;
        using show::CueCode::Mixer;
        // Returns a copy of the rows for a code; [] inserts an empty list for a code never seen,
        // so an unused code gives an empty vector.
        auto rowsOf = [](std::map<QString, std::vector<int>>& use, const QString& code) {
            return use[code];
        };
        // Each group below reports once, on its first cue, and lists every cue of the group.
        const std::vector<int> main = rowsOf(videoUse_, show::CueCode::Video);
        if (!main.empty() && !around_.mainVideo)
            add(main.front(), ProblemKind::VideoNotConnected,
                QStringLiteral("The main video player is not connected (video cues %1).")
                    .arg(cueList(main)));
        const std::vector<int> second = rowsOf(videoUse_, show::CueCode::SecondaryVideo);
        if (!second.empty() && !around_.secondaryVideo)
            add(second.front(), ProblemKind::VideoNotConnected,
                QStringLiteral("The secondary video player is not connected (video cues %1).")
                    .arg(cueList(second)));
        // Each network video cue's port cell is a bit mask of players 1..4. A cue is listed under
        // every player it uses whose bit is missing from networkVideoMask: mask 5 with only player
        // 1 connected lists it under player 3.
        std::map<int, std::vector<int>> players;
        for (int row : rowsOf(videoUse_, show::CueCode::NetworkVideo)) {
            const int mask = IntOf(cell(Col::NetVideoPorts, row));
            for (int p = 0; p < 4; ++p)
                if ((mask & (1 << p)) && !(around_.networkVideoMask & (1 << p)))
                    players[p + 1].push_back(row);
        }
        // The map keeps players in order, giving one problem per unconnected player, placed on its
        // first cue.
        for (const auto& [player, rows] : players)
            add(rows.front(), ProblemKind::VideoNotConnected,
                QStringLiteral("Network video player %1 is not connected (video cues %2).")
                    .arg(player)
                    .arg(cueList(rows)));
        const std::vector<int> dmx = rowsOf(commandUse_, Dmx);
        if (!dmx.empty() && !around_.dmxOut)
            add(dmx.front(), ProblemKind::LightingNotConnected,
                QStringLiteral("No DMX output is open, USB interface or Art-Net (DMX cues %1).")
                    .arg(cueList(dmx)));
        const std::vector<int> light = rowsOf(commandUse_, Lighting);
        if (!light.empty() && !around_.lightingController)
            add(light.front(), ProblemKind::LightingNotConnected,
                QStringLiteral("The lighting controller is not connected (lighting cues %1).")
                    .arg(cueList(light)));
        const std::vector<int> midi = rowsOf(commandUse_, Midi);
        if (!midi.empty() && !around_.midiOut)
            add(midi.front(), ProblemKind::MidiMissing,
                QStringLiteral("No MIDI output port is open (MIDI cues %1); choose one under "
                               "Options.")
                    .arg(cueList(midi)));
        const std::vector<int> mixer = rowsOf(commandUse_, Mixer);
        if (!mixer.empty() && !around_.mixerRange)
            add(mixer.front(), ProblemKind::MixerMissing,
                QStringLiteral("No mixer range is set (mixer cues %1); set it under Options > "
                               "Set Defaults.")
                    .arg(cueList(mixer)));
    }

    void settings() {
        const int count = static_cast<int>(around_.deviceNames.size());
        // The default device must name a real device, so 0 is reported too, unlike the audition
        // output, where 0 means none.
        if (around_.defaultDevice < 1 || around_.defaultDevice > count)
            add(-1, ProblemKind::DeviceAbsent,
                QStringLiteral("The default sound device of the settings (device %1) is not "
                               "there; this machine has %2.")
                    .arg(around_.defaultDevice)
                    .arg(count));
        if (around_.auditionDevice > count)
            add(-1, ProblemKind::DeviceAbsent,
                QStringLiteral("The audition output (device %1) is not there; this machine has "
                               "%2.")
                    .arg(around_.auditionDevice)
                    .arg(count));
        // A port with an error text failed to open; an empty text means it is open.
        for (const CheckSurroundings::Port& p : around_.ports)
            if (!p.error.isEmpty())
                add(-1, ProblemKind::PortUnavailable,
                    QStringLiteral("Port %1 (%2) cannot be opened: %3")
                        .arg(p.port)
                        .arg(p.what, p.error));
    }

    const show::CueTable& table_;
    QString folder_;
    const CheckSurroundings& around_;
    const MediaProbe& probe_;
    std::map<QString, MediaFacts> probed_;
    std::map<QString, std::vector<int>> videoUse_;
    std::map<QString, std::vector<int>> commandUse_;
    std::vector<ShowProblem> problems_;
};

} // namespace

// A picture is only tested for existence and never gets a length. Other non-video files try the
// decoder chain of their extension, and a negative frame count stays unknown. Video, and audio
// that no decoder opens, fall back to the duration reader, where 0 or less means unreadable.
MediaFacts probeMedia(const QString& path) {
    MediaFacts f;
    if (IsPicture(path)) {
        f.readable = QFile::exists(path);
        return f;
    }
    if (!IsVideo(path))
        if (const std::unique_ptr<audio::Source> src = openForFacts(path)) {
            f.readable = true;
            const std::int64_t frames = src->lengthFrames();
            // Frames divided by the engine rate give seconds: n frames are n / kEngineRate s.
            f.seconds = frames >= 0 ? static_cast<double>(frames) / audio::kEngineRate : -1;
            return f;
        }
    // encodeName gives the file system's byte form of the path for the std::string reader.
    const double d = audio::mediaDurationSeconds(QFile::encodeName(path).toStdString());
    f.readable = d > 0;
    f.seconds = d > 0 ? d : -1;
    return f;
}

// Problems come out in the order the Checker adds them: rows first, then hot keys, links and
// settings.
std::vector<ShowProblem> checkShow(const show::CueTable& table, const QString& cueFolder,
                                   const CheckSurroundings& around, const MediaProbe& probe) {
    return Checker(table, cueFolder, around, probe).run();
}

} // namespace tessaly::playback
