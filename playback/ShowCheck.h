#pragma once
// The pre-show check: every problem the program can find in a show without
// playing it, one line each with the cue it belongs to, so that the operator
// sees them together before the house opens instead of one box at a time at
// load or at GO. What the program knows of its surroundings (devices, ports,
// links) is gathered by the window and handed in; media files are probed
// through a function so that the rules can be tested on their own.
#include <functional>
#include <QString>
#include <QStringList>
#include <vector>

namespace tessaly::show {
class CueTable;
}

namespace tessaly::playback {

enum class ProblemKind {
    MissingMedia,         // a cue's file is not there
    UnreadableMedia,      // it is there but cannot be played
    TimeOutsideFile,      // start, stop or trigger time beyond the file's end
    TargetMissing,        // a control, cross-fade or time-line cue names no cue
    HotKeyTwice,          // two cues on one hot key
    DeviceAbsent,         // a sound device a cue or a setting names is not there
    PortUnavailable,      // a port the settings ask for cannot be opened
    VideoNotConnected,    // video cues, and their player is not connected
    LightingNotConnected, // DMX or lighting controller cues, and no output
    MidiMissing,          // MIDI output cues, and no MIDI output
    MixerMissing,         // mixer cues, and no mixer range set
};

struct ShowProblem {
    int row = -1; // 0-based cue row; -1 when the problem is the show's as a whole
    ProblemKind kind = ProblemKind::MissingMedia;
    QString text;
};

// What the window knows of the program's surroundings.
struct CheckSurroundings {
    QStringList deviceNames; // sound devices 1..n
    int defaultDevice = 1;   // the settings' device for new cues
    int auditionDevice = 0;  // 0: none
    bool midiOut = false;    // a MIDI output port is open
    bool mixerRange = false; // a mixer range is set
    bool dmxOut = false;     // the USB DMX interface or Art-Net is open
    bool lightingController = false;
    bool mainVideo = false;      // the main video player is connected
    bool secondaryVideo = false; // the secondary video player is connected
    int networkVideoMask = 0;    // network video players connected, bit n for player n + 1
    struct Port {
        QString what; // "OSC and remote commands (UDP)"
        int port = 0;
        QString error; // empty: open
    };
    std::vector<Port> ports;
};

// What is known of a media file: whether it plays and its length.
struct MediaFacts {
    bool readable = false;
    double seconds = -1; // -1: unknown (a picture, a stream)
};
using MediaProbe = std::function<MediaFacts(const QString& path)>;

// The real probe: the decoders of the sound engine, then the video decoders.
MediaFacts probeMedia(const QString& path);

// Every problem, cues in show order first, then the show's surroundings.
std::vector<ShowProblem> checkShow(const show::CueTable& table, const QString& cueFolder,
                                   const CheckSurroundings& around, const MediaProbe& probe);

} // namespace tessaly::playback
