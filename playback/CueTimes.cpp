/*
 * Builds a CueTimes snapshot for one row from the engine's channel position and the row's start
 * and stop cells. A loop or vamp still inside its stop point is timed as one pass; one past it is
 * timed to the end of its file. The fade fields come from the engine's volume slide.
 */
#include "playback/CueTimes.h"

#include <algorithm>

#include "core/Helpers.h"
#include "show/CueTable.h"

namespace tessaly::playback {

using show::Col;

CueTimes cueTimes(const show::CueTable& table, const audio::Engine& engine, int row) {
    CueTimes t;
    if (!table.isRow(row))
        return t;
    const show::RowRuntime& rt = table.runtime(row);
    // No channel, or a negative position, leaves the result with known false and every time at
    // zero.
    const std::int64_t bytes = rt.source ? engine.position(rt.source) : -1;
    if (bytes < 0)
        return t;
    t.known = true;
    t.position = engine.bytesToSeconds(rt.source, bytes);
    const double start = FloatOf(table.cell(Col::StartTime, row));
    const double stop = FloatOf(table.cell(Col::StopTime, row));
    t.elapsed = t.position - start;
    // A positive playLength wins; otherwise the length is stop minus start, and 0 when stop is not
    // after start.
    t.length = rt.playLength > 0 ? rt.playLength : std::max(0.0, stop - start);
    const QString loop = table.cell(Col::LoopMode, row);
    // A loop jumps back at its stop point; a vamp let go plays on past it to
    // the end of its file, and is timed to that end.
    const bool loops = loop == QLatin1String("1") || loop == QLatin1String("2");
    // Allows 0.05 s of slack: position 10.03 with stop 10.0 still counts as inside the loop.
    if (loops && stop > start && t.position <= stop + 0.05) {
        t.looping = true;
        t.length = stop - start;
    } else if (loops && stop > start) {
        const std::int64_t fileBytes = engine.length(rt.source);
        // Past the stop point the length runs to the file's end: start 2 and a 30 s file give 28.
        // A file length of 0 falls back to the stop point.
        const double file = fileBytes > 0 ? engine.bytesToSeconds(rt.source, fileBytes) : stop;
        t.length = std::max(t.length, file - start);
    }
    t.remaining = t.length - t.elapsed;
    double fadeLeft = 0;
    float target = 0;
    // Only a slide with time left is reported; a target of 0 or below counts as fading out.
    if (engine.volumeSlide(rt.source, fadeLeft, target) && fadeLeft > 0) {
        t.fadeLeft = fadeLeft;
        t.fadingOut = target <= 0;
    }
    return t;
}

} // namespace tessaly::playback
