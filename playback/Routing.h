#pragma once
// Speaker routing of a cue: its 16-bit routing value turned into the matrix
// (outputs x inputs, row-major, both at most 8) of its source channel in its
// cue mixer.
//
// Stereo mode: bit b routes source pair b / 4 (channels 1-2, 3-4, 5-6, 7-8) to
// output pair b % 4; 15 sends the first source pair to all four output pairs,
// 33825 (0x8421) each source pair to the output pair of the same number.
// Mono mode: bits 4..11 (0x10..0x800) choose mono outputs 1..8.
#include <vector>

#include "audio/engine/Engine.h"

namespace tessaly::playback {

constexpr int kAllPairs = 15;
constexpr int kPairToPair = 33825;

struct RoutingMatrix {
    int outputs = 0;
    int inputs = 0;
    std::vector<float> values; // outputs x inputs, row-major
    float at(int output, int input) const {
        return values[static_cast<std::size_t>(output * inputs + input)];
    }
};

// Keeps only the routes that exist: bit 4k + j stays when the source has more
// than 2k + 1 channels and, for j >= 1, the device has more than 2j outputs.
// The speaker output dialog shows the same grid.
int trimStereoRouting(int routing, int sourceChannels, int deviceOutputs);

// A routing value of 0 means "as the file is": 15 for mono and stereo
// sources, 33825 for sources with more channels.
int effectiveStereoRouting(int routing, int sourceChannels);

// The stereo matrix of a routing value (0 is replaced as above) for a device
// with `outputs` channels and a source with `inputs` channels (both cut to 8).
RoutingMatrix stereoMatrix(int routing, int outputs, int inputs);

// The mono matrix: one input, output k at 1.0 when bit 4 + k is set.
RoutingMatrix monoMatrix(int routing, int outputs);

// Sets a matrix on a channel in its cue mixer; a refusal shows "Speaker
// problem" (the cue still plays with the mixer's default routing).
bool applyRouting(audio::Engine& engine, audio::Handle channel, const RoutingMatrix& m);

} // namespace tessaly::playback
