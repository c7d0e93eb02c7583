#pragma once
// Playlist cues: a Sound cue whose file is an ".m3u" list plays the list's
// entries one after another in the same row, each entry in a source channel
// and cue mixer of its own. When an entry ends the next one is built on the
// row's device and started at the level the last one had; after the last
// entry the row ends and the show may advance, or, with LoopMode "1", the list
// starts again from the top.
//
// Entries that are missing or cannot be decoded are passed over. A list with
// no playable entry is reported and leaves the row as it was (nothing loaded,
// nothing active). Only one playlist is open at a time: loading another one
// replaces it.
//
// The list is read whole when it is opened. Lines containing "#EXT" and lines
// starting with "#" are comments; empty lines are ignored. Entries may be
// absolute or relative, with "/" or "\" and in any letter case. A relative
// entry is looked for in the program's current folder (the open cue file's
// folder) first, then beside the playlist, where lists made by other players
// expect it.
//
// An entry missing when the list is opened is reported in a message box; one
// missing later, between entries, is passed over so that the show plays on,
// and the operator is told once (a notice in the window, not a box) and it is
// logged.
#include <memory>
#include <QString>
#include <QStringList>

#include "audio/engine/Engine.h"
#include "show/CueTable.h"

namespace tessaly::playback {

class AudioDevices;
class Player;
class PlayerView;

// The entries of a playlist text: comment and empty lines left out, the rest
// trimmed, in file order.
QStringList playlistEntries(const QString& text);

class Playlist {
public:
    // Installs itself as the loader's playlist opener and the player's
    // end-of-entry procedure; both hooks are cleared again on destruction.
    Playlist(Player& player, AudioDevices& audio, show::CueTable& table, PlayerView& view);
    ~Playlist();
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;

    // Opens the playlist file and returns the resolved path of its first
    // playable entry, or "" when there is none (the operator is told).
    QString Playplaylist(const QString& fileName);
    // An entry's channel ended (on the event loop): frees it and starts the
    // next entry in the same row, or ends the row after the last one.
    void EndPlaylist(audio::Handle channel);

    // For the display and tests: the open list and the entry playing.
    bool isOpen() const { return open_; }
    const QStringList& entries() const { return entries_; }
    int currentIndex() const { return current_; }
    QString currentEntry() const;

private:
    // The existing file an entry names, or "" when it is missing.
    QString resolveEntry(const QString& entry) const;
    // A missing entry passed over while the list plays: told once, logged.
    void reportSkipped(const QString& entry);
    // True when the entry decodes (a channel is built and freed again).
    bool playable(const QString& path);
    // Builds and starts the entry in the row; false when it could not.
    bool startEntry(int row, const QString& path, float volume, float pan, bool fading, int fadeMs);
    // The row is done: tidied, the list closed, the show may advance.
    void finishRow(int row, bool advance);
    void close();
    audio::Handle notifyEntryEnd(audio::Handle channel);
    void onFadeEnd(audio::Handle sync, audio::Handle channel);

    Player& player_;
    AudioDevices& audio_;
    show::CueTable& table_;
    PlayerView& view_;
    QString folder_; // the playlist's own folder
    QStringList entries_;
    QStringList toldMissing_; // entries already reported missing while playing
    int current_ = -1;
    bool open_ = false;
    // Deferred notifications check this before calling back.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tessaly::playback
