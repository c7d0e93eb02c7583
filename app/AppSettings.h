#pragma once
// Every key of tessaly.ini with its type and default. The store is opened,
// used and closed around each group of reads or writes: start-up reads it
// all, menus that persist at once write their keys, shutdown writes the keys
// it owns.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include "core/FontSpec.h"

namespace tessaly {

class IniFile;

struct AppSettings {
    // Section "Settings".
    bool noBeep = true;
    int logging = 0;
    QString style = QStringLiteral("Charcoal Dark Slate");
    int top = 80, left = 80, width = 1100, height = 720; // the window's design placement
    int streamDeck = 0;
    int playCaption = 0;
    int clkColor = 65535;
    QString clock = QStringLiteral("HH:mm:ss ampm");
    bool linked = true;
    bool autoOpen = false;
    bool timerDir = false;
    int darkColor = 0;
    bool setMVol = true;
    bool keepAlive = true;
    int fadeDur = 10;
    int cueVolume = 80;
    int volumeCurve = 0;
    int cueType = 0;
    int advance = 0;
    int textColor = 0;
    int bgndColor = -16777201;
    int speakers = 0;
    QString deviceName;
    int device = 1;
    QString midiInPort = QStringLiteral("None");
    QString midiOutPort = QStringLiteral("None");
    int midiChannel = 1;
    int bumpWait = 16;
    int bufferLen = 500;
    bool reminder = true;
    // "Stop all when editing": opening the cue edit dialog stops every cue.
    // Off, running cues play on while a cue is added or edited.
    bool stopAllWhenEditing = true;
    // "DoubleGoGuard": a GO of the window (Play keys, Play button, double
    // click) within this many milliseconds of the last one is ignored; 0 off.
    int doubleGoGuardMs = 0;
    // "OutputMeters": the output level meters beside the master volume.
    bool outputMeters = false;
    bool restore = true;
    bool autoIncrement = false;
    int autoIncVal = 1;
    int playKey = 13;
    bool addPgDn = false;
    QString videoPort = QStringLiteral("NET");
    QString secondVideo = QStringLiteral("NET");
    int netPort = 5065;
    int lightPort = 0;
    int netVideo = 5900;
    QString syncPort = QStringLiteral("6100");
    bool sendPlay = false;
    bool getPlay = false;
    bool syncUdp = true;
    QString syncIp;
    int runMode = 0;
    bool addControl = false;
    bool autoColor = false;
    int mruMax = 8;
    bool allSpeakers = false;
    int bassLevel = 1;
    int masterLevel = 80;
    bool noctane = false;
    int oscSend = 50550;
    QString oscHost = QStringLiteral("127.0.0.1");
    int oscListen = 50555;
    int x32Port = 50555;
    QString x32Host = QStringLiteral("127.0.0.1");
    QString oscAddress = QStringLiteral("/vxsound");
    int mixerPort = 10023;
    QString mixerIp = QStringLiteral("127.0.0.1");
    int mixerStart = 0, mixerEnd = 0;
    // The address every listening port is bound to; empty: every interface.
    QString listenAddress;
    // "Show lock": only the peers of the allow list may connect.
    bool showLock = false;
    QString showLockAllow = QStringLiteral("127.0.0.1");
    int editTop = -1, editLeft = -1; // -1: main window top/left + 100
    FontSpec font;

    // Section "CueFile".
    QString lastCueFile = QStringLiteral("No File");
    // Section "RecentFiles", newest first.
    QStringList recentFiles;
    // Section "DMX".
    bool dmxUsb = true;
    QString artPort;
    // Section "Speakers": the device list at the last shutdown.
    QStringList speakerNames;

    // Reads every key; unreadable values, numbers outside their sane range
    // and texts beyond their sane length take their defaults, and the window
    // placement is fitted to the screens there are.
    void load(const IniFile& ini);
    // Fits the window into the screens' areas (`screens`: where windows may
    // go, without panels): a window that with its frame lies wholly on them
    // stays; any other is made to fit the screen that shows most of its
    // title bar (smaller where it must be, moved in where it sticks out), or,
    // when none shows it, the first screen from the design place. A cue edit
    // dialog stored on no screen goes beside the main window again. Without
    // screens only plain bounds hold.
    void fitToScreens(const QList<QRect>& screens);
    // Writes the keys that shutdown owns. Window placement is written only
    // when the window is neither maximised nor minimised.
    void saveAtShutdown(IniFile& ini, bool windowNormal) const;
};

// Where tessaly.ini lives: beside the program when that folder is writable,
// otherwise in the user's configuration folder.
QString defaultSettingsPath();

} // namespace tessaly
