/*
 * Converts between the two 0..100 level sliders and the engine's pan and volume, and cuts channel
 * lengths to hundredths of a second; the slack constants keep values read back as float from
 * losing a unit when truncated.
 */
#include "playback/Levels.h"

#include <algorithm>
#include <cmath>

namespace tessaly::playback {
namespace {
// Representation error of a value read back as float or computed from frames
// must not cost a whole unit when truncating (0.29 s is 28.999999... hundredths).
constexpr double kTruncSlack = 1e-6;
constexpr double kSliderSlack = 1e-4;
} // namespace

PanVolume CalcPanAndVolume(int left, int right) {
    PanVolume pv;
    pv.volume = std::max(left, right) / 100.0;
    // Equal levels, 0/0 included, give pan 0; when they differ, the divisor is the louder side,
    // which is then above 0.
    if (left == right)
        pv.pan = 0;
    else if (right < left)
        pv.pan = static_cast<double>(right) / left - 1.0;
    else
        pv.pan = 1.0 - static_cast<double>(left) / right;
    return pv;
}

LeftRight SlidersOfPlayingChannel(double pan, double volume) {
    auto slider = [](double v) {
        return std::clamp(static_cast<int>(std::trunc(v * 100.0 + kSliderSlack)), 0, 100);
    };
    // Pan 0.3 and volume 0.8 give left trunc(50 + slack) = 50 and right 80; a side below 0 clamps
    // to 0.
    if (pan > 0)
        return {slider(volume - pan), slider(volume)};
    return {slider(volume), slider(volume + pan)};
}

LeftRight CalcLRFromPanAndVolume(double pan, double volume) {
    const double v = volume * 100.0;
    auto level = [](double x) { return std::clamp(static_cast<int>(std::lround(x)), 0, 100); };
    // Pan -0.25 and volume 0.8 give left 80 and right lround(0.75 × 80) = 60.
    if (pan < 0)
        return {level(v), level((pan + 1.0) * v)};
    if (pan > 0)
        return {level((1.0 - pan) * v), level(v)};
    return {level(v), level(v)};
}

double truncToHundredths(double seconds) {
    // Zero, negative and NaN all give 0, since each fails seconds > 0.
    if (!(seconds > 0))
        return 0;
    return std::trunc(seconds * 100.0 + kTruncSlack) / 100.0;
}

double fixfilelength(const audio::Engine& engine, audio::Handle channel) {
    const std::int64_t bytes = engine.length(channel);
    if (bytes < 0)
        return 0;
    return truncToHundredths(engine.bytesToSeconds(channel, bytes));
}

} // namespace tessaly::playback
