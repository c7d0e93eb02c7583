/*
 * Checks the volume and pan laws by table. gainForVolume maps a volume to a gain, linearly or over
 * a logarithmic range, clamping out-of-range volumes; panGains leaves both sides at 1 in the
 * centre and lowers only the far side as the pan moves. The last test shows a pair of channel
 * levels is reproduced by a volume times the pan gains.
 */
#include "audio/dsp/VolumeLaw.h"

#include <gtest/gtest.h>

namespace tessaly::audio {
namespace {

TEST(VolumeLaw, GainForVolume) {
    struct Case {
        float volume;
        VolumeCurve curve;
        float gain;
    };
    // The log cases fit a 60 dB range: 2/3 is -20 dB (0.1), 1/3 is -40 dB (0.01), and 0.001 is
    // -59.94 dB, about 0.0010069; 0 stays silent.
    const Case cases[] = {
        {0.0f, VolumeCurve::Linear, 0.0f},           {0.5f, VolumeCurve::Linear, 0.5f},
        {1.0f, VolumeCurve::Linear, 1.0f},           {1.5f, VolumeCurve::Linear, 1.0f},
        {-0.5f, VolumeCurve::Linear, 0.0f},          {0.0f, VolumeCurve::Logarithmic, 0.0f},
        {1.0f, VolumeCurve::Logarithmic, 1.0f},      {2.0f / 3, VolumeCurve::Logarithmic, 0.1f},
        {1.0f / 3, VolumeCurve::Logarithmic, 0.01f}, {0.001f, VolumeCurve::Logarithmic, 0.0010069f},
        {-1.0f, VolumeCurve::Logarithmic, 0.0f},
    };
    for (const Case& c : cases) {
        // Relative tolerance with a small absolute floor so the zero-gain cases can pass.
        EXPECT_NEAR(gainForVolume(c.volume, c.curve), c.gain, c.gain * 1e-5f + 1e-7f)
            << c.volume << (c.curve == VolumeCurve::Linear ? " linear" : " log");
    }
}

TEST(VolumeLaw, PanGains) {
    struct Case {
        float pan, left, right;
    };
    // The far side gets 1 - |pan|, so -0.25 gives right 0.75; pans beyond ±1 clamp.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f},   {-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {-0.25f, 1.0f, 0.75f},
        {0.25f, 0.75f, 1.0f}, {-2.0f, 1.0f, 0.0f}, {3.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const PanGains g = panGains(c.pan);
        EXPECT_FLOAT_EQ(g.left, c.left) << c.pan;
        EXPECT_FLOAT_EQ(g.right, c.right) << c.pan;
    }
}

TEST(VolumeLaw, LevelsRoundTripThroughVolumeAndPan) {
    // Levels (l, r) play as volume max(l, r) with pan r/l - 1 or 1 - l/r.
    for (auto [l, r] : {std::pair{0.8f, 0.2f}, {0.3f, 0.9f}, {0.5f, 0.5f}, {1.0f, 0.0f}}) {
        const float volume = std::max(l, r);
        // For (0.8, 0.2): volume 0.8, pan 0.2/0.8 - 1 = -0.75, right gain 0.25, and 0.8 · 0.25 =
        // 0.2.
        const float pan = r < l ? r / l - 1.0f : 1.0f - l / r;
        const PanGains g = panGains(pan);
        EXPECT_FLOAT_EQ(volume * g.left, l);
        EXPECT_FLOAT_EQ(volume * g.right, r);
    }
}

} // namespace
} // namespace tessaly::audio
