#pragma once
// The text protocol between tessaly and the video player, seen from the
// player: framing of the byte stream, the command table and the messages the
// player sends back. Pure functions over bytes, so every case can be tested
// without a socket or a window.
#include <optional>
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

namespace tessaly::lumenview {

// Every message in both directions ends with the record separator.
inline constexpr char kSeparator = 30;

// Splits the commands that tessaly sends. Most end with the separator, but
// "stop" (the per-cue stop) and "setvol" (the volume slider) come without one:
// those are taken as soon as they stand complete, anything else that waits
// without a separator is taken when the sender has been quiet for a moment
// (takePending). A run of bytes beyond kMaxRecord without a separator is
// dropped so that a flood of garbage cannot grow memory.
class CommandFramer {
public:
    static constexpr qsizetype kMaxRecord = 64 * 1024;

    // Adds bytes from the socket; returns the complete commands, trimmed,
    // empty ones left out.
    QList<QByteArray> feed(const QByteArray& bytes);
    // The unterminated rest, taken as a command (empty when there is none).
    QByteArray takePending();
    bool hasPending() const { return !pending_.isEmpty(); }

private:
    QByteArray pending_;
};

enum class Verb {
    Open,      // open paused, answer "open"
    XOpen,     // open as the incoming side of a cross-fade
    Goto,      // seek, tenths of a second
    LiveFeed,  // show the live camera input
    Bright,    // 0..100
    Volume,    // 0..100
    Size,      // placement top|left|bottom|right, percent of the window
    Mask,      // the same placement as a mask over the full picture
    Speed,     // percent change of the playback speed
    Loop,      // loop up to this position, tenths of a second
    Play,      // start
    XPlay,     // start the incoming side of a cross-fade
    XFade,     // cross-fade time for the next xplay, ms
    InFade,    // fade in from black, ms
    UpFade,    // fade back up from where the level is, ms
    OutFade,   // fade to black and stop, ms
    PauseFade, // fade to black and pause, ms
    Pause,     // pause at a stop point
    CPause,    // pause from the operator's Pause button
    Resume,    // resume after a pause
    Stop,      // stop and clear the screen
    SetVol,    // sound level now, 0..100
    Close,     // end the program
    Reset,     // back to the idle state
    Restore,   // show the window again on its screen
};

// The placement of the picture in percent of the window.
struct Placement {
    double top = 0, left = 0, bottom = 100, right = 100;
    bool operator==(const Placement&) const = default;
    // The rectangle in a window of the given size (pixels).
    QRectF inWindow(double width, double height) const;
};

struct Command {
    Verb verb = Verb::Stop;
    QByteArray argument; // the raw text after the keyword
    int number = 0;      // the argument as a whole number, when the verb takes one
    Placement placement; // for Size and Mask
    QString path;        // for Open and XOpen
};

struct ParseResult {
    std::optional<Command> command;
    // Empty with a command; otherwise the reason: unknownCommand is set for
    // a keyword this player does not know (not worth an error box on the
    // operator's side), error holds the readable text for a bad argument.
    bool unknownCommand = false;
    QString error;
};

ParseResult parseCommand(const QByteArray& record);

// The keyword that the verb is sent as ("xopen", "pausefade", ...).
QByteArray keyword(Verb verb);

// A path as sent: UTF-8 when the bytes are valid UTF-8, otherwise the
// Western Windows code page that tessaly's cue files store paths in.
QString decodePath(const QByteArray& bytes);

// Messages to tessaly, each ended by the separator.
QByteArray message(const QByteArray& text);
QByteArray positionMessage(double seconds); // whole tenths, never negative
QByteArray errorMessage(const QString& text);

} // namespace tessaly::lumenview
