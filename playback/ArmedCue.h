#pragma once
// The settings of the cue being armed, in one record. Arming fills it from the
// cue table row; loading, GO and the cue edit dialog read (and the dialog
// edits) this record rather than the table's columns.
#include <array>
#include <QString>

#include "show/CueTable.h"

namespace tessaly::playback {

struct ArmedCue {
    int row = -1; // the table row it came from

    QString description;
    QString fileName;
    int leftLevel = 0;
    int rightLevel = 0;
    int endLeftLevel = 0;
    int endRightLevel = 0;
    int mixTime = 0;         // tenths of a second
    QString loopMode;        // "0" none, "1" loop, "2" vamp
    std::array<int, 5> eq{}; // dB at 80, 250, 1000, 4000, 8000 Hz
    int reverbMix = 0;       // -20..0
    int reverbTime = 0;      // ms, 0..3000
    int fadeTime = 0;        // tenths of a second; negative = Auto Fade
    QString cueType;         // code, trimmed
    int advance = 0;         // 0..5, 6..11 for secondary video cues
    bool autoPlay = false;   // AutoPlay "1"
    int textColor = 0;
    int bgndColor = 0;
    QString powerCue;
    int speakers = 0; // routing value
    int cueKey = 0;
    QString device;                       // "1".."9", empty = device 1
    QString cueAction;                    // "0".."8"
    QString stereo = QStringLiteral("1"); // "1" stereo, "0" mono; empty reads as "1"
    bool xfade = false;                   // XFade "1"
    int xfadeCue = 0;
    int netVideoPorts = 0;
    int outTime = 0; // tenths of a second
    int videoLeft = 0;
    int videoTop = 0;
    int videoRight = 100;
    int videoBottom = 100;
    bool timeLine = false;
    int triggerCue = 0;
    QString triggerTime; // as the table shows it ("h:mm" for a clock trigger)
    QString startTime;   // seconds, as text
    QString stopTime;
    int speed = 0; // tempo percent (sound), playback speed (video)
    bool mask = false;

    bool isStereo() const { return stereo == QLatin1String("1"); }
    bool isLoop() const { return loopMode == QLatin1String("1"); }
    bool isVamp() const { return loopMode == QLatin1String("2"); }
    // The cue acts on another cue: its file field is a cue number and its type
    // is not a command type.
    bool isControl() const;
    // Row of the cue a control cue acts on (file number - 1).
    int targetRow() const;
    int cueNumber() const { return row + 1; }
};

ArmedCue fromRow(const show::CueTable& table, int row);

} // namespace tessaly::playback
