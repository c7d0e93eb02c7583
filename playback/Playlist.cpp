/*
 * Runs playlist cues. It reads a list file into entries, resolves each entry to an existing file,
 * and hands the first playable one to the sound loader through the opener hook installed in the
 * constructor. Each later entry starts from EndPlaylist, which the player's end hook or an engine
 * end notification calls when an entry's channel ends. EndPlaylist frees that entry and has
 * startEntry build the next one in the same row at the ended entry's level and pan. The entries,
 * current index and open flag are shared by these paths; finishRow and close reset them when the
 * row ends.
 */
#include "playback/Playlist.h"

#include <algorithm>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "playback/AudioDevices.h"
#include "playback/GuardedNotification.h"
#include "playback/Levels.h"
#include "playback/Player.h"
#include "playback/Routing.h"
#include "show/CueTypes.h"
#include "show/MediaPath.h"

namespace tessaly::playback {

using show::Col;

namespace {

const QString kPlaylistProblem = QStringLiteral("Playlist problem");
// Used as the mixer's output count when the all-speakers option is on, instead of the loader's
// speaker count.
constexpr int kAllSpeakersOutputs = 8;

bool isCommentLine(const QString& line) {
    // A line containing "#EXT" anywhere is dropped too, so "song.mp3 #EXTINF" is not an entry.
    return line.startsWith(QLatin1Char('#')) || line.contains(QLatin1String("#EXT"));
}

} // namespace

QStringList playlistEntries(const QString& text) {
    QStringList out;
    // Splitting on line feeds and then trimming also removes the carriage return of CRLF lines.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        // A U+FEFF byte order mark at the start of a line is removed, with any space after it, so
        // it does not become part of the entry name.
        if (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || isCommentLine(line))
            continue;
        out << line;
    }
    return out;
}

Playlist::Playlist(Player& player, AudioDevices& audio, show::CueTable& table, PlayerView& view)
    : player_(player), audio_(audio), table_(table), view_(view) {
    player_.loader().setPlaylistOpener([this](const QString& path) { return Playplaylist(path); });
    player_.setEndPlaylist([this](audio::Handle channel) { EndPlaylist(channel); });
}

Playlist::~Playlist() {
    *alive_ = false;
    player_.loader().setPlaylistOpener(nullptr);
    player_.setEndPlaylist(nullptr);
}

QString Playlist::currentEntry() const {
    return current_ >= 0 && current_ < entries_.size() ? entries_.at(current_) : QString();
}

void Playlist::close() {
    open_ = false;
    entries_.clear();
    // Clearing this lets a newly opened list report its own missing entries again.
    toldMissing_.clear();
    current_ = -1;
}

QString Playlist::resolveEntry(const QString& entry) const {
    // The program's current folder follows the open cue file's folder.
    const QString cueFolder = player_.settings().cueFolder;
    // An empty cue folder setting falls back to the process's current directory. Example: entry
    // "a.wav" is tried under that folder, then under the playlist's folder; the first candidate
    // that is an existing regular file wins.
    const QString current = cueFolder.isEmpty() ? QDir::currentPath() : cueFolder;
    for (const QString& base : {current, folder_}) {
        const QString found = show::resolveMediaFile(entry, base);
        if (!found.isEmpty() && QFileInfo(found).isFile())
            return found;
    }
    return {};
}

void Playlist::reportSkipped(const QString& entry) {
    // Every skip is logged, but the notice appears only once per entry name until the list is
    // closed.
    if (logLevel() > 0)
        Log(QStringLiteral("Playlist entry missing, skipped: ") + entry);
    if (toldMissing_.contains(entry))
        return;
    toldMissing_ << entry;
    view_.showNotice(QStringLiteral("Missing File"),
                     QStringLiteral("Unable to find ") + entry +
                         QStringLiteral(". It was skipped; please check your playlist."));
}

bool Playlist::playable(const QString& path) {
    // Decoding is checked by building a real channel and freeing it at once; the probe channel is
    // not kept.
    const audio::Handle probe = player_.loader().MakeChannel(path);
    if (!probe)
        return false;
    audio_.engine().freeChannel(probe);
    return true;
}

QString Playlist::Playplaylist(const QString& fileName) {
    // Any open list is dropped first, so only one list is open at a time.
    close();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        tell(kPlaylistProblem,
             QStringLiteral("Unable to read the playlist ") + fileName +
                 QStringLiteral(".\n\rPlease check the file."),
             MsgKind::Error);
        return {};
    }
    // UTF-8, or the single-byte text older lists were written in.
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    folder_ = QFileInfo(fileName).absolutePath();
    entries_ = playlistEntries(text);
    open_ = true;

    for (int i = 0; i < entries_.size(); ++i) {
        const QString path = resolveEntry(entries_.at(i));
        if (path.isEmpty()) {
            // At open time a missing entry brings up a modal box with only Cancel; later skips
            // only show a notice. Either way the scan moves on.
            ask(QStringLiteral("Missing Playlist File"),
                QStringLiteral("Unable to find ") + entries_.at(i) + QStringLiteral(".") +
                    QStringLiteral("\n\r") +
                    QStringLiteral("Please check your spelling or directories."),
                MsgKind::Error, BtnCancel, BtnCancel);
            continue;
        }
        if (!playable(path)) {
            if (logLevel() > 0)
                Log(QStringLiteral("Playlist entry not playable: ") + path);
            continue;
        }
        // Recording the index returned lets EndPlaylist continue with the entry after it.
        current_ = i;
        return path;
    }
    tell(kPlaylistProblem,
         QStringLiteral("The playlist ") + fileName +
             QStringLiteral(" has no entry that can be played.\n\rPlease check your playlist."),
         MsgKind::Error);
    // Closing leaves open_ false, so EndPlaylist would finish the row instead of looking for more
    // entries.
    close();
    return {};
}

audio::Handle Playlist::notifyEntryEnd(audio::Handle channel) {
    return audio_.engine().addNotification(
        channel, guardedNotification(
                     audio::NotifyEvent::End, alive_,
                     [this](audio::Handle, audio::Handle ch, std::int64_t) { EndPlaylist(ch); }));
}

void Playlist::EndPlaylist(audio::Handle channel) {
    audio::Engine& engine = audio_.engine();
    show::CueTable& table = table_;
    EngineState& state = player_.state();
    player_.runTimerOff();

    // The level the ended entry had, so the next one carries on at it.
    float volume = 1.0f;
    float pan = 0.0f;
    engine.getAttribute(channel, audio::Attribute::Volume, volume);
    engine.getAttribute(channel, audio::Attribute::Pan, pan);
    // A volume slide still running means the row was being faded when the entry ended; the fade
    // then carries on into the next entry.
    const bool fading = engine.isSliding(channel, static_cast<int>(audio::Attribute::Volume));

    int row = -1;
    // When several rows share the channel, the forward search keeps the highest matching row and
    // the backward search the lowest.
    if (fading) {
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.runtime(r).source == channel)
                row = r;
        if (row >= 0)
            view_.resetLineColor(row);
    } else {
        for (int r = table.rowCount() - 1; r >= 0; --r)
            if (table.runtime(r).source == channel)
                row = r;
    }
    if (row < 0) {
        // Nothing plays this channel any more (stopped or re-armed): it only goes.
        engine.freeChannel(engine.mixerOf(channel) ? engine.mixerOf(channel) : channel);
        return;
    }
    show::RowRuntime& rt = table.runtime(row);
    // Both notifications are removed before the row is freed, so neither fires again for the ended
    // channel.
    if (rt.endSync)
        engine.removeNotification(rt.endSync);
    rt.endSync = 0;
    if (rt.fadeSync)
        engine.removeNotification(rt.fadeSync);
    rt.fadeSync = 0;
    player_.loader().freeRow(row);
    view_.clearTimeCells(row);

    if (!open_) {
        finishRow(row, true);
        return;
    }
    const bool loop = table.cell(Col::LoopMode, row) == QLatin1String("1");
    // Example: resumeFadeTime 25 gives 2500 ms, and 0 gives the floor of 100 ms.
    const int fadeMs = std::max(100, state.resumeFadeTime * 100);
    // Every entry is tried at most once per pass, so a list whose entries have
    // all gone does not spin.
    int tried = 0;
    int next = current_ + 1;
    // Example: three entries with current_ at 1 try entry 2, then, with loop set, entries 0 and 1;
    // without loop, index 3 breaks out after one try.
    while (tried < entries_.size()) {
        if (next >= entries_.size()) {
            if (!loop)
                break;
            next = 0;
        }
        ++tried;
        const QString path = resolveEntry(entries_.at(next));
        if (path.isEmpty()) {
            reportSkipped(entries_.at(next));
        } else if (startEntry(row, path, volume, pan, fading, fadeMs)) {
            current_ = next;
            return;
        }
        ++next;
    }
    // With loop set, the search ends only after every entry failed, so this message means the
    // whole list failed. A list that runs out without loop ends silently, and an empty list gives
    // no message.
    if (loop && tried > 0)
        tell(kPlaylistProblem,
             QStringLiteral("No entry of the playlist can be played any more.\n\rPlease check "
                            "your playlist."),
             MsgKind::Error);
    finishRow(row, true);
}

bool Playlist::startEntry(int row, const QString& path, float volume, float pan, bool fading,
                          int fadeMs) {
    audio::Engine& engine = audio_.engine();
    show::CueTable& table = table_;
    EngineState& state = player_.state();
    SoundLoader& loader = player_.loader();
    show::RowRuntime& rt = table.runtime(row);

    // The row's Device cell chooses the output device before the channel is built.
    audio_.selectForCue(table.cell(Col::Device, row));
    const audio::Handle channel = loader.MakeChannel(path);
    if (!channel) {
        if (logLevel() > 0)
            Log(QStringLiteral("Channel error: ") +
                QString::number(static_cast<int>(engine.lastError())) + QStringLiteral(" ") + path);
        return false;
    }
    // The entry takes the playlist row's own settings, whatever is armed now.
    const ArmedCue armed = loader.cue();
    loader.setCue(fromRow(table, row));
    const bool paramsOk = loader.SetParams(channel);
    // The armed cue is restored before the result is checked, so it is intact even when SetParams
    // fails.
    loader.setCue(armed);
    if (!paramsOk) {
        engine.freeChannel(channel);
        return false;
    }
    rt.source = channel;
    loader.setCurrentChannel(channel);
    state.lastSoundRow = row;
    loader.attachSampleProc(row, channel, false);

    const int outputs = audio_.allSpeakers() ? kAllSpeakersOutputs : loader.speakers();
    player_.SetCueTime();
    state.displayedRow = row;
    // The length is rounded to a whole number, for example 183.6 to 184.
    rt.playLength = static_cast<double>(std::lround(fixfilelength(engine, channel)));

    const audio::Handle mixer = engine.createMixer(outputs);
    audio::Routing add;
    add.rampIn = false;
    // The mixer stays when its entry ends, so the end procedure can still read
    // the entry's level; the end procedure frees it.
    add.autoFree = false;
    if (!mixer || !engine.addToMixer(mixer, channel, add)) {
        if (logLevel() > 0)
            Log(QStringLiteral("Mixer error: ") +
                QString::number(static_cast<int>(engine.lastError())));
        // A mixer that refused the channel is freed. The row's channel is released through
        // freeRow, since rt.source already holds it.
        if (mixer)
            engine.freeChannel(mixer);
        loader.freeRow(row);
        return false;
    }
    rt.mixer = mixer;
    const int channels = engine.channelCount(channel);
    // Only the low 16 bits of the Speakers cell count; trimming drops the routes this source or
    // device cannot carry.
    const int routing =
        trimStereoRouting(IntOf(table.cell(Col::Speakers, row)) & 0xFFFF, channels, outputs);
    loader.setRouting(routing);
    applyRouting(engine, channel, stereoMatrix(routing, outputs, channels));

    // Only Sound rows get an end notification and become the fading row.
    if (table.cell(Col::CueType, row).trimmed() == show::CueCode::Sound) {
        state.fadingRow = row;
        rt.endSync = notifyEntryEnd(channel);
    }
    // Setting pan and volume before play starts the new entry at the ended entry's level, without
    // a jump.
    engine.setAttribute(channel, audio::Attribute::Pan, pan);
    engine.setAttribute(channel, audio::Attribute::Volume, volume);

    if (!engine.play(mixer, true)) {
        if (logLevel() > 0)
            Log(QStringLiteral("Play error: ") +
                QString::number(static_cast<int>(engine.lastError())));
        loader.freeRow(row);
        rt.endSync = 0;
        return false;
    }
    if (fading) {
        // The playlist was being faded: the fade goes on into this entry and
        // ends the row when it reaches silence.
        engine.slideAttribute(channel, audio::Attribute::Pan, 0.0f, fadeMs);
        engine.slideAttribute(channel, audio::Attribute::Volume, 0.0f, fadeMs);
        rt.fadeSync = engine.addNotification(
            channel,
            guardedNotification(audio::NotifyEvent::SlideEnd, alive_,
                                [this](audio::Handle sync, audio::Handle ch, std::int64_t slid) {
                                    // The slide-end callback fires for each attribute; only the
                                    // end of the volume slide ends the row.
                                    if (slid == static_cast<int>(audio::Attribute::Volume))
                                        onFadeEnd(sync, ch);
                                }));
    }
    // Lime marks the row as playing, and the run timer that EndPlaylist stopped starts again.
    rt.active = true;
    view_.setLineColor(row, show::LineColor::Lime);
    player_.runTimerOn();
    if (logLevel() > 0)
        Log(QStringLiteral("Playlist entry ") + path);
    return true;
}

void Playlist::onFadeEnd(audio::Handle sync, audio::Handle channel) {
    show::CueTable& table = table_;
    // The first row still playing the faded channel is finished; if none is, the row has already
    // ended and nothing happens.
    for (int r = 0; r < table.rowCount(); ++r) {
        show::RowRuntime& rt = table.runtime(r);
        if (rt.source != channel)
            continue;
        if (rt.fadeSync == sync)
            rt.fadeSync = 0;
        audio_.engine().removeNotification(sync);
        // The end notification is removed as well, so the silenced entry does not also trigger
        // EndPlaylist.
        if (rt.endSync)
            audio_.engine().removeNotification(rt.endSync);
        rt.endSync = 0;
        player_.loader().freeRow(r);
        view_.clearTimeCells(r);
        finishRow(r, true);
        return;
    }
}

void Playlist::finishRow(int row, bool advance) {
    show::CueTable& table = table_;
    EngineState& state = player_.state();
    // The list is closed first, so a later end of the same channel finds open_ false.
    close();
    show::RowRuntime& rt = table.runtime(row);
    // Sound rows go back to blue; other cue types keep their colour.
    if (table.cell(Col::CueType, row).trimmed() == show::CueCode::Sound)
        view_.setLineColor(row, show::LineColor::Blue);
    state.lastEndedRow = row;
    rt.active = false;
    rt.fadeToPause = false;
    rt.loaded = false;
    // The player's advance timer runs the advance after "BumpWait" ms.
    if (advance && row == state.selectedRow && !state.quietArming)
        player_.advTimer().start();
}

} // namespace tessaly::playback
