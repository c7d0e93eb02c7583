#pragma once
// Cue levels (left and right, 0..100) as the engine's volume and pan, and
// file lengths as the cue table shows them.
#include "audio/engine/Engine.h"

namespace tessaly::playback {

struct PanVolume {
    double pan = 0;    // -1 (left only) .. 1 (right only)
    double volume = 0; // 0..1
};

struct LeftRight {
    int left = 0;
    int right = 0;
};

// The louder side sets the volume; the quieter side becomes a pan towards the
// louder one: 100/50 is volume 1.0, pan -0.5.
PanVolume CalcPanAndVolume(int left, int right);

// The level sliders for a cue that is playing when it is armed, from its
// channel's pan and volume: the side the pan leans away from is lowered by
// the pan (truncated). Values read back from the engine are single precision
// (0.7 reads as 0.69999999); they still give 70.
LeftRight SlidersOfPlayingChannel(double pan, double volume);

// Pan and volume back to left and right levels (rounded): the side the pan
// leans away from is scaled by 1 - |pan|. Used by the pan slider and the
// live-level display.
LeftRight CalcLRFromPanAndVolume(double pan, double volume);

// A length in seconds cut (not rounded) to hundredths: 183.279 -> 183.27.
double truncToHundredths(double seconds);

// The channel's length in seconds, truncated to hundredths; 0 when unknown.
double fixfilelength(const audio::Engine& engine, audio::Handle channel);

} // namespace tessaly::playback
