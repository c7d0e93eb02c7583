#pragma once
// Reading a video cue's file field: "LIVE;" for the live input,
// "path;start[,stop1[,stop2[,stop3]]]" to open a file, or the positions
// alone to go on with the media already on the player. Positions are tenths
// of a second; blanks are removed before they are read.
#include <array>
#include <QString>

namespace tessaly::video {

constexpr int kNoStop = 99999;

struct FileField {
    bool live = false;
    bool hasFile = false; // a ";" was given: the file is the text before it
    QString file;
    QString positions; // the text after the first ";" (or the whole field), without blanks
};

FileField splitFileField(const QString& field);

struct Positions {
    enum class Error { None, NotNumeric, MissingTime };
    Error error = Error::None;
    bool hasStops = false; // a "," was given
    QString startText;     // as written (sent with "goto")
    int start = 0;
    std::array<int, 3> stops{kNoStop, kNoStop, kNoStop};
    int end = 0;          // the last stop point
    int ignoredStops = 0; // stop points past the third, left out
};

Positions parsePositions(const QString& text);

// Network cues: the text after ";" gives the start (before the first ",")
// and the end used for looping (the number after it, 0 when none).
struct NetworkPositions {
    bool hasStart = false;
    QString startText;
    int end = 0;
};
NetworkPositions parseNetworkPositions(const QString& text);

} // namespace tessaly::video
