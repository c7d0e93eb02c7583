#include "app/AppSettings.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>

#include "core/IniFile.h"
#include "core/ProgramFiles.h"
#include "core/SettingLimits.h"

namespace tessaly {
namespace {
const QString S = QStringLiteral("Settings");
using limits::kMaxDevice;
using limits::kMaxFadeTenths;
using limits::kMaxMixerChannel;
using limits::kMaxPort;
constexpr int kMaxBufferMs = 5000;
constexpr int kMaxDoubleGoGuardMs = 5000;
// Sane lengths of text settings: formats, styles and keywords; names, hosts
// and addresses; paths.
constexpr int kMaxShort = 64;
constexpr int kMaxName = 255;
constexpr int kMaxPath = 4096;
// Height of the strip at a window's top that must be on a screen (its title bar).
constexpr qint64 kTitleStrip = 30;
// What a window manager adds around the window: the title bar and the borders.
constexpr qint64 kFrameWidth = 8;
constexpr qint64 kFrameHeight = kTitleStrip + 8;

// The screens' areas that windows may take (without panels and task bars),
// when there is a display to ask.
QList<QRect> screenAreas() {
    QList<QRect> areas;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* screen : QGuiApplication::screens())
            areas << screen->availableGeometry();
    return areas;
}

// How much of a rectangle (in 64-bit arithmetic: stored numbers may be
// anything) lies on a screen area.
qint64 overlap(qint64 x, qint64 y, qint64 w, qint64 h, const QRect& s) {
    const qint64 width = std::min(x + w, qint64(s.x()) + s.width()) - std::max(x, qint64(s.x()));
    const qint64 height = std::min(y + h, qint64(s.y()) + s.height()) - std::max(y, qint64(s.y()));
    return width > 0 && height > 0 ? width * height : 0;
}

bool onAScreen(qint64 x, qint64 y, qint64 w, qint64 h, const QList<QRect>& screens) {
    for (const QRect& s : screens)
        if (overlap(x, y, w, h, s) > 0)
            return true;
    return false;
}

// Whether the screens together show all of a rectangle.
bool covered(qint64 x, qint64 y, qint64 w, qint64 h, const QList<QRect>& screens) {
    constexpr qint64 kFar = qint64(1) << 20;
    if (std::abs(x) > kFar || std::abs(y) > kFar || w > kFar || h > kFar)
        return false;
    QRegion outside{QRect(int(x), int(y), int(w), int(h))};
    for (const QRect& s : screens)
        outside -= s;
    return outside.isEmpty();
}
} // namespace

void AppSettings::fitToScreens(const QList<QRect>& screens) {
    const AppSettings d;
    if (width <= 0 || height <= 0) {
        width = d.width;
        height = d.height;
    }
    const bool editPlaced = screens.isEmpty() ? std::abs(qint64(editLeft)) <= 16384 &&
                                                    std::abs(qint64(editTop)) <= 16384
                                              : onAScreen(editLeft, editTop, 1, 1, screens);
    if ((editTop != -1 || editLeft != -1) && !editPlaced) {
        editTop = d.editTop;
        editLeft = d.editLeft;
    }
    if (screens.isEmpty()) {
        // No display to ask: plain bounds.
        constexpr int kBound = 16384;
        if (width > kBound || height > kBound) {
            width = d.width;
            height = d.height;
        }
        if (std::abs(qint64(left)) > kBound || std::abs(qint64(top)) > kBound) {
            left = d.left;
            top = d.top;
        }
        return;
    }
    // The window with its frame fits where it was: it stays there (across
    // two screens too).
    if (covered(left, top, qint64(width) + kFrameWidth, qint64(height) + kFrameHeight, screens))
        return;
    // Otherwise it is fitted into the screen that shows most of its title
    // bar, or put at the design place on the first screen when none does:
    // smaller where it must be, moved in where it sticks out.
    const QRect* area = nullptr;
    qint64 most = 0;
    for (const QRect& s : screens) {
        const qint64 o = overlap(left, top, width, kTitleStrip, s);
        if (o > most) {
            most = o;
            area = &s;
        }
    }
    if (!area) {
        area = &screens.first();
        left = area->x() + d.left;
        top = area->y() + d.top;
    }
    width =
        int(std::clamp(qint64(width), qint64(1), std::max(qint64(1), area->width() - kFrameWidth)));
    height = int(
        std::clamp(qint64(height), qint64(1), std::max(qint64(1), area->height() - kFrameHeight)));
    left = int(
        std::clamp(qint64(left), qint64(area->x()),
                   std::max(qint64(area->x()), area->x() + area->width() - width - kFrameWidth)));
    top = int(std::clamp(
        qint64(top), qint64(area->y()),
        std::max(qint64(area->y()), area->y() + area->height() - height - kFrameHeight)));
}

void AppSettings::load(const IniFile& ini) {
    const AppSettings d; // defaults
    // A text longer than its sane length is damage (or mischief), never a
    // setting: it takes its default, so that no text can swamp the window.
    auto bounded = [&](const QString& section, const QString& key, const QString& def,
                       int maxLength) {
        const QString v = ini.readString(section, key, def);
        return v.size() > maxLength ? def : v;
    };
    auto str = [&](const char* key, const QString& def, int maxLength = kMaxName) {
        return bounded(S, QString::fromLatin1(key), def, maxLength);
    };
    auto num = [&](const char* key, int def) {
        return ini.readInteger(S, QString::fromLatin1(key), def);
    };
    // A number outside its sane range takes its default.
    auto ranged = [&](const char* key, int def, int lo, int hi) {
        const int v = num(key, def);
        return v < lo || v > hi ? def : v;
    };
    auto flag = [&](const char* key, bool def) {
        return ini.readBool(S, QString::fromLatin1(key), def);
    };

    noBeep = flag("NoBeep", d.noBeep);
    logging = num("Logging", d.logging);
    style = str("Style", d.style, kMaxShort);
    top = num("Top", d.top);
    left = num("Left", d.left);
    width = num("Width", d.width);
    height = num("Height", d.height);
    streamDeck = ranged("StreamDeck", d.streamDeck, 0, 2);
    playCaption = ranged("PlayCaption", d.playCaption, 0, 1);
    clkColor = num("ClkColor", d.clkColor);
    clock = str("Clock", d.clock, kMaxShort);
    linked = flag("Linked", d.linked);
    autoOpen = flag("AutoOpen", d.autoOpen);
    timerDir = flag("TimerDir", d.timerDir);
    darkColor = num("DarkColor", d.darkColor);
    setMVol = flag("SetMVol", d.setMVol);
    lastCueFile =
        bounded(QStringLiteral("CueFile"), QStringLiteral("Last"), d.lastCueFile, kMaxPath);
    keepAlive = flag("KeepAlive", d.keepAlive);
    stopAllWhenEditing = flag("StopAllEditing", d.stopAllWhenEditing);
    doubleGoGuardMs = ranged("DoubleGoGuard", d.doubleGoGuardMs, 0, kMaxDoubleGoGuardMs);
    outputMeters = flag("OutputMeters", d.outputMeters);
    fadeDur = ranged("FadeDur", d.fadeDur, 0, kMaxFadeTenths);
    cueVolume = ranged("CueVolume", d.cueVolume, 0, limits::kMaxCueVolume);
    volumeCurve = ranged("VolumeCurve", d.volumeCurve, 0, 2);
    cueType = ranged("CueType", d.cueType, 0, 8);
    advance = ranged("Advance", d.advance, 0, 5);
    textColor = num("TextColor", d.textColor);
    bgndColor = num("BgndColor", d.bgndColor);
    speakers = ranged("Speakers", d.speakers, 0, 0xFFFF);
    deviceName = str("DeviceName", d.deviceName);
    device = ranged("Device", d.device, 1, kMaxDevice);
    midiInPort = str("MidiInPort", d.midiInPort);
    midiOutPort = str("MidiOutPort", d.midiOutPort);
    midiChannel = ranged("MidiChannel", d.midiChannel, 0, 16); // 0: every channel
    bumpWait = ranged("BumpWait", d.bumpWait, 1, 10000);
    // 0 or less leaves the device its own buffer; at most 5 s.
    bufferLen = ranged("BufferLen", d.bufferLen, std::numeric_limits<int>::min(), kMaxBufferMs);
    reminder = flag("Reminder", d.reminder);
    restore = flag("Restore", d.restore);
    autoIncrement = flag("AutoIncrement", d.autoIncrement);
    autoIncVal = ranged("AutoIncVal", d.autoIncVal, 1, 1000);
    playKey = num("PlayKey", d.playKey);
    addPgDn = flag("AddPgDn", d.addPgDn);
    ReadFont(ini, S, font);
    videoPort = str("VideoPort", d.videoPort, kMaxShort);
    secondVideo = str("SecondVideo", d.secondVideo, kMaxShort);
    netPort = ranged("NetPort", d.netPort, 0, 65534); // and NetPort + 1; 0: free ports
    lightPort = num("LightPort", d.lightPort);
    netVideo = ranged("NetVideo", d.netVideo, 0, 65532); // four ports; 0: free ports
    syncPort = str("SyncPort", d.syncPort, kMaxShort);
    sendPlay = flag("SendPlay", d.sendPlay);
    getPlay = flag("GetPlay", d.getPlay);
    syncUdp = flag("SyncUDP", d.syncUdp);
    syncIp = str("SyncIP", d.syncIp);
    if (getPlay)
        sendPlay = false; // a receiving machine never sends
    runMode = ranged("Runmode", d.runMode, 0, 5);
    addControl = flag("AddControl", d.addControl);
    autoColor = flag("Autocolor", d.autoColor);
    mruMax = ranged("MRUMax", d.mruMax, 0, 50);
    allSpeakers = flag("Allspeakers", d.allSpeakers);
    bassLevel = ranged("BassLevel", d.bassLevel, 0, 1);
    masterLevel = ranged("MasterLevel", d.masterLevel, 0, 100);
    noctane = flag("Noctane", d.noctane);
    oscSend = ranged("OSCSend", d.oscSend, 0, kMaxPort);
    oscHost = str("OSCHost", d.oscHost);
    oscListen = ranged("OSCListen", d.oscListen, 0, kMaxPort);
    x32Port = ranged("X32Port", d.x32Port, 0, 65535);
    x32Host = str("X32Host", d.x32Host);
    oscAddress = str("OSCAddress", d.oscAddress);
    mixerPort = ranged("Mixer Port", d.mixerPort, 0, kMaxPort);
    mixerIp = str("Mixer IP", d.mixerIp);
    // The range is one value: a part beyond the mixer's channels, or an end
    // before the start, is no range (never "20-0", which no Save could store).
    const int start = num("Mixer Start", d.mixerStart), end = num("Mixer End", d.mixerEnd);
    const bool range = start >= 0 && end >= start && end <= kMaxMixerChannel;
    mixerStart = range ? start : d.mixerStart;
    mixerEnd = range ? end : d.mixerEnd;
    listenAddress = str("ListenAddress", d.listenAddress);
    showLock = flag("ShowLock", d.showLock);
    showLockAllow = str("ShowLockAllow", d.showLockAllow, kMaxPath);
    editTop = num("EditTop", d.editTop);
    editLeft = num("EditLeft", d.editLeft);

    fitToScreens(screenAreas());

    recentFiles.clear();
    const QString R = QStringLiteral("RecentFiles");
    const int count = ini.readInteger(R, QStringLiteral("Count"), 0);
    for (int i = 0; i < count && i < 1000; ++i) {
        const QString item = bounded(R, QStringLiteral("Item%1").arg(i), QString(), kMaxPath);
        if (!item.isEmpty())
            recentFiles << item;
    }

    dmxUsb = ini.readBool(QStringLiteral("DMX"), QStringLiteral("USB"), d.dmxUsb);
    artPort = bounded(QStringLiteral("DMX"), QStringLiteral("ArtPort"), d.artPort, kMaxName);

    speakerNames.clear();
    for (int i = 0; ini.valueExists(QStringLiteral("Speakers"), QString::number(i)); ++i)
        speakerNames << bounded(QStringLiteral("Speakers"), QString::number(i), QString(),
                                kMaxName);
}

void AppSettings::saveAtShutdown(IniFile& ini, bool windowNormal) const {
    auto str = [&](const char* key, const QString& v) {
        ini.writeString(S, QString::fromLatin1(key), v);
    };
    auto num = [&](const char* key, int v) { ini.writeInteger(S, QString::fromLatin1(key), v); };
    auto flag = [&](const char* key, bool v) { ini.writeBool(S, QString::fromLatin1(key), v); };

    str("Style", style);
    if (windowNormal) {
        num("Top", top);
        num("Left", left);
        num("Width", width);
        num("Height", height);
    }
    num("StreamDeck", streamDeck);
    num("PlayCaption", playCaption);
    num("ClkColor", clkColor);
    flag("Linked", linked);
    flag("AutoOpen", autoOpen);
    flag("TimerDir", timerDir);
    num("DarkColor", darkColor);
    flag("SetMVol", setMVol);
    flag("KeepAlive", keepAlive);
    flag("StopAllEditing", stopAllWhenEditing);
    num("DoubleGoGuard", doubleGoGuardMs);
    flag("OutputMeters", outputMeters);
    num("VolumeCurve", volumeCurve);
    str("MidiInPort", midiInPort);
    str("MidiOutPort", midiOutPort);
    flag("Reminder", reminder);
    flag("Restore", restore);
    flag("AutoIncrement", autoIncrement);
    if (runMode != 2) // the Num Pad mode uses its own Play key
        num("PlayKey", playKey);
    flag("AddPgDn", addPgDn);
    str("SecondVideo", secondVideo.toUpper());
    flag("SendPlay", sendPlay);
    flag("GetPlay", getPlay);
    flag("SyncUDP", syncUdp);
    num("Runmode", runMode);
    num("MasterLevel", masterLevel);
    flag("ShowLock", showLock);
    num("EditTop", editTop);
    num("EditLeft", editLeft);
    WriteFont(ini, S, font);

    ini.writeString(QStringLiteral("CueFile"), QStringLiteral("Last"), lastCueFile);

    const QString R = QStringLiteral("RecentFiles");
    ini.eraseSection(R);
    ini.writeInteger(R, QStringLiteral("Count"), static_cast<int>(recentFiles.size()));
    for (int i = 0; i < recentFiles.size(); ++i)
        ini.writeString(R, QStringLiteral("Item%1").arg(i), recentFiles[i]);

    ini.eraseSection(QStringLiteral("Speakers"));
    for (int i = 0; i < speakerNames.size(); ++i)
        ini.writeString(QStringLiteral("Speakers"), QString::number(i), speakerNames[i]);
}

QString defaultSettingsPath() {
    return settingsFile(QStringLiteral("tessaly.ini"));
}

} // namespace tessaly
