#pragma once
// The play message of a video or picture cue: one message of sub-commands
// separated by the record separator, in the order the player expects them
// (the final separator is added when it is sent).
#include <QByteArray>
#include <QString>

namespace tessaly::video {

struct PlayRequest {
    bool network = false;
    bool picture = false;    // a picture, not a video
    bool continuing = false; // main/secondary: the media already plays on that player
    bool crossFade = false;
    bool useMask = false;      // "mask" instead of "size"
    bool loop = false;         // the player's loop flag (main/secondary)
    bool networkLoop = false;  // network: LoopMode "1"
    bool pausedAtStop = false; // main/secondary: the player waits at a stop point
    int brightness = 100;
    int volume = 100;
    QString placement = QStringLiteral("0|0|100|100"); // top|left|bottom|right
    int speed = 0;
    int fadeMs = 0;
    int loopEnd = 0;    // the player's end position
    int networkEnd = 0; // the network end position
};

QByteArray buildPlayMessage(const PlayRequest& r);

// The run timer's interval while a video plays at `speed` percent change.
int videoRunTimerInterval(int speed);

} // namespace tessaly::video
