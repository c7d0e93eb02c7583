#pragma once
// The values the Defaults dialog edits: what new cues start with and the
// network and DMX settings, with the parsing of its channel range field.
#include <QString>

namespace tessaly::editor {

struct DefaultsValues {
    // What every new cue starts with (in effect at once).
    int fadeDur = 5;     // "Global Fade", tenths of a second
    int cueVolume = 100; // "Volume %"
    int advWait = 16;    // "Adv. Wait", ms (not stored)
    int cueType = 0;     // position in the type list: 0 "Sound", 2 "Video"
    int advance = 0;
    int device = 1; // 1-based
    QString deviceName;
    int textColor = 0;
    int bgndColor = -16777201;
    bool addControl = false;
    bool autoColor = false;
    int speakers = 0;
    // Network.
    QString oscHost = QStringLiteral("127.0.0.1");
    int oscSend = 50550;
    int oscListen = 50555;
    QString oscAddress = QStringLiteral("/vxsound");
    QString mixerIp = QStringLiteral("127.0.0.1");
    int mixerPort = 10023;
    int mixerStart = 0, mixerEnd = 0;
    // DMX interface.
    bool dmxUsb = false;
    QString artPort;
};

// "Chnl Range": empty gives 0-0; otherwise "start-end" with end >= start
// (parts that are not numbers read as 0). False for any other text.
bool parseChannelRange(const QString& text, int& start, int& end);

// An Art-Net node address typed into "Interface": a non-empty text with
// exactly three dots.
bool looksLikeArtNetAddress(const QString& text);

} // namespace tessaly::editor
