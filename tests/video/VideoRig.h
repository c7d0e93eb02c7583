/*
 * Test fixture that runs a Player on a null audio device, with a VideoLink talking to
 * PlayerServers that listen on free ports. SetUp starts the audio and creates empty media files.
 * build() then fills the cue table, creates the player, opens every server slot and attaches the
 * link. Tests connect scripted players, then arm a row and go; TearDown detaches the link before
 * destroying it and the player.
 */
#pragma once
// A show on the real player (null output device) with the video link on
// real servers on free ports, and scripted players connecting to them.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <QFile>
#include <QTemporaryDir>

#include "core/Wait.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "show/CueTable.h"
#include "support/QuietPlayerView.h"
#include "support/ScriptedPrompter.h"
#include "support/ScriptedVideoPlayer.h"
#include "video/PlayerServers.h"
#include "video/VideoLink.h"

namespace tessaly::video::test {

using show::Col;
using tessaly::test::ScriptedVideoPlayer;

class RecorderView final : public tessaly::test::QuietPlayerView {
public:
    void selectRow(int row) override { selected = row; }
    void setLineColor(int row, int color) override { colors[row] = color; }
    void resetLineColor(int row) override { colors.erase(row); }
    // Column 3 goes to timeCells; every other column goes to countdown.
    void setTimeCell(int row, int column, const QString& text) override {
        (column == 3 ? timeCells : countdown)[row] = text;
    }
    // Only timeCells is cleared; a row's countdown text stays until it is set again.
    void clearTimeCells(int row) override { timeCells.erase(row); }
    void setCueTimeLabel(const QString& text) override { cueTime = text; }
    void showNotice(const QString& title, const QString& text) override {
        notices.push_back({title, text});
    }

    std::vector<std::pair<QString, QString>> notices; // title, text
    std::map<int, int> colors;
    std::map<int, QString> timeCells; // column 3: the position
    std::map<int, QString> countdown; // column 4: a fade's seconds to go
    QString cueTime;
    int selected = -1;
};

class VideoRig : public ::testing::Test {
protected:
    // Same record separator as ScriptedVideoPlayer::kSep, so expected bytes match what the players
    // split on.
    static constexpr char RS = 30;

    void SetUp() override {
        audio = std::make_unique<playback::AudioDevices>("null", 1);
        playback::AudioStartSettings start;
        start.setMVol = false;
        audio->startup(start);
        // The files stay empty, so they exist for the cues to find, but their media has no length.
        for (const char* name : {"clip.mp4", "pic.jpg", "other.mp4"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    void TearDown() override {
        if (link)
            link->detach();
        link.reset();
        player.reset();
    }

    // One cue per entry: type, file field, action, then any other cells.
    struct Cue {
        QString type;
        QString field;
        QString action = QStringLiteral("0");
        std::map<Col, QString> cells;
    };
    void build(const std::vector<Cue>& cues, VideoTimes times = quick()) {
        // Sizes the table to the number of cues before any cell is set.
        table.beginRebuild(static_cast<int>(cues.size()));
        for (int r = 0; r < static_cast<int>(cues.size()); ++r) {
            const Cue& c = cues[static_cast<std::size_t>(r)];
            std::map<Col, QString> cells = {
                {Col::CueType, c.type},     {Col::FileName, c.field},   {Col::CueAction, c.action},
                {Col::EndLeftLevel, "100"}, {Col::EndRightLevel, "80"}, {Col::MixTime, "20"},
                {Col::VideoTop, "0"},       {Col::VideoLeft, "0"},      {Col::VideoBottom, "100"},
                {Col::VideoRight, "100"},   {Col::Speed, "0"},          {Col::Advance, "0"},
                {Col::AutoPlay, "0"},       {Col::LoopMode, "0"},       {Col::XFade, "0"},
                {Col::FadeTime, "0"},       {Col::NetVideoPorts, "1"},  {Col::TriggerCue, "0"},
            };
            // A cue's own cells override the defaults, which are all set in column order
            // afterwards.
            for (const auto& [col, text] : c.cells)
                cells[col] = text;
            for (const auto& [col, text] : cells)
                table.setCell(col, r, text);
        }
        player = std::make_unique<playback::Player>(*audio, table, view);
        player->setCueFolder(dir.path());
        for (int slot = 0; slot < SlotCount; ++slot)
            ASSERT_TRUE(servers.listen(slot, 0));
        link = std::make_unique<VideoLink>(*player, table, view, servers, times);
        link->attach();
    }
    static VideoTimes quick() {
        VideoTimes t;
        t.openWaitMs = 3000;
        t.netOpenWaitMs = 1000;
        // Long enough that the watchdog does not fire in ordinary tests; a test lowers it to
        // exercise it.
        t.watchdogMs = 45000;
        return t;
    }

    // A player that acknowledges every "open" at once.
    void connect(ScriptedVideoPlayer& p, int slot, QByteArray ack = QByteArray("open") + RS) {
        ASSERT_TRUE(p.connectTo(servers.port(slot)));
        ASSERT_TRUE(WaitUntil([&] { return servers.connected(slot); }, 3000));
        // An empty ack installs no rules, so the player never acknowledges an open. The "open"
        // rule does not match "xopen", because matching is by prefix, so each verb needs its own
        // rule.
        if (!ack.isEmpty())
            p.answer("open", ack);
        if (!ack.isEmpty())
            p.answer("xopen", ack);
    }
    void arm(int row) {
        player->setSelectedRow(row);
        player->ClickCueList();
    }
    void go() { player->PlayaFile(QStringLiteral("test"), false); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Lets expected bytes be written readably, for example "play/infade2000/" becomes play RS
    // infade2000 RS.
    static QByteArray wire(QByteArray s) {
        s.replace('/', RS);
        return s;
    }

    QTemporaryDir dir;
    tessaly::test::ScriptedPrompter prompter;
    RecorderView view;
    show::CueTable table;
    std::unique_ptr<playback::AudioDevices> audio;
    PlayerServers servers;
    std::unique_ptr<playback::Player> player;
    // Members are destroyed in reverse order, so link and player go before the servers, table and
    // view they use.
    std::unique_ptr<VideoLink> link;
};

} // namespace tessaly::video::test
