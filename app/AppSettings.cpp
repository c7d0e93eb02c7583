#include "app/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/IniFile.h"

namespace tessaly {
namespace {
const QString S = QStringLiteral("Settings");
} // namespace

void AppSettings::load(const IniFile& ini) {
    const AppSettings d; // defaults
    auto str = [&](const char* key, const QString& def) {
        return ini.readString(S, QString::fromLatin1(key), def);
    };
    auto num = [&](const char* key, int def) {
        return ini.readInteger(S, QString::fromLatin1(key), def);
    };
    auto flag = [&](const char* key, bool def) {
        return ini.readBool(S, QString::fromLatin1(key), def);
    };

    noBeep = flag("NoBeep", d.noBeep);
    logging = num("Logging", d.logging);
    style = str("Style", d.style);
    top = num("Top", d.top);
    left = num("Left", d.left);
    width = num("Width", d.width);
    height = num("Height", d.height);
    streamDeck = num("StreamDeck", d.streamDeck);
    playCaption = num("PlayCaption", d.playCaption);
    clkColor = num("ClkColor", d.clkColor);
    clock = str("Clock", d.clock);
    linked = flag("Linked", d.linked);
    autoOpen = flag("AutoOpen", d.autoOpen);
    timerDir = flag("TimerDir", d.timerDir);
    darkColor = num("DarkColor", d.darkColor);
    setMVol = flag("SetMVol", d.setMVol);
    lastCueFile = ini.readString(QStringLiteral("CueFile"), QStringLiteral("Last"), d.lastCueFile);
    keepAlive = flag("KeepAlive", d.keepAlive);
    stopAllWhenEditing = flag("StopAllEditing", d.stopAllWhenEditing);
    fadeDur = num("FadeDur", d.fadeDur);
    cueVolume = num("CueVolume", d.cueVolume);
    volumeCurve = num("VolumeCurve", d.volumeCurve);
    cueType = num("CueType", d.cueType);
    advance = num("Advance", d.advance);
    textColor = num("TextColor", d.textColor);
    bgndColor = num("BgndColor", d.bgndColor);
    speakers = num("Speakers", d.speakers);
    deviceName = str("DeviceName", d.deviceName);
    device = num("Device", d.device);
    midiInPort = str("MidiInPort", d.midiInPort);
    midiOutPort = str("MidiOutPort", d.midiOutPort);
    midiChannel = num("MidiChannel", d.midiChannel);
    bumpWait = num("BumpWait", d.bumpWait);
    bufferLen = num("BufferLen", d.bufferLen);
    reminder = flag("Reminder", d.reminder);
    restore = flag("Restore", d.restore);
    autoIncrement = flag("AutoIncrement", d.autoIncrement);
    autoIncVal = num("AutoIncVal", d.autoIncVal);
    playKey = num("PlayKey", d.playKey);
    addPgDn = flag("AddPgDn", d.addPgDn);
    ReadFont(ini, S, font);
    videoPort = str("VideoPort", d.videoPort);
    secondVideo = str("SecondVideo", d.secondVideo);
    netPort = num("NetPort", d.netPort);
    lightPort = num("LightPort", d.lightPort);
    netVideo = num("NetVideo", d.netVideo);
    syncPort = str("SyncPort", d.syncPort);
    sendPlay = flag("SendPlay", d.sendPlay);
    getPlay = flag("GetPlay", d.getPlay);
    syncUdp = flag("SyncUDP", d.syncUdp);
    syncIp = str("SyncIP", d.syncIp);
    if (getPlay)
        sendPlay = false; // a receiving machine never sends
    runMode = num("Runmode", d.runMode);
    addControl = flag("AddControl", d.addControl);
    autoColor = flag("Autocolor", d.autoColor);
    mruMax = num("MRUMax", d.mruMax);
    allSpeakers = flag("Allspeakers", d.allSpeakers);
    bassLevel = num("BassLevel", d.bassLevel);
    masterLevel = num("MasterLevel", d.masterLevel);
    noctane = flag("Noctane", d.noctane);
    oscSend = num("OSCSend", d.oscSend);
    oscHost = str("OSCHost", d.oscHost);
    oscListen = num("OSCListen", d.oscListen);
    x32Port = num("X32Port", d.x32Port);
    x32Host = str("X32Host", d.x32Host);
    oscAddress = str("OSCAddress", d.oscAddress);
    mixerPort = num("Mixer Port", d.mixerPort);
    mixerIp = str("Mixer IP", d.mixerIp);
    mixerStart = num("Mixer Start", d.mixerStart);
    mixerEnd = num("Mixer End", d.mixerEnd);
    editTop = num("EditTop", d.editTop);
    editLeft = num("EditLeft", d.editLeft);

    recentFiles.clear();
    const QString R = QStringLiteral("RecentFiles");
    const int count = ini.readInteger(R, QStringLiteral("Count"), 0);
    for (int i = 0; i < count && i < 1000; ++i) {
        const QString item = ini.readString(R, QStringLiteral("Item%1").arg(i), QString());
        if (!item.isEmpty())
            recentFiles << item;
    }

    dmxUsb = ini.readBool(QStringLiteral("DMX"), QStringLiteral("USB"), d.dmxUsb);
    artPort = ini.readString(QStringLiteral("DMX"), QStringLiteral("ArtPort"), d.artPort);

    speakerNames.clear();
    for (int i = 0; ini.valueExists(QStringLiteral("Speakers"), QString::number(i)); ++i)
        speakerNames << ini.readString(QStringLiteral("Speakers"), QString::number(i), QString());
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
    const QString programDir = QCoreApplication::applicationDirPath();
    const QFileInfo dirInfo(programDir);
    if (dirInfo.isDir() && dirInfo.isWritable())
        return QDir(programDir).filePath(QStringLiteral("tessaly.ini"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return QDir(config).filePath(QStringLiteral("tessaly.ini"));
}

} // namespace tessaly
