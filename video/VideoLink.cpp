// The protocol side of the video link: sending to the players, handling
// what they say, the watchdog, and the operator's controls on video cues.
#include "video/VideoLink.h"

#include <algorithm>
#include <cmath>
#include <QFileInfo>

#include "audio/sources/MediaDuration.h"
#include "core/Helpers.h"
#include "core/Log.h"
#include "core/PeerLog.h"
#include "core/Prompter.h"
#include "core/TimeText.h"
#include "playback/FileTypes.h"
#include "playback/Player.h"
#include "playback/PlayerView.h"
#include "playback/Transport.h"
#include "show/CueTable.h"
#include "video/PlayerMessages.h"

namespace tessaly::video {

using show::Col;

VideoLink::VideoLink(playback::Player& player, show::CueTable& table, playback::PlayerView& view,
                     PlayerServers& servers, VideoTimes times)
    : player_(player), table_(table), view_(view), servers_(servers), times_(times) {
    second_.secondary = true;
    second_.doneColor = kSecondDoneColor;
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(times_.watchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        // The player fell silent: said in the notice, never in a box.
        if (!mainConnected())
            view_.showNotice(QString(), QStringLiteral("Video Player NOT found!"));
        SendMsg(QStringLiteral("reset"));
        Side& side = player_.state().videoType == 5 ? second_ : main_;
        side.holding = false;
        reprepare(side);
        emit watchdogFired();
    });
    for (int slot = 0; slot < SlotCount; ++slot)
        peerLog_[static_cast<std::size_t>(slot)] = std::make_unique<PeerLog>(slotName(slot));
    fadeDisplay_.setInterval(1000);
    connect(&fadeDisplay_, &QTimer::timeout, this, &VideoLink::fadeDisplayTick);
    connect(&servers_, &PlayerServers::messageReceived, this, &VideoLink::onMessage);
    connect(&servers_, &PlayerServers::playerDisconnected, this, &VideoLink::onDisconnected);
    connect(&servers_, &PlayerServers::playerConnected, this, &VideoLink::onConnected);
}

VideoLink::~VideoLink() = default;

void VideoLink::detach() {
    watchdog_.stop();
    fadeDisplay_.stop();
    if (player_.links().video == this)
        player_.links().video = nullptr;
    player_.transport().video = {};
    player_.setVideoFileOf({});
}

void VideoLink::attach() {
    player_.links().video = this;
    playback::TransportVideo& v = player_.transport().video;
    v.pause = [this] { clickPause(); };
    v.resume = [this] { dvdresume(); };
    v.fade = [this](int row) { quickFade(row); };
    v.fadeAll = [this] { fadeAll(); };
    v.stopAll = [this] { stopAll(); };
    v.clearPaused = [this] { clearPaused(); };
    v.setVolume = [this](int type, int level) { setVolume(type, level); };
    player_.setVideoFileOf([this](bool main) { return fileOf(main); });
}

// --- Rows ---------------------------------------------------------------------

QString VideoLink::typeOf(int row) const {
    return table_.cell(Col::CueType, row).trimmed();
}

VideoLink::Side& VideoLink::sideOf(int row) {
    return sideOfType(typeOf(row));
}

int VideoLink::maskOf(int row) const {
    return IntOf(table_.cell(Col::NetVideoPorts, row)) & 15;
}

int VideoLink::connectedMask() const {
    int mask = 0;
    for (int n = 1; n <= 4; ++n)
        if (servers_.connected(networkSlot(n)))
            mask |= 1 << (n - 1);
    return mask;
}

bool& VideoLink::playing(int row) {
    const auto n = static_cast<std::size_t>(std::max(table_.rowCount(), row + 1));
    if (playing_.size() < n)
        playing_.resize(n, 0);
    return reinterpret_cast<bool&>(playing_[static_cast<std::size_t>(row)]);
}

int& VideoLink::rowStop(int row) {
    const auto n = static_cast<std::size_t>(std::max(table_.rowCount(), row + 1));
    if (rowStops_.size() < n)
        rowStops_.resize(n, kNoStop);
    return rowStops_[static_cast<std::size_t>(row)];
}

void VideoLink::recolor(int row) {
    if (table_.isRow(row))
        view_.resetLineColor(row);
}

// --- Sending ------------------------------------------------------------------

void VideoLink::sendTo(int slot, const QByteArray& bytes, const QString& logPrefix,
                       const QString& msg) {
    if (logLevel() > 0)
        Log(logPrefix + msg);
    // A player that is not connected misses the command; the show goes on.
    if (!servers_.send(slot, bytes) && logLevel() > 1)
        Log(QStringLiteral("Not sent, no ") + slotName(slot) + QStringLiteral(": ") + msg);
}

void VideoLink::SendHostMsg(const QString& msg) {
    sendTo(MainSlot, withSeparator(msg.toUtf8()), QStringLiteral("HostA: "), msg);
}

void VideoLink::SendSlaveMsg(const QString& msg) {
    sendTo(SecondarySlot, withSeparator(msg.toUtf8()), QStringLiteral("SlaveA: "), msg);
}

void VideoLink::SendMsg(const QString& msg) {
    ok_ = false;
    if (player_.state().videoType == 5)
        sendTo(SecondarySlot, withSeparator(msg.toUtf8()), QStringLiteral("To Secondary: "), msg);
    else
        sendTo(MainSlot, withSeparator(msg.toUtf8()), QStringLiteral("To Host: "), msg);
}

void VideoLink::SendNetVideo(const QString& netcmd, int connection) {
    if (logLevel() > 0)
        Log(QStringLiteral("Send ") + netcmd + QStringLiteral(" to ") +
            QString::number(connection));
    const QByteArray bytes = withSeparator(netcmd.toUtf8());
    for (int n = 1; n <= 4; ++n) {
        if (!(connection & (1 << (n - 1))))
            continue;
        const int slot = networkSlot(n);
        if (!servers_.connected(slot)) {
            if (netcmd.startsWith(QLatin1String("open")))
                ask(QStringLiteral("No Network Player"),
                    QStringLiteral("There is not a networked player connected as ") +
                        QString::number(n) + QStringLiteral("."),
                    MsgKind::Error, BtnOk, BtnOk);
            continue;
        }
        servers_.send(slot, bytes);
        int& playingRow = portPlayingRow_[static_cast<std::size_t>(n - 1)];
        if (netcmd.startsWith(QLatin1String("play")))
            playingRow = player_.state().selectedRow;
        else if ((netcmd.contains(QLatin1String("outfade")) ||
                  netcmd.startsWith(QLatin1String("stop"))) &&
                 table_.isRow(playingRow))
            view_.setLineColor(playingRow, kNetDoneColor);
    }
}

void VideoLink::gotoPosition(int tenths) {
    // To the player of the current video cue (the main one unless it is a
    // secondary cue).
    SendMsg(QStringLiteral("goto") + QString::number(std::max(0, tenths)));
}

void VideoLink::moveBy(int tenths) {
    Side& side = player_.state().videoType == 5 ? second_ : main_;
    side.lastPos = std::max(0, side.lastPos + tenths);
    gotoPosition(side.lastPos);
}

void VideoLink::restoreWindows() {
    if (servers_.connected(SecondarySlot))
        SendSlaveMsg(QStringLiteral("restore"));
    if (servers_.connected(MainSlot))
        SendHostMsg(QStringLiteral("restore"));
}

bool VideoLink::isVideoCue(int row) const {
    const QString type = typeOf(row);
    return table_.isRow(row) && (type == QLatin1String("4") || type == QLatin1String("5"));
}

double VideoLink::positionSeconds(int row) const {
    return isVideoCue(row) ? sideOfType(typeOf(row)).lastPos / 10.0 : 0.0;
}

double VideoLink::lengthSeconds(int row) {
    if (!isVideoCue(row))
        return 0.0;
    Side& side = sideOfType(typeOf(row));
    // A cue that ends at its own end point runs to there; otherwise to the
    // end of the media. Never shorter than where the player already is.
    const double length = side.end > 0 ? side.end / 10.0 : mediaSeconds(side);
    return std::max(length, side.lastPos / 10.0);
}

double VideoLink::mediaSeconds(Side& side) const {
    // Read once per file, and only when asked for (not while cues are armed);
    // a live feed or a web address has no length to read.
    if (side.file != side.measuredFile) {
        side.measuredFile = side.file;
        const QString path = resolve(side.file);
        side.fileSeconds = QFileInfo(path).isFile()
                               ? std::max(0.0, audio::mediaDurationSeconds(path.toStdString()))
                               : 0.0;
    }
    return side.fileSeconds;
}

// --- The fade countdown ---------------------------------------------------------

void VideoLink::startFadeDisplay(int row, int fadeMs) {
    fadeRow_ = row;
    fadeSeconds_ = static_cast<int>(std::lround(fadeMs / 1000.0));
    fadeCounter_ = 0;
    fadeDisplay_.start();
}

void VideoLink::fadeDisplayTick() {
    ++fadeCounter_;
    if (fadeCounter_ < fadeSeconds_ && table_.isRow(fadeRow_)) {
        view_.setTimeCell(fadeRow_, 4, minutesSeconds(fadeSeconds_ - fadeCounter_));
        return;
    }
    fadeDisplay_.stop();
    if (table_.isRow(fadeRow_)) {
        view_.setTimeCell(fadeRow_, 4, QString());
        table_.runtime(fadeRow_).active = false;
    }
    fadeRow_ = -1;
}

void VideoLink::setVolume(int type, int level) {
    // Ended by the separator, so that it cannot run into the next command.
    const QString msg = QStringLiteral("setvol") + QString::number(level);
    if (type == 4)
        sendTo(MainSlot, withSeparator(msg.toUtf8()), QStringLiteral("HostA: "), msg);
    else if (type == 5)
        sendTo(SecondarySlot, withSeparator(msg.toUtf8()), QStringLiteral("SlaveA: "), msg);
}

// --- Receiving ----------------------------------------------------------------

void VideoLink::onMessage(int slot, const QString& message) {
    if (slot == MainSlot)
        HandlePlayerResponse(message);
    else if (slot == SecondarySlot)
        HandleSlaveResponse(message);
    else
        HandleNetPlayerResponse(message, slot - NetSlot1 + 1);
}

void VideoLink::onDisconnected(int slot) {
    // Waits for this player's acknowledgement look at the connection and end now.
    Log(QStringLiteral("The ") + slotName(slot) + QStringLiteral(" went away"));
    if (slot == MainSlot || slot == SecondarySlot)
        playerChanged(slot == MainSlot ? main_ : second_);
}

// A player that comes after the cue was armed (started with the show, or
// restarted after it went away) is given that cue's media, so that the next
// GO shows it. A second connection beside a working player gets nothing: the
// commands still go to the first.
void VideoLink::onConnected(int slot) {
    if ((slot != MainSlot && slot != SecondarySlot) || servers_.connectionCount(slot) != 1)
        return;
    Side& side = slot == MainSlot ? main_ : second_;
    playerChanged(side);
    for (const QString& msg : side.prepared)
        sendToSide(side, msg);
    side.holding = !side.prepared.isEmpty();
}

void VideoLink::prepare(Side& side, const QString& msg) {
    SendMsg(msg);
    side.prepared << msg;
    // Held from the message that opens the media; a "goto" after a "stop"
    // positions nothing.
    if (msg.startsWith(QLatin1String("open")) || msg.startsWith(QLatin1String("xopen")) ||
        msg.startsWith(QLatin1String("livefeed")))
        side.holding = true;
}

void VideoLink::sendToSide(Side& side, const QString& msg) {
    if (side.secondary)
        SendSlaveMsg(msg);
    else
        SendHostMsg(msg);
}

void VideoLink::reprepare(Side& side) {
    const int row = side.preparedRow;
    if (side.holding || row != player_.state().selectedRow || !table_.isRow(row) || playing(row) ||
        side.prepared.isEmpty())
        return;
    // Only a preparation that opens media; positions alone go on with media
    // that is gone by now.
    const QString& first = side.prepared.first();
    if (!first.startsWith(QLatin1String("open")) && !first.startsWith(QLatin1String("xopen")) &&
        !first.startsWith(QLatin1String("livefeed")))
        return;
    if (!servers_.connected(side.secondary ? SecondarySlot : MainSlot))
        return;
    if (logLevel() > 0)
        Log(QStringLiteral("Cue ") + QString::number(row + 1) +
            QStringLiteral(" prepared again on the ") +
            slotName(side.secondary ? SecondarySlot : MainSlot));
    side.opened = false;
    for (const QString& msg : side.prepared)
        sendToSide(side, msg);
    side.holding = true;
}

void VideoLink::logMessage(int slot, const QString& line) {
    peerLog_[static_cast<std::size_t>(slot)]->write(line);
}

void VideoLink::HandlePlayerResponse(const QString& s) {
    ok_ = false;
    // One log line per message: a "debug" message is its own line.
    const bool debug = classifyPlayerMessage(s).kind == PlayerMsg::Debug;
    logMessage(MainSlot, (debug ? QStringLiteral("M") : QStringLiteral("MHandling: ")) + s);
    handleSideMessage(main_, s);
}

void VideoLink::HandleSlaveResponse(const QString& str) {
    ok_ = false;
    const bool debug = classifyPlayerMessage(str).kind == PlayerMsg::Debug;
    logMessage(SecondarySlot, (debug ? QStringLiteral("S") : QStringLiteral("SHandling: ")) + str);
    handleSideMessage(second_, str);
}

void VideoLink::playSent(Side& side) {
    if (side.saysShowing && servers_.connected(side.secondary ? SecondarySlot : MainSlot))
        ++side.showingOwed;
}

void VideoLink::playerChanged(Side& side) {
    side.saysShowing = false;
    side.showingOwed = 0;
    side.holding = false;
    side.opened = false;
    // Nothing plays on a player that went away or has just started: a GO on
    // one of its cues plays it.
    side.paused = false;
    side.done = true;
    const QLatin1String type = side.secondary ? QLatin1String("5") : QLatin1String("4");
    for (int r = 0; r < table_.rowCount(); ++r)
        if (typeOf(r) == type)
            playing(r) = false;
}

namespace {
// Messages about the media the player shows: positions and its ends.
bool aboutTheMedia(PlayerMsg kind) {
    switch (kind) {
    case PlayerMsg::Position:
    case PlayerMsg::DoneXF:
    case PlayerMsg::DonePF:
    case PlayerMsg::Done:
    case PlayerMsg::Paused:
    case PlayerMsg::PictXF:
    case PlayerMsg::Pict:
        return true;
    default:
        return false;
    }
}
} // namespace

void VideoLink::handleSideMessage(Side& side, const QString& s) {
    const bool main = !side.secondary;
    const PlayerMessage m = classifyPlayerMessage(s);
    playback::EngineState& st = player_.state();
    const int sel = st.selectedRow;
    if (m.kind == PlayerMsg::Showing) {
        side.saysShowing = true;
        side.showingOwed = std::max(0, side.showingOwed - 1);
        return;
    }
    // Sent before the player took the last play message: about the media it
    // showed before, not about the cue now playing.
    if (side.showingOwed > 0 && aboutTheMedia(m.kind)) {
        if (logLevel() > 1)
            Log(QStringLiteral("Left alone, from before the new media: ") + s);
        return;
    }
    switch (m.kind) {
    case PlayerMsg::Position:
        if (!m.positionInRange) {
            Log((main ? QStringLiteral("Main Problem: ") : QStringLiteral("Secondary Problem: ")) +
                s);
            return;
        }
        side.lastPos = static_cast<int>(m.position);
        positionReport(side, side.lastPos);
        if (main)
            ok_ = true;
        return;
    case PlayerMsg::Ok:
        ok_ = true;
        return;
    case PlayerMsg::Error:
        // What a player says comes over the network: the window's notice
        // (the message's log line is written on arrival), never a box in
        // front of the Play key.
        if (main) {
            // Only the player's own cue is the one that cannot be played: a
            // stray "error" must not stop the sound cue the operator is on.
            if (typeOf(sel) == QLatin1String("4"))
                st.unplayable = true;
            view_.showNotice(QStringLiteral("Check Host Computer"),
                             QStringLiteral("Host Player reports: ") + PeerLog::cut(m.rest));
        } else {
            st.unplayable = false;
            view_.showNotice(QStringLiteral("Check Secondary Configuration"),
                             QStringLiteral("Secondary Player reports: \n\r") +
                                 PeerLog::cut(m.rest) +
                                 QStringLiteral("\n\rYou may need to edit the cue."));
        }
        return;
    case PlayerMsg::Ping:
        if (main)
            watchdog_.start(times_.watchdogMs);
        return;
    case PlayerMsg::DoneXF:
        if (sel == side.videoRow && playback::IsPicture(side.file))
            player_.AdvAtend(main);
        return;
    case PlayerMsg::DonePF:
        if (table_.isRow(side.videoRow)) {
            table_.runtime(side.videoRow).fadeToPause = true;
            view_.setLineColor(side.videoRow, side.doneColor);
        }
        side.paused = true;
        side.done = true;
        player_.AdvAtend(main);
        return;
    case PlayerMsg::Done:
        sideDone(side, false);
        player_.AdvAtend(main);
        // A cue that stays selected after its media ended is played again
        // by the next GO: the player gets its media back.
        reprepare(side);
        return;
    case PlayerMsg::Paused:
        player_.AdvAtend(true);
        return;
    case PlayerMsg::PictXF:
        player_.AdvAtend(main);
        return;
    case PlayerMsg::Pict: {
        const int row = side.videoRow;
        if (table_.isRow(row))
            view_.setLineColor(row, kShowingColor);
        const bool video = playback::IsVideo(side.file) && !crossFade_;
        if (!(video && table_.cell(Col::CueAction, row).trimmed() != QLatin1String("2")))
            player_.AdvAtend(main);
        return;
    }
    case PlayerMsg::Open:
        side.opened = true;
        st.cueReady = true;
        return;
    case PlayerMsg::Debug: // logged on arrival
        return;
    case PlayerMsg::Showing:
    case PlayerMsg::Other:
        return;
    }
}

void VideoLink::sideDone(Side& side, bool afterFade) {
    (void)afterFade;
    for (const int row : {side.videoRow, side.prevRow, side.lastResumed})
        if (table_.isRow(row))
            view_.setLineColor(row, side.doneColor);
    if (table_.isRow(side.videoRow)) {
        view_.clearTimeCells(side.videoRow);
        playing(side.videoRow) = false;
    }
    side.done = true;
}

void VideoLink::HandleNetPlayerResponse(const QString& s, int p) {
    ok_ = false;
    const PlayerMessage m = classifyNetworkMessage(s);
    // One log line per message.
    logMessage(networkSlot(p), m.kind == PlayerMsg::Debug
                                   ? QStringLiteral("H") + s
                                   : QStringLiteral("Handling: ") + s + QStringLiteral(" from ") +
                                         QString::number(p));
    playback::EngineState& st = player_.state();
    const int sel = st.selectedRow;
    switch (m.kind) {
    case PlayerMsg::Ok:
        ok_ = true;
        break;
    case PlayerMsg::Error:
        if (isNetwork(sel) && (maskOf(sel) & (1 << (p - 1))))
            st.unplayable = true;
        view_.showNotice(QStringLiteral("Check Net Video"),
                         QStringLiteral("#") + QString::number(p) +
                             QStringLiteral(" Player reports: ") + PeerLog::cut(m.rest));
        break;
    case PlayerMsg::Open:
        // A repeated acknowledgement of one port counts once.
        ackTotal_ |= 1 << (p - 1);
        st.cueReady = true;
        break;
    case PlayerMsg::PictXF:
        player_.AdvAtend(true);
        break;
    case PlayerMsg::Pict: {
        if (table_.isRow(netRow_))
            view_.setLineColor(netRow_, kShowingColor);
        const QString file = TextBefore(QStringLiteral(";"), table_.cell(Col::FileName, netRow_));
        const bool video = playback::IsVideo(file) && !crossFade_;
        if (!(video && table_.cell(Col::CueAction, netRow_).trimmed() != QLatin1String("2")))
            player_.AdvAtend(true);
        break;
    }
    case PlayerMsg::DoneXF:
        player_.BumpRow(true);
        break;
    case PlayerMsg::DonePF:
        if (table_.isRow(netRow_))
            table_.runtime(netRow_).fadeToPause = true;
        if (table_.isRow(sel))
            view_.setLineColor(sel, kNetDoneColor);
        player_.BumpRow(true);
        break;
    case PlayerMsg::Done:
        for (const int row : {netRow_, lastNetRow_})
            if (table_.isRow(row))
                view_.setLineColor(row, kNetDoneColor);
        if (table_.isRow(netRow_)) {
            view_.clearTimeCells(netRow_);
            playing(netRow_) = false;
        }
        if (table_.cell(Col::Advance, sel).trimmed() == QLatin1String("1") && sel == netRow_)
            player_.BumpRow(false);
        break;
    default: // "debug" was logged on arrival
        break;
    }
}

// --- Finding and leaving players --------------------------------------------------

bool VideoLink::GetVHandle() {
    if (mainConnected())
        return true;
    ask(QString(), QStringLiteral("Video Player NOT found!"), MsgKind::Information, BtnOk, BtnOk);
    return false;
}

void VideoLink::leaveShow() {
    watchdog_.stop();
    for (Side* side : {&main_, &second_}) {
        side->prepared.clear();
        side->preparedRow = -1;
        side->holding = false;
    }
    if (servers_.connected(SecondarySlot))
        SendSlaveMsg(QStringLiteral("close"));
    if (servers_.connected(MainSlot))
        SendHostMsg(QStringLiteral("close"));
    SendNetVideo(QStringLiteral("stop"), 15);
}

// --- Operator controls --------------------------------------------------------------

void VideoLink::clickPause() {
    const int sel = player_.state().selectedRow;
    if (isNetwork(sel)) {
        SendNetVideo(QStringLiteral("cpause"), netMask_);
        return;
    }
    if (IntOf(typeOf(sel)) > 3) {
        SendMsg(QStringLiteral("cpause"));
        sideOf(sel).paused = true;
        view_.recolorLines();
    }
}

void VideoLink::cuePause() {
    const int sel = player_.state().selectedRow;
    SendMsg(QStringLiteral("pause"));
    sideOf(sel).paused = true;
    view_.recolorLines();
}

void VideoLink::quickFade(int row) {
    if (isNetwork(row)) {
        SendNetVideo(QStringLiteral("outfade1000"), netMask_);
        return;
    }
    SendMsg(QStringLiteral("outfade1000"));
    Side& side = sideOf(row);
    side.paused = false;
    // The fade ends what the player shows: a GO on that cue, even before the
    // player reports the end, plays it again.
    if (table_.isRow(side.videoRow))
        playing(side.videoRow) = false;
}

void VideoLink::fadeAll() {
    if (servers_.connected(SecondarySlot))
        SendSlaveMsg(QStringLiteral("outfade1000"));
    if (servers_.connected(MainSlot))
        SendHostMsg(QStringLiteral("outfade1000"));
    SendNetVideo(QStringLiteral("outfade1000"), 15);
    clearPaused();
    for (Side* side : {&main_, &second_})
        if (table_.isRow(side->videoRow))
            playing(side->videoRow) = false;
}

void VideoLink::stopAll() {
    // Stop All arms the selected cue again itself, after these.
    for (Side* side : {&main_, &second_}) {
        side->done = true;
        side->holding = false;
    }
    if (servers_.connected(SecondarySlot))
        SendSlaveMsg(QStringLiteral("stop"));
    if (servers_.connected(MainSlot))
        SendHostMsg(QStringLiteral("stop"));
    SendNetVideo(QStringLiteral("stop"), 15);
    std::fill(playing_.begin(), playing_.end(), 0);
}

void VideoLink::clearPaused() {
    main_.paused = false;
    second_.paused = false;
}

void VideoLink::stop(int row) {
    if (!table_.isRow(row))
        return;
    if (isNetwork(row)) {
        SendNetVideo(QStringLiteral("stop"), maskOf(row));
        view_.setLineColor(row, kNetDoneColor);
        return;
    }
    Side& side = sideOf(row);
    // Ended by the separator like every other command: a bare "stop" would run
    // into the next command the player receives.
    sendTo(side.secondary ? SecondarySlot : MainSlot, withSeparator(QByteArrayLiteral("stop")),
           side.secondary ? QStringLiteral("SlaveA: ") : QStringLiteral("HostA: "),
           QStringLiteral("stop"));
    side.paused = false;
    view_.setLineColor(row, side.doneColor);
    side.done = true;
    playing(row) = false;
    // "stop" clears the player, the armed cue's media with it.
    side.holding = false;
    reprepare(side);
}

} // namespace tessaly::video
