/*
 * Turns a cue's 16-bit speaker routing value into the gain matrix of its source channel in the cue
 * mixer, and sets it. trimStereoRouting drops routes the source or device cannot carry.
 * stereoMatrix fills an 8x8 grid from the bits and cuts it to the real size, and applyRouting
 * hands the result to the engine.
 */
#include "playback/Routing.h"

#include <algorithm>

#include "core/Prompter.h"

namespace tessaly::playback {
namespace {
int side(int n) {
    return std::clamp(n, 0, audio::kMaxMatrixSide);
}
} // namespace

int trimStereoRouting(int routing, int sourceChannels, int deviceOutputs) {
    int kept = 0;
    for (int b = 0; b < 16; ++b) {
        if (!(routing & (1 << b)))
            continue;
        const int k = b / 4; // source pair
        const int j = b % 4; // output pair
        // Example: 15 for a stereo source on a 4-output device keeps bits 0 and 1, giving 3. A
        // mono source keeps no bit, since every route needs a second source channel.
        if (sourceChannels > 2 * k + 1 && (j == 0 || deviceOutputs > 2 * j))
            kept |= 1 << b;
    }
    return kept;
}

int effectiveStereoRouting(int routing, int sourceChannels) {
    if (routing != 0)
        return routing;
    return sourceChannels < 3 ? kAllPairs : kPairToPair;
}

RoutingMatrix stereoMatrix(int routing, int outputs, int inputs) {
    routing = effectiveStereoRouting(routing, inputs);
    float full[8][8] = {};
    for (int b = 0; b < 16; ++b) {
        if (!(routing & (1 << b)))
            continue;
        const int i = 2 * (b % 4);
        const int j = 2 * (b / 4);
        // Bit b fills the 2x2 block at output 2*(b%4), input 2*(b/4); 33825 fills the diagonal.
        full[i][j] = 1.0f;
        full[i + 1][j + 1] = 1.0f;
    }
    RoutingMatrix m;
    m.outputs = side(outputs);
    m.inputs = side(inputs);
    m.values.reserve(static_cast<std::size_t>(m.outputs * m.inputs));
    for (int o = 0; o < m.outputs; ++o)
        for (int i = 0; i < m.inputs; ++i)
            m.values.push_back(full[o][i]);
    return m;
}

RoutingMatrix monoMatrix(int routing, int outputs) {
    RoutingMatrix m;
    m.outputs = side(outputs);
    m.inputs = 1;
    for (int k = 0; k < m.outputs; ++k)
        m.values.push_back((routing & (1 << (4 + k))) ? 1.0f : 0.0f);
    return m;
}

bool applyRouting(audio::Engine& engine, audio::Handle channel, const RoutingMatrix& m) {
    if (engine.setMatrix(channel, m.values, m.outputs, m.inputs))
        return true;
    tell(QStringLiteral("Speaker problem"),
         QStringLiteral("Could not set speaker configuration.\n\rPossible change in outputs since "
                        "cue creation."),
         MsgKind::Warning);
    return false;
}

} // namespace tessaly::playback
