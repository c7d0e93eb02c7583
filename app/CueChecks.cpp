/*
 * Walks the cue table row by row for the quick and slow checks, using flags in the player's
 * EngineState that the player also reads and clears. Each row is selected, then the walk waits for
 * cueReady and pauses for the time set in CueCheckTimes. The slow check also plays each playable
 * cue and stops it. Clearing cueCheck ends every wait early, and the loop stops there.
 */
#include "app/CueChecks.h"

#include "core/Wait.h"
#include "playback/Player.h"
#include "show/CueColumns.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly {

CueChecks::CueChecks(playback::Player& player, const show::CueTable& table,
                     std::function<void(int)> selectRow)
    : player_(player), table_(table), selectRow_(std::move(selectRow)) {}

void CueChecks::walk(bool slow) {
    // A second call while a walk is under way returns at once.
    if (running_)
        return;
    running_ = true;
    playback::EngineState& st = player_.state();
    // While the check runs, arming neither plays nor moves on by itself; Stop
    // All clears the check flag, which ends the walk.
    st.cueCheck = true;
    st.quietArming = true;
    for (int row = 0; row < table_.rowCount() && st.cueCheck; ++row) {
        selectRow_(row);
        // The walk goes on after 5000 ms even if the cue never reports ready.
        WaitUntil([&st] { return st.cueReady; }, 5000);
        if (!st.cueCheck)
            break;
        const QString type = table_.cell(show::Col::CueType, row).trimmed();
        if (slow) {
            // Control, video and unplayable cues are not played, but they still get the pause
            // between cues.
            if (!st.controlFlag && !st.videoFlag && !st.unplayable) {
                player_.PlayaFile(QStringLiteral("slow check"), false);
                WaitUntil([&st] { return !st.cueCheck; }, times_.slowPlay);
                // The cue is stopped whether its play time ran out or the check was ended.
                player_.StopPlay(row);
            }
            WaitUntil([&st] { return !st.cueCheck; }, times_.slowBetween);
        } else {
            // Sound cues get the afterSound pause and every other type gets afterOther. Both waits
            // end early once cueCheck is cleared.
            WaitUntil([&st] { return !st.cueCheck; },
                      type == show::CueCode::Sound ? times_.afterSound : times_.afterOther);
        }
    }
    // The flags are reset and everything is stopped after a finished walk and after one ended by
    // Stop All alike.
    st.cueCheck = false;
    st.quietArming = false;
    player_.btnStopAllClick();
    running_ = false;
}

} // namespace tessaly
