#pragma once
// How volume and pan settings turn into linear channel gains.
namespace tessaly::audio {

enum class VolumeCurve { Linear, Logarithmic };

// volume 0..1 (clamped) -> linear gain. Linear: the volume itself.
// Logarithmic: 0 -> 0, otherwise 10^((v - 1) * 3), a 60 dB range.
float gainForVolume(float volume, VolumeCurve curve);

struct PanGains {
    float left, right;
};
// pan -1..1 (clamped): pan < 0 scales the right side by (1 + pan), pan > 0
// scales the left side by (1 - pan), 0 leaves both at 1. A cue with levels
// l >= r therefore plays as pan = r / l - 1 at volume l.
PanGains panGains(float pan);

} // namespace tessaly::audio
