/*
 * Lists the running cues by walking every table row and keeping those active or faded to a pause,
 * then orders them for display. A row whose file name is "0" is a wait cue timed from its delay;
 * other rows take their times from playback::cueTimes.
 */
#include "app/RunningCues.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/Engine.h"
#include "core/Helpers.h"
#include "core/TimeText.h"
#include "playback/CueTimes.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly {

using show::Col;

double RunningCue::progress() const {
    if (waiting)
        return length > 0 ? std::clamp(1.0 - remaining / length, 0.0, 1.0) : 0.0;
    if (length <= 0)
        return 0;
    return std::clamp(elapsed / length, 0.0, 1.0);
}

std::vector<RunningCue> runningCues(const show::CueTable& table, const audio::Engine& engine) {
    std::vector<RunningCue> out;
    for (int r = 0; r < table.rowCount(); ++r) {
        const show::RowRuntime& rt = table.runtime(r);
        if (!rt.active && !rt.fadeToPause)
            continue;
        RunningCue c;
        c.row = r;
        c.name = table.description(r);
        c.paused =
            rt.fadeToPause || (rt.mixer && engine.state(rt.mixer) == audio::PlayState::Paused);
        if (table.cell(Col::FileName, r).trimmed() == QLatin1String("0")) {
            c.waiting = true;
            c.remaining = std::max(0.0, rt.delayRemaining);
            // The wait is the cue's mix time, in tenths of a second.
            c.length = std::max(c.remaining, FloatOf(table.cell(Col::MixTime, r)) / 10.0);
            out.push_back(c);
            continue;
        }
        const playback::CueTimes t = playback::cueTimes(table, engine, r);
        // With unknown times the cue is still listed, hasTimes false, so it sorts after the
        // counting cues.
        if (t.known) {
            c.hasTimes = true;
            c.elapsed = std::max(0.0, t.elapsed);
            c.length = t.length;
            c.looping = t.looping;
            c.remaining = std::max(0.0, t.remaining);
            c.fadeLeft = t.fadeLeft;
            c.fadingOut = t.fadingOut;
        }
        out.push_back(c);
    }
    return out;
}

void sortByTimeLeft(std::vector<RunningCue>& cues) {
    std::stable_sort(cues.begin(), cues.end(), [](const RunningCue& a, const RunningCue& b) {
        // Counting cues come before all others.
        if (a.counting() != b.counting())
            return a.counting();
        // By the whole seconds shown, so that cues a hair apart keep their order.
        if (a.counting() && leftSeconds(a.remaining) != leftSeconds(b.remaining))
            return leftSeconds(a.remaining) < leftSeconds(b.remaining);
        return a.row < b.row;
    });
}

} // namespace tessaly
