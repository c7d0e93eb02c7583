/*
 * Carries out the interpreter's host requests on whichever Player and AudioDevices the callbacks
 * return at the moment of each call, so with no player the calls do nothing, selectedRow gives -1
 * and selectRow gives false. Play, function-key and stop-all calls run while an OutsideCommand
 * object exists. "move" seeks the last sound by whole seconds, or hands a video move to
 * videoMover_.
 */
#include "remote/PlayerRemoteHost.h"

#include <cmath>

#include "core/Log.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "remote/sync/OutsideCommand.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly::remote {

PlayerRemoteHost::PlayerRemoteHost(const show::CueTable& table,
                                   std::function<QString()> cueFilePath,
                                   std::function<playback::Player*()> player,
                                   std::function<playback::AudioDevices*()> audio)
    : table_(table), cueFilePath_(std::move(cueFilePath)), player_(std::move(player)),
      audio_(std::move(audio)) {}

const show::CueTable& PlayerRemoteHost::table() const {
    return table_;
}

int PlayerRemoteHost::selectedRow() const {
    const playback::Player* p = player_();
    return p ? p->state().selectedRow : -1;
}

bool PlayerRemoteHost::selectRow(int row) {
    playback::Player* p = player_();
    if (!p || !table_.isRow(row))
        return false;
    // Only rows the table holds are selected; others are refused before the player is touched.
    p->setSelectedRow(row);
    return true;
}

void PlayerRemoteHost::ClickCueList() {
    if (playback::Player* p = player_())
        p->ClickCueList();
}

void PlayerRemoteHost::PlayaFile(const QString& trigger, bool bremote) {
    // The guard lives until this function returns, so it covers the whole play call.
    const OutsideCommand outside; // not passed on by play-button sync
    if (playback::Player* p = player_())
        p->playArmed(trigger, bremote);
}

void PlayerRemoteHost::PlayFkey(int key) {
    const OutsideCommand outside; // not passed on by play-button sync
    if (playback::Player* p = player_())
        p->PlayFkey(key);
}

void PlayerRemoteHost::btnStopAllClick() {
    const OutsideCommand outside; // not passed on by play-button sync
    if (playback::Player* p = player_())
        p->btnStopAllClick();
}

void PlayerRemoteHost::btnPauseClick() {
    if (playback::Player* p = player_())
        p->btnPauseClick();
}

void PlayerRemoteHost::btnNotClick() {
    if (playback::Player* p = player_())
        p->btnNotClick();
}

void PlayerRemoteHost::FadeAllClick() {
    if (playback::Player* p = player_())
        p->FadeAllClick();
}

QString PlayerRemoteHost::cueFilePath() const {
    return cueFilePath_ ? cueFilePath_() : QString();
}

bool PlayerRemoteHost::selectedIsVideo() const {
    const int row = selectedRow();
    // False when nothing is selected, since -1 is no row.
    return table_.isRow(row) && show::isVideoCode(table_.cell(show::Col::CueType, row));
}

void PlayerRemoteHost::moveVideo(int tenths) {
    if (videoMover_)
        videoMover_(tenths);
    else if (logLevel() > 0)
        Log(QStringLiteral("Video move ignored: no video player link"));
}

void PlayerRemoteHost::moveSound(int seconds) {
    playback::Player* p = player_();
    playback::AudioDevices* a = audio_();
    if (!p || !a)
        return;
    // The sound moved is the last one played, not the selected row.
    const int row = p->state().lastSoundRow;
    if (!table_.isRow(row))
        return;
    const audio::Handle source = table_.runtime(row).source;
    audio::Engine& engine = a->engine();
    const std::int64_t position = engine.position(source);
    // A source of 0 or a negative position means there is nothing to move.
    if (source == 0 || position < 0)
        return;
    // The position is truncated to whole seconds first: 12.7 s moved by -10 gives 2 s; 7.4 s moved
    // by -10 gives -3, and nothing moves.
    const double target = std::trunc(engine.bytesToSeconds(source, position)) + seconds;
    if (target < 0)
        return;
    engine.setPosition(source, engine.secondsToBytes(source, target));
}

} // namespace tessaly::remote
