#pragma once
// What a message from a video player means. The tests run in a fixed order
// and compare the first characters, so the longer keywords come first
// ("donePF" before "done", "pictXF" before "pict"). Letter case counts.
#include <QString>

namespace tessaly::video {

enum class PlayerMsg {
    Position, // a decimal integer: the position in tenths of a second
    Ok,
    Error,
    Ping,
    DoneXF,
    DonePF,
    Done,
    Paused,
    PictXF,
    Pict,
    Open,
    Debug,
    // "showing": from here on the player's reports are measured on the media
    // it now shows (after a play or a jump). Not every player sends it.
    Showing,
    Other, // ignored
};

struct PlayerMessage {
    PlayerMsg kind = PlayerMsg::Other;
    QString rest;           // the text after "error"
    long long position = 0; // Position
    // Position: false for a negative report or one beyond any media length.
    bool positionInRange = true;
};

// A message from the main or the secondary player.
PlayerMessage classifyPlayerMessage(const QString& message);
// A message from a network player (no positions, pings or "paused").
PlayerMessage classifyNetworkMessage(const QString& message);

// True when `later`, waiting behind `earlier` to be handled, makes `earlier`
// pointless: a newer position report, or the same "OK" or "ping" again.
bool supersedes(const QByteArray& earlier, const QByteArray& later);
// True for what changes nothing that matters when it is lost: "OK", "ping",
// "debug" lines and what is no message at all.
bool isMinorMessage(const QByteArray& message);

} // namespace tessaly::video
