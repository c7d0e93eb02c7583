#include "app/RunningCues.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/Engine.h"
#include "core/Helpers.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly {

using show::Col;

double RunningCue::progress() const {
    if (waiting)
        return length > 0 ? std::clamp(1.0 - remaining / length, 0.0, 1.0) : 0.0;
    if (length <= 0)
        return 0;
    const double pass = looping && loopLength > 0 ? std::fmod(elapsed, loopLength) : elapsed;
    return std::clamp(pass / (looping && loopLength > 0 ? loopLength : length), 0.0, 1.0);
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
        const QString file = table.cell(Col::FileName, r).trimmed();
        const double start = FloatOf(table.cell(Col::StartTime, r));
        const double stop = FloatOf(table.cell(Col::StopTime, r));
        if (file == QLatin1String("0")) {
            c.waiting = true;
            c.remaining = std::max(0.0, rt.delayRemaining);
            // The wait is the cue's mix time, in tenths of a second.
            c.length = std::max(c.remaining, FloatOf(table.cell(Col::MixTime, r)) / 10.0);
            out.push_back(c);
            continue;
        }
        const std::int64_t bytes = rt.source ? engine.position(rt.source) : -1;
        if (bytes >= 0) {
            c.hasTimes = true;
            c.elapsed = std::max(0.0, engine.bytesToSeconds(rt.source, bytes) - start);
            c.length = rt.playLength > 0 ? rt.playLength : std::max(0.0, stop - start);
            const QString loop = table.cell(Col::LoopMode, r);
            c.looping = loop == QLatin1String("1") || loop == QLatin1String("2");
            if (c.looping)
                c.loopLength = std::max(0.0, stop - start);
            c.remaining = std::max(0.0, c.length - c.elapsed);
        }
        out.push_back(c);
    }
    return out;
}

} // namespace tessaly
