// The engine rendered offline: the same mixing code as a device callback,
// with the rings filled inline, so every check is on real output samples.
#include "audio/engine/Engine.h"
#include "audio/sources/TempoStream.h"
#include "tests/audio/engine/TestSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace tessaly::audio;
using namespace tessaly::audio::testing;

namespace {

EngineConfig offlineConfig(const std::string& devices = "null,8") {
    EngineConfig c;
    c.devices = devices;
    c.updateThreads = 0;
    c.offline = true;
    return c;
}

// Stereo routing value -> matrix, the way the cue loader builds it: bit b
// routes source pair b / 4 to output pair b % 4.
std::vector<float> stereoMatrix(unsigned bits, int outputs, int inputs) {
    float m[8][8] = {};
    for (int b = 0; b < 16; ++b) {
        if (bits & (1u << b)) {
            const int i = 2 * (b % 4), j = 2 * (b / 4);
            m[i][j] = 1.0f;
            m[i + 1][j + 1] = 1.0f;
        }
    }
    std::vector<float> out;
    for (int o = 0; o < outputs; ++o)
        for (int i = 0; i < inputs; ++i)
            out.push_back(m[o][i]);
    return out;
}

// Mono routing value -> 8 x 1 matrix: bits 4..11 are outputs 1..8.
std::vector<float> monoMatrix(unsigned bits) {
    std::vector<float> out(8, 0.0f);
    for (int k = 0; k < 8; ++k)
        out[static_cast<std::size_t>(k)] = (bits & (1u << (4 + k))) ? 1.0f : 0.0f;
    return out;
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine(offlineConfig()) { EXPECT_TRUE(engine.initDevice(1)); }

    struct Cue {
        Handle channel = 0;
        Handle mixer = 0;
        int outputs = 2;
    };

    Cue makeCue(std::unique_ptr<Source> src, int outputs = 2, Routing routing = noRamp()) {
        Cue c;
        c.outputs = outputs;
        c.channel = engine.createChannel(std::move(src));
        c.mixer = engine.createMixer(outputs);
        EXPECT_NE(c.channel, 0u);
        EXPECT_NE(c.mixer, 0u);
        EXPECT_TRUE(engine.addToMixer(c.mixer, c.channel, routing));
        return c;
    }
    static Routing noRamp() {
        Routing r;
        r.rampIn = false;
        return r;
    }
    std::vector<float> render(const Cue& c, std::size_t frames) {
        std::vector<float> out(frames * static_cast<std::size_t>(c.outputs));
        EXPECT_TRUE(engine.renderMixer(c.mixer, out.data(), frames));
        return out;
    }

    Engine engine;
};

} // namespace

TEST_F(EngineTest, DevicesAreNumberedAndChecked) {
    Engine fresh(offlineConfig("null,6"));
    ASSERT_EQ(fresh.deviceCount(), 1);
    DeviceInfo info;
    ASSERT_TRUE(fresh.deviceInfo(1, info));
    EXPECT_EQ(info.channels, 6);
    EXPECT_FALSE(info.initialised);
    EXPECT_FALSE(fresh.deviceInfo(2, info));
    EXPECT_EQ(fresh.lastError(), AudioError::Device);
    EXPECT_FALSE(fresh.deviceInfo(0, info));
    EXPECT_FALSE(fresh.setCurrentDevice(1));
    EXPECT_EQ(fresh.lastError(), AudioError::Init);
    EXPECT_FALSE(fresh.startDevice(1));
    EXPECT_EQ(fresh.lastError(), AudioError::Init);
    EXPECT_EQ(fresh.createMixer(), 0u);
    EXPECT_EQ(fresh.lastError(), AudioError::Init);
    EXPECT_FALSE(fresh.setOutputLevel(1, 0.5f));
    ASSERT_TRUE(fresh.initDevice(1));
    EXPECT_FALSE(fresh.initDevice(1));
    EXPECT_EQ(fresh.lastError(), AudioError::Already);
    EXPECT_TRUE(fresh.setCurrentDevice(1));
    const Handle mixer = fresh.createMixer();
    EXPECT_EQ(fresh.channelCount(mixer), 6);
    EXPECT_TRUE(fresh.freeDevice(1));
    EXPECT_EQ(fresh.state(mixer), PlayState::Stopped);
    EXPECT_EQ(fresh.lastError(), AudioError::Handle); // freed with its device
}

TEST_F(EngineTest, DeviceMixSumsCuesAtTheOutputLevel) {
    Cue a = makeCue(constantSource(10000, {0.5f, 0.25f}));
    Cue b = makeCue(constantSource(10000, {0.125f, 0.125f}));
    ASSERT_TRUE(engine.setOutputLevel(1, 0.5f));
    std::vector<float> out(512 * 8);
    ASSERT_TRUE(engine.render(1, out.data(), 512));
    EXPECT_EQ(out[100 * 8], 0.0f); // nothing plays yet
    ASSERT_TRUE(engine.play(a.mixer));
    ASSERT_TRUE(engine.play(b.mixer));
    const std::uint64_t before = engine.framesOut(1);
    ASSERT_TRUE(engine.render(1, out.data(), 512));
    EXPECT_EQ(engine.framesOut(1), before + 512);
    EXPECT_FLOAT_EQ(out[100 * 8 + 0], 0.3125f);
    EXPECT_FLOAT_EQ(out[100 * 8 + 1], 0.1875f);
    EXPECT_EQ(out[100 * 8 + 2], 0.0f);
}

TEST_F(EngineTest, RoutingMatrixSendsPairsAndMonoWhereAsked) {
    const std::vector<float> src8 = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    struct Case {
        const char* name;
        int inputs;
        unsigned bits;
        std::vector<float> expected; // 8 outputs
    };
    const std::vector<Case> cases = {
        {"first pair to all pairs (15)", 2, 15, {0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f}},
        {"each pair to its own (0x8421)", 8, 0x8421, src8},
        {"pair 2 to output pair 4", 8, 1u << (4 * 1 + 3), {0, 0, 0, 0, 0, 0, 0.3f, 0.4f}},
        {"first pair only to first pair", 8, 1, {0.1f, 0.2f, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Routing r = noRamp();
        r.matrix = stereoMatrix(k.bits, 8, k.inputs);
        std::vector<float> values(src8.begin(), src8.begin() + k.inputs);
        Cue c = makeCue(constantSource(4096, values), 8, r);
        ASSERT_TRUE(engine.play(c.mixer));
        const auto out = render(c, 256);
        for (int o = 0; o < 8; ++o)
            EXPECT_FLOAT_EQ(out[100 * 8 + o], k.expected[static_cast<std::size_t>(o)]) << o;
        engine.freeChannel(c.mixer);
    }
    // Mono: a down-mixed stereo source goes to outputs 1..8 by bits 4..11.
    for (unsigned bits : {0x30u, 0x800u, 0xFF0u, 0x110u}) {
        SCOPED_TRACE(bits);
        Routing r = noRamp();
        r.downMix = true;
        r.matrix = monoMatrix(bits);
        r.outputs = 8;
        r.inputs = 1;
        Cue c = makeCue(constantSource(4096, {0.2f, 0.6f}), 8, r);
        ASSERT_TRUE(engine.play(c.mixer));
        const auto out = render(c, 256);
        for (int o = 0; o < 8; ++o)
            EXPECT_FLOAT_EQ(out[100 * 8 + o], (bits & (1u << (4 + o))) ? 0.4f : 0.0f) << o;
        engine.freeChannel(c.mixer);
    }
}

TEST_F(EngineTest, VolumeAndPanFollowTheirLaws) {
    struct Case {
        float volume, pan;
        VolumeCurve curve;
        float left, right;
    };
    const Case cases[] = {
        {1.0f, 0.0f, VolumeCurve::Linear, 1.0f, 1.0f},
        {0.5f, 0.0f, VolumeCurve::Linear, 0.5f, 0.5f},
        {1.0f, -0.5f, VolumeCurve::Linear, 1.0f, 0.5f},
        {0.8f, 0.25f, VolumeCurve::Linear, 0.6f, 0.8f},
        {1.0f, -1.0f, VolumeCurve::Linear, 1.0f, 0.0f},
        {0.5f, 0.0f, VolumeCurve::Logarithmic, 0.0316228f, 0.0316228f},
        {0.0f, 0.0f, VolumeCurve::Logarithmic, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.volume << " " << k.pan);
        engine.setVolumeCurve(k.curve);
        Cue c = makeCue(constantSource(4096, {1.0f, 1.0f}));
        ASSERT_TRUE(engine.setAttribute(c.channel, Attribute::Volume, k.volume));
        ASSERT_TRUE(engine.setAttribute(c.channel, Attribute::Pan, k.pan));
        ASSERT_TRUE(engine.play(c.mixer));
        const auto out = render(c, 256);
        EXPECT_NEAR(out[200], k.left, 1e-5);
        EXPECT_NEAR(out[201], k.right, 1e-5);
        float l = 0, r = 0;
        ASSERT_TRUE(engine.level(c.mixer, l, r));
        EXPECT_NEAR(l, k.left, 1e-5);
        EXPECT_NEAR(r, k.right, 1e-5);
        engine.freeChannel(c.mixer);
    }
    engine.setVolumeCurve(VolumeCurve::Linear);
}

// The pan is the source's balance, applied to its own channels before the
// routing matrix, whether the matrix came with the source or later: a source
// routed crosswise (its left to output 2) keeps its own left louder.
TEST_F(EngineTest, PanAppliesToTheSourceBeforeItsMatrix) {
    Routing cross = noRamp();
    cross.matrix = {0, 1, 1, 0};
    for (bool atAdd : {true, false}) {
        SCOPED_TRACE(atAdd);
        Cue c = makeCue(constantSource(4096, {1.0f, 1.0f}), 2, atAdd ? cross : noRamp());
        if (!atAdd) {
            ASSERT_TRUE(engine.setMatrix(c.channel, cross.matrix, 2, 2));
        }
        ASSERT_TRUE(engine.setAttribute(c.channel, Attribute::Pan, -0.5f));
        ASSERT_TRUE(engine.play(c.mixer));
        const auto out = render(c, 256);
        EXPECT_NEAR(out[200], 0.5f, 1e-5); // the source's right, lowered
        EXPECT_NEAR(out[201], 1.0f, 1e-5);
        float pan = 0;
        ASSERT_TRUE(engine.getAttribute(c.channel, Attribute::Pan, pan));
        EXPECT_FLOAT_EQ(pan, -0.5f);
        engine.freeChannel(c.mixer);
    }
}

TEST_F(EngineTest, SlidesFollowTheirCurveSampleBySample) {
    const int N = kEngineRate; // 1 s
    for (SlideCurve curve : {SlideCurve::Linear, SlideCurve::Logarithmic}) {
        SCOPED_TRACE(static_cast<int>(curve));
        Cue c = makeCue(constantSource(3 * N, {1.0f, 1.0f}));
        ASSERT_TRUE(engine.play(c.mixer));
        render(c, 100);
        ASSERT_TRUE(engine.slideAttribute(c.channel, Attribute::Volume, 0.001f, 1000, curve));
        EXPECT_TRUE(engine.isSliding(c.channel, static_cast<int>(Attribute::Volume)));
        EXPECT_FALSE(engine.isSliding(c.channel, static_cast<int>(Attribute::Pan)));
        const auto out = render(c, static_cast<std::size_t>(N + 100));
        double worst = 0;
        for (int i = 0; i < N; i += 7) {
            const double t = static_cast<double>(i + 1) / N;
            const double expected = curve == SlideCurve::Linear ? 1.0 + (0.001 - 1.0) * t
                                                                : std::pow(10.0, -60.0 * t / 20.0);
            worst = std::max(worst, std::abs(20 * std::log10(out[2 * i] / expected)));
        }
        EXPECT_LT(worst, 0.01) << "dB";
        EXPECT_NEAR(out[2 * (N + 50)], 0.001f, 1e-7);
        EXPECT_FALSE(engine.isSliding(c.channel));
        engine.freeChannel(c.mixer);
    }
}

TEST_F(EngineTest, SlideToMinusOneFadesOutStopsAndTellsOnce) {
    Cue c = makeCue(constantSource(10 * kEngineRate, {1.0f, 1.0f}));
    int slideEnds = 0, ends = 0;
    std::int64_t slideData = 0;
    Notification slide;
    slide.event = NotifyEvent::SlideEnd;
    slide.proc = [&](Handle, Handle, std::int64_t d) {
        ++slideEnds;
        slideData = d;
    };
    ASSERT_NE(engine.addNotification(c.channel, slide), 0u);
    Notification end;
    end.event = NotifyEvent::End;
    end.proc = [&](Handle, Handle, std::int64_t) { ++ends; };
    ASSERT_NE(engine.addNotification(c.channel, end), 0u);
    ASSERT_TRUE(engine.play(c.mixer));
    ASSERT_TRUE(
        engine.slideAttribute(c.channel, Attribute::Volume, -1, 100, SlideCurve::Logarithmic));
    const auto out = render(c, 8192);
    EXPECT_GT(out[2 * 100], 0.5f);
    EXPECT_EQ(out[2 * 4409], 0.0f); // the last frame of the slide is silent
    for (std::size_t i = 2 * 4410; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f);
    EXPECT_EQ(engine.state(c.mixer), PlayState::Stopped);
    engine.runPendingNotifications();
    EXPECT_EQ(slideEnds, 1);
    EXPECT_EQ(slideData, static_cast<std::int64_t>(Attribute::Volume));
    EXPECT_EQ(ends, 0); // faded out, not played to its end
    EXPECT_FALSE(engine.play(c.mixer));
    EXPECT_EQ(engine.lastError(), AudioError::Handle); // freed with its mixer
}

// The fade under way, as the operator's countdown reads it: the seconds it
// still takes and where it goes; none before it or once it is over.
TEST_F(EngineTest, VolumeSlideTellsItsTimeLeftAndWhereItGoes) {
    Cue c = makeCue(constantSource(10 * kEngineRate, {1.0f, 1.0f}));
    ASSERT_TRUE(engine.play(c.mixer));
    double left = -1;
    float target = 0;
    EXPECT_FALSE(engine.volumeSlide(c.channel, left, target));
    ASSERT_TRUE(engine.slideAttribute(c.channel, Attribute::Volume, 0.2f, 1000));
    ASSERT_TRUE(engine.volumeSlide(c.channel, left, target)); // asked for, not yet begun
    EXPECT_NEAR(left, 1.0, 0.001);
    EXPECT_FLOAT_EQ(target, 0.2f);
    render(c, kEngineRate / 4);
    ASSERT_TRUE(engine.volumeSlide(c.channel, left, target));
    EXPECT_NEAR(left, 0.75, 0.01);
    render(c, kEngineRate);
    EXPECT_FALSE(engine.volumeSlide(c.channel, left, target));
    // A fade to silence goes to -1 (the mixer stops at its end).
    ASSERT_TRUE(engine.slideAttribute(c.channel, Attribute::Volume, -1, 400));
    render(c, kEngineRate / 10);
    ASSERT_TRUE(engine.volumeSlide(c.channel, left, target));
    EXPECT_NEAR(left, 0.3, 0.01);
    EXPECT_FLOAT_EQ(target, -1.0f);
    EXPECT_FALSE(engine.volumeSlide(0, left, target));
    EXPECT_EQ(engine.lastError(), AudioError::Handle);
}

// The output meters: per channel of the device, what goes out (after the
// output level), the peak since the last reading and the RMS of the last
// 300 ms or so.
TEST_F(EngineTest, OutputMeterReadsEachChannelAsItGoesOut) {
    MeterReading r[kMaxMeterChannels];
    EXPECT_EQ(engine.outputMeter(1, r, kMaxMeterChannels), 0); // nothing out yet
    EXPECT_EQ(engine.outputMeter(9, r, kMaxMeterChannels), -1);
    EXPECT_EQ(engine.lastError(), AudioError::Device);
    // Left: a sine of amplitude 0.8; right: silence.
    Cue c =
        makeCue(std::make_unique<FunctionSource>(2, 10 * kEngineRate, [](std::int64_t f, int ch) {
            return ch == 0 ? static_cast<float>(0.8 * std::sin(2 * M_PI * 441.0 * f / kEngineRate))
                           : 0.0f;
        }));
    ASSERT_TRUE(engine.play(c.mixer));
    std::vector<float> out(2 * kEngineRate * 8);
    ASSERT_TRUE(engine.render(1, out.data(), 2 * kEngineRate));
    const int channels = engine.outputMeter(1, r, kMaxMeterChannels);
    ASSERT_EQ(channels, 8);
    EXPECT_NEAR(r[0].peak, 0.8f, 0.01f);
    EXPECT_NEAR(r[0].rms, 0.8f / std::sqrt(2.0f), 0.01f);
    for (int ch = 1; ch < channels; ++ch) {
        EXPECT_EQ(r[ch].peak, 0.0f);
        EXPECT_EQ(r[ch].rms, 0.0f);
    }
    // The peak is taken by the reading; the RMS stays until more goes out.
    engine.outputMeter(1, r, kMaxMeterChannels);
    EXPECT_EQ(r[0].peak, 0.0f);
    EXPECT_NEAR(r[0].rms, 0.566f, 0.01f);
    // At half the output level, half of it; after 300 ms the mean square has
    // gone two thirds of the way down (1 - 1/e).
    ASSERT_TRUE(engine.setOutputLevel(1, 0.5f));
    ASSERT_TRUE(engine.render(1, out.data(), static_cast<std::size_t>(0.3 * kEngineRate)));
    engine.outputMeter(1, r, kMaxMeterChannels);
    EXPECT_NEAR(r[0].peak, 0.4f, 0.01f);
    EXPECT_NEAR(r[0].rms, std::sqrt(0.08 + (0.32 - 0.08) / std::exp(1.0)), 0.01);
    // Stopped: silence goes out, the RMS falls away.
    ASSERT_TRUE(engine.stop(c.mixer));
    ASSERT_TRUE(engine.render(1, out.data(), 2 * kEngineRate));
    engine.outputMeter(1, r, kMaxMeterChannels);
    EXPECT_LT(r[0].peak, 0.4f);
    EXPECT_LT(r[0].rms, 0.02f); // 2 s of silence: e^-6.7 of the mean square left
}

TEST_F(EngineTest, NotificationsFireAtTheExactFrame) {
    Cue c = makeCue(rampSource(6000));
    // Mixing-time: silence from frame 1000 on, set from the audio thread.
    Notification at;
    at.event = NotifyEvent::Position;
    at.bytePos = framesToBytes(1000, 2);
    at.delivery = Delivery::MixingThread;
    at.once = true;
    at.proc = [&](Handle, Handle ch, std::int64_t) {
        engine.setAttribute(ch, Attribute::Volume, 0.0f);
    };
    ASSERT_NE(engine.addNotification(c.channel, at), 0u);
    std::vector<std::int64_t> positions;
    Notification later;
    later.event = NotifyEvent::Position;
    later.bytePos = framesToBytes(1500, 2);
    later.proc = [&](Handle, Handle, std::int64_t d) { positions.push_back(d); };
    ASSERT_NE(engine.addNotification(c.channel, later), 0u);
    int ends = 0;
    Notification end;
    end.event = NotifyEvent::End;
    end.proc = [&](Handle, Handle, std::int64_t) { ++ends; };
    ASSERT_NE(engine.addNotification(c.channel, end), 0u);

    ASSERT_TRUE(engine.play(c.mixer));
    auto out = render(c, 2048);
    EXPECT_EQ(out[2 * 999], 999.0f);
    EXPECT_EQ(out[2 * 1000], 0.0f);
    EXPECT_TRUE(positions.empty()); // deferred ones wait for the dispatcher
    engine.runPendingNotifications();
    EXPECT_EQ(positions, std::vector<std::int64_t>{framesToBytes(1500, 2)});
    EXPECT_EQ(engine.position(c.channel), framesToBytes(2048, 2));

    ASSERT_TRUE(engine.setAttribute(c.channel, Attribute::Volume, 1.0f));
    out = render(c, 4096);
    EXPECT_EQ(out[2 * (5999 - 2048)], 5999.0f);
    for (std::size_t i = 2 * (6000 - 2048); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f);
    EXPECT_EQ(engine.state(c.mixer), PlayState::Stopped);
    EXPECT_EQ(ends, 0);
    // Through an installed dispatcher, as the program does.
    std::vector<std::function<void()>> queued;
    engine.setDispatcher([&](std::function<void()> fn) { queued.push_back(std::move(fn)); });
    engine.runPendingNotifications();
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(positions.size(), 1u); // repeating, but the source did not come back
}

TEST_F(EngineTest, LoopJumpIsSampleAccurateAndCanBeReleased) {
    Cue c = makeCue(rampSource(20000));
    // Registered after the ring was filled past the loop point: the ring is cut.
    int jumps = 0;
    Notification loop;
    loop.event = NotifyEvent::Position;
    loop.bytePos = framesToBytes(3000, 2);
    loop.delivery = Delivery::MixingThread;
    loop.jumpToBytes = framesToBytes(1000, 2);
    loop.proc = [&](Handle, Handle ch, std::int64_t) {
        ++jumps;
        engine.setPosition(ch, framesToBytes(1000, 2)); // what a vamp procedure does: a no-op here
    };
    const Handle h = engine.addNotification(c.channel, loop);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(engine.play(c.mixer));
    auto out = render(c, 7000);
    EXPECT_EQ(out[2 * 2999], 2999.0f);
    EXPECT_EQ(out[2 * 3000], 1000.0f);
    EXPECT_EQ(out[2 * 4999], 2999.0f);
    EXPECT_EQ(out[2 * 5000], 1000.0f);
    EXPECT_EQ(out[2 * 6999], 2999.0f);
    EXPECT_EQ(jumps, 2); // the next one is due before output frame 7000
    for (std::size_t i = 1; i < 7000; ++i) {
        const float a = out[2 * (i - 1)], b = out[2 * i];
        ASSERT_TRUE(b == a + 1 || (a == 2999 && b == 1000)) << i;
    }
    // Released at the loop point (the ring already held the jump): it plays on.
    ASSERT_TRUE(engine.removeNotification(h));
    out = render(c, 3000);
    EXPECT_EQ(out[0], 3000.0f);
    EXPECT_EQ(out[2 * 2500], 5500.0f);
    EXPECT_EQ(jumps, 2);
}

// A loop point just past what the ring holds, the source standing on it: the
// loop is taken there all the same (the ring here holds exactly 0.5 s).
TEST_F(EngineTest, LoopPointRightAfterTheFilledRingIsJumped) {
    Cue c = makeCue(rampSource(40000));
    const std::int64_t ring = std::int64_t{engine.bufferMs()} * kEngineRate / 1000;
    Notification loop;
    loop.event = NotifyEvent::Position;
    loop.bytePos = framesToBytes(ring, 2);
    loop.delivery = Delivery::MixingThread;
    loop.jumpToBytes = framesToBytes(1000, 2);
    ASSERT_NE(engine.addNotification(c.channel, loop), 0u);
    ASSERT_TRUE(engine.play(c.mixer));
    const auto out = render(c, static_cast<std::size_t>(ring) + 10);
    EXPECT_EQ(out[static_cast<std::size_t>(2 * (ring - 1))], static_cast<float>(ring - 1));
    EXPECT_EQ(out[static_cast<std::size_t>(2 * ring)], 1000.0f);
}

// A stop point at a loop's jump point is not reached while the source loops:
// it fires once the loop is released and the source plays on to it, and with
// stopsMixer the sound stops there, at that very frame, ramped out.
TEST_F(EngineTest, StopPointOnALoopIsReachedOnlyAfterTheRelease) {
    Cue c = makeCue(rampSource(20000));
    Notification loop;
    loop.event = NotifyEvent::Position;
    loop.bytePos = framesToBytes(3000, 2);
    loop.delivery = Delivery::MixingThread;
    loop.jumpToBytes = framesToBytes(1000, 2);
    const Handle jump = engine.addNotification(c.channel, loop);
    int stops = 0;
    Notification stop;
    stop.event = NotifyEvent::Position;
    stop.bytePos = framesToBytes(3000, 2);
    stop.stopsMixer = true;
    stop.proc = [&](Handle, Handle, std::int64_t) { ++stops; };
    ASSERT_NE(engine.addNotification(c.channel, stop), 0u);
    ASSERT_TRUE(engine.play(c.mixer));
    auto out = render(c, 6000);
    EXPECT_EQ(out[2 * 5000], 1000.0f); // two passes, the third half done
    engine.runPendingNotifications();
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(engine.state(c.mixer), PlayState::Playing);

    ASSERT_TRUE(engine.removeNotification(jump));
    out = render(c, 2000);
    // The pass runs on to frame 3000, which starts the stop's ramp.
    const std::size_t at = 1000;
    EXPECT_EQ(out[2 * (at - 1)], 2999.0f);
    EXPECT_NEAR(out[2 * at], 3000.0f * (kRampFrames - 1) / kRampFrames, 1.0f);
    EXPECT_EQ(out[2 * (at + kRampFrames)], 0.0f);
    EXPECT_EQ(engine.state(c.mixer), PlayState::Stopped);
    engine.runPendingNotifications();
    EXPECT_EQ(stops, 1);
}

TEST_F(EngineTest, PauseAndResumeKeepThePosition) {
    Cue c = makeCue(rampSource(100000));
    ASSERT_TRUE(engine.play(c.mixer));
    render(c, 10000);
    ASSERT_TRUE(engine.pause(c.mixer));
    EXPECT_EQ(engine.state(c.mixer), PlayState::Paused);
    EXPECT_FALSE(engine.pause(c.mixer));
    auto out = render(c, 1000);
    // A short ramp down, then silence; the ramp frames count as played.
    EXPECT_NEAR(out[0], 10000.0f * (kRampFrames - 1) / kRampFrames, 1.0f);
    EXPECT_EQ(out[2 * kRampFrames], 0.0f);
    const std::int64_t paused = engine.position(c.channel);
    EXPECT_EQ(paused, framesToBytes(10000 + kRampFrames, 2));
    render(c, 1000);
    EXPECT_EQ(engine.position(c.channel), paused);
    ASSERT_TRUE(engine.play(c.mixer));
    EXPECT_EQ(engine.state(c.mixer), PlayState::Playing);
    out = render(c, 1000);
    EXPECT_EQ(out[0], static_cast<float>(10000 + kRampFrames)); // rampIn off for this cue
}

TEST_F(EngineTest, StartIsRampedButKeepsTheFirstFrames) {
    Routing r; // rampIn on
    Cue c = makeCue(constantSource(10000, {1.0f, 1.0f}), 2, r);
    ASSERT_TRUE(engine.play(c.mixer));
    const auto out = render(c, 512);
    EXPECT_NEAR(out[0], 1.0f / kRampFrames, 1e-6); // first frame present, attenuated
    EXPECT_NEAR(out[2 * (kRampFrames / 2 - 1)], 0.5f, 1e-6);
    EXPECT_EQ(out[2 * kRampFrames], 1.0f);
}

TEST_F(EngineTest, SeekLandsOnTheExactFrame) {
    Cue c = makeCue(rampSource(100000));
    for (std::int64_t frame : {12345, 0, 99999, 50000, 77}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(engine.setPosition(c.channel, framesToBytes(frame, 2)));
        EXPECT_EQ(engine.position(c.channel), framesToBytes(frame, 2));
        ASSERT_TRUE(engine.play(c.mixer));
        const auto out = render(c, 1);
        EXPECT_EQ(out[0], static_cast<float>(frame));
        EXPECT_EQ(engine.position(c.channel), framesToBytes(frame + 1, 2));
    }
    EXPECT_EQ(engine.length(c.channel), framesToBytes(100000, 2));
    EXPECT_DOUBLE_EQ(engine.bytesToSeconds(c.channel, framesToBytes(44100, 2)), 1.0);
    EXPECT_EQ(engine.secondsToBytes(c.channel, 0.5), framesToBytes(22050, 2));
}

// A position the ring already holds after the read point is taken from the
// ring: the decoder behind it is left alone (a file source would reopen to go
// back to frame 0), and what plays is the same frame a seek would give.
TEST_F(EngineTest, PositionInsideTheFilledRingDoesNotSeekTheSource) {
    struct CountingSource : FunctionSource {
        explicit CountingSource(int* seeks)
            : FunctionSource(2, 100000, [](std::int64_t f, int) { return static_cast<float>(f); }),
              seeks_(seeks) {}
        bool seek(std::int64_t frame) override {
            ++*seeks_;
            return FunctionSource::seek(frame);
        }
        int* seeks_;
    };
    int seeks = 0;
    auto tempo = std::make_unique<TempoStream>(std::make_unique<CountingSource>(&seeks));
    Cue c = makeCue(std::move(tempo));
    std::vector<std::int64_t> reached;
    Notification n;
    n.event = NotifyEvent::Position;
    n.bytePos = framesToBytes(3000, 2);
    n.delivery = Delivery::MixingThread;
    n.proc = [&](Handle, Handle, std::int64_t d) { reached.push_back(d); };
    ASSERT_NE(engine.addNotification(c.channel, n), 0u);

    struct Step {
        std::int64_t frame;
        int seeks; // seeks of the decoder this step makes
    };
    const Step steps[] = {
        {0, 0},     // GO on a freshly armed cue at its start
        {3000, 0},  // ahead, inside what the ring holds
        {100, 1},   // behind the read point
        {90000, 1}, // beyond the ring
    };
    ASSERT_TRUE(engine.play(c.mixer));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frame);
        const int before = seeks;
        ASSERT_TRUE(engine.setPosition(c.channel, framesToBytes(step.frame, 2)));
        EXPECT_EQ(seeks - before, step.seeks);
        EXPECT_EQ(engine.position(c.channel), framesToBytes(step.frame, 2));
        const auto out = render(c, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[static_cast<std::size_t>(2 * i)], static_cast<float>(step.frame + i));
    }
    // Frames of a tempo run are not the source's own: a seek restarts the run.
    ASSERT_TRUE(engine.setAttribute(c.channel, Attribute::Tempo, 5.0f));
    render(c, 64);
    render(c, 64);
    const int before = seeks;
    ASSERT_TRUE(engine.setPosition(c.channel, framesToBytes(91000, 2)));
    EXPECT_EQ(seeks - before, 1);
    // The notification at the start point reached by moving the read point fired.
    EXPECT_EQ(reached, std::vector<std::int64_t>{framesToBytes(3000, 2)});
}

TEST_F(EngineTest, BadCallsReportTheirErrorCodes) {
    Cue c = makeCue(rampSource(1000));
    EXPECT_FALSE(engine.setPosition(c.channel, framesToBytes(1001, 2)));
    EXPECT_EQ(static_cast<int>(engine.lastError()), 7);
    EXPECT_FALSE(engine.setPosition(c.channel, -8));
    EXPECT_EQ(engine.lastError(), AudioError::Position);
    EXPECT_TRUE(engine.setPosition(c.channel, framesToBytes(1000, 2)));
    EXPECT_EQ(engine.lastError(), AudioError::Ok);

    const Handle bogus = 0x7777u;
    EXPECT_FALSE(engine.play(bogus));
    EXPECT_EQ(static_cast<int>(engine.lastError()), 5);
    EXPECT_FALSE(engine.play(0));
    EXPECT_EQ(engine.lastError(), AudioError::Handle);
    EXPECT_EQ(engine.state(bogus), PlayState::Stopped);
    EXPECT_EQ(engine.lastError(), AudioError::Handle);
    EXPECT_FALSE(engine.setAttribute(bogus, Attribute::Volume, 1));
    EXPECT_EQ(engine.position(bogus), -1);
    EXPECT_EQ(engine.addEq(bogus, {}), 0u);
    EXPECT_FALSE(engine.removeEffect(c.channel)); // a channel is not an effect
    EXPECT_EQ(engine.lastError(), AudioError::Handle);

    ASSERT_TRUE(engine.stop(c.mixer)); // stop frees an auto-free mixer and its channel
    EXPECT_FALSE(engine.setAttribute(c.channel, Attribute::Volume, 1));
    EXPECT_EQ(engine.lastError(), AudioError::Handle);
    EXPECT_FALSE(engine.stop(c.mixer));
    EXPECT_EQ(engine.lastError(), AudioError::Handle);

    // Without a started device a real (not offline) engine refuses to play: "start failed".
    EngineConfig cfg = offlineConfig("null");
    cfg.offline = false;
    Engine real(cfg);
    ASSERT_TRUE(real.initDevice(1));
    const Handle ch = real.createChannel(rampSource(1000));
    const Handle mx = real.createMixer();
    ASSERT_TRUE(real.addToMixer(mx, ch));
    EXPECT_FALSE(real.play(mx));
    EXPECT_EQ(static_cast<int>(real.lastError()), 9);
}

TEST_F(EngineTest, EqualiserGainAtTheCentreThroughTheEngine) {
    struct Case {
        float hz, gainDb;
    };
    for (const Case k : {Case{1000, 6}, Case{1000, -12}, Case{200, 9}, Case{5000, -6}}) {
        SCOPED_TRACE(::testing::Message() << k.hz << " Hz " << k.gainDb << " dB");
        Cue c = makeCue(sineSource(2 * kEngineRate, k.hz, 0.25f));
        const Handle fx = engine.addEq(c.channel, {k.hz, 12, k.gainDb});
        ASSERT_NE(fx, 0u);
        EqParams p;
        ASSERT_TRUE(engine.getEq(fx, p));
        EXPECT_FLOAT_EQ(p.gainDb, k.gainDb);
        ASSERT_TRUE(engine.play(c.mixer));
        const auto out = render(c, kEngineRate);
        double sum = 0;
        for (int i = kEngineRate / 2; i < kEngineRate; ++i)
            sum += double(out[2 * i]) * out[2 * i];
        const double rms = std::sqrt(sum / (kEngineRate / 2));
        const double db = 20 * std::log10(rms / (0.25 / std::sqrt(2.0)));
        EXPECT_NEAR(db, k.gainDb, 0.5);
        ASSERT_TRUE(engine.removeEffect(fx));
        EXPECT_FALSE(engine.getEq(fx, p));
        engine.freeChannel(c.mixer);
    }
}

TEST_F(EngineTest, ReverbLeavesATail) {
    // 100 ms of tone, then silence: the tail is what the reverb adds.
    auto burst = [] {
        return std::make_unique<FunctionSource>(2, 2 * kEngineRate, [](std::int64_t f, int) {
            return f < kEngineRate / 10 ? 0.5f * std::sin(2 * M_PI * 440 * f / kEngineRate) : 0.0f;
        });
    };
    auto tailRms = [&](bool withReverb) {
        Cue c = makeCue(burst());
        if (withReverb) {
            ReverbParams p;
            p.reverbTimeMs = 1000;
            EXPECT_NE(engine.addReverb(c.channel, p), 0u);
            EXPECT_EQ(engine.addReverb(c.channel, p), 0u);
            EXPECT_EQ(engine.lastError(), AudioError::Already);
        }
        EXPECT_TRUE(engine.play(c.mixer));
        const auto out = render(c, kEngineRate);
        double sum = 0;
        const int from = kEngineRate * 3 / 10, to = kEngineRate * 6 / 10;
        for (int i = from; i < to; ++i)
            sum += double(out[2 * i]) * out[2 * i];
        engine.freeChannel(c.mixer);
        return std::sqrt(sum / (to - from));
    };
    EXPECT_EQ(tailRms(false), 0.0);
    EXPECT_GT(tailRms(true), 1e-3);
}

namespace {
void halve(float* data, std::size_t frames, int channels, void* user) {
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i)
        data[i] *= 0.5f;
    ++*static_cast<int*>(user);
}
} // namespace

TEST_F(EngineTest, SampleProceduresRunOnEveryBufferUntilRemoved) {
    Cue c = makeCue(constantSource(100000, {0.8f, 0.4f}));
    int calls = 0;
    const Handle proc = engine.addSampleProc(c.channel, &halve, &calls);
    ASSERT_NE(proc, 0u);
    ASSERT_TRUE(engine.play(c.mixer));
    auto out = render(c, 512);
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[1], 0.2f);
    EXPECT_GT(calls, 0);
    ASSERT_TRUE(engine.removeSampleProc(proc));
    EXPECT_FALSE(engine.removeSampleProc(proc));
    out = render(c, 512);
    EXPECT_FLOAT_EQ(out[0], 0.8f);
}

TEST_F(EngineTest, TempoShortensPlayTime) {
    for (float tempo : {0.0f, 10.0f}) {
        SCOPED_TRACE(tempo);
        auto ts = std::make_unique<TempoStream>(sineSource(2 * kEngineRate, 440, 0.5f));
        Cue c = makeCue(std::move(ts));
        ASSERT_TRUE(engine.setAttribute(c.channel, Attribute::Tempo, tempo));
        float got = -1;
        ASSERT_TRUE(engine.getAttribute(c.channel, Attribute::Tempo, got));
        EXPECT_EQ(got, tempo);
        ASSERT_TRUE(engine.setPosition(c.channel, 0)); // refill the ring at the new tempo
        ASSERT_TRUE(engine.play(c.mixer));
        // Positions stay in file frames whatever the tempo.
        render(c, kEngineRate / 2);
        const double played = static_cast<double>(bytesToFrames(engine.position(c.channel), 2));
        EXPECT_NEAR(played, kEngineRate / 2 * (1.0 + tempo / 100.0), kEngineRate * 0.01);
        std::size_t frames = kEngineRate / 2;
        while (engine.state(c.mixer) == PlayState::Playing && frames < 4u * kEngineRate) {
            render(c, 256);
            frames += 256;
        }
        const double expected = 2.0 * kEngineRate / (1.0 + tempo / 100.0);
        EXPECT_NEAR(static_cast<double>(frames), expected, expected * 0.01 + 512);
        engine.freeChannel(c.mixer);
    }
}

TEST_F(EngineTest, FadeQuality) {
    // A 1 kHz tone at full level faded to silence over 1 s: how closely the
    // envelope follows the intended curve, and how smooth starts and stops are.
    const int N = kEngineRate;
    for (SlideCurve curve : {SlideCurve::Linear, SlideCurve::Logarithmic}) {
        const char* name = curve == SlideCurve::Linear ? "linear" : "logarithmic";
        // Envelope: a constant source shows the gain of every sample exactly;
        // the tone shows the same gains applied to music.
        Cue gains = makeCue(constantSource(3 * N, {1.0f, 1.0f}));
        Cue tone = makeCue(std::make_unique<FunctionSource>(2, 3 * N, [](std::int64_t f, int) {
            return static_cast<float>(std::cos(2 * M_PI * 1000.0 * f / kEngineRate));
        }));
        for (const Cue* c : {&gains, &tone}) {
            ASSERT_TRUE(engine.play(c->mixer));
            ASSERT_TRUE(engine.slideAttribute(c->channel, Attribute::Volume, 0, 1000, curve));
        }
        const auto g = render(gains, static_cast<std::size_t>(N));
        const auto t = render(tone, static_cast<std::size_t>(N));
        double worstDb = 0, worstStep = 0, worstToneDb = 0;
        for (int i = 0; i < N; ++i) {
            const double x = static_cast<double>(i + 1) / N;
            const double want =
                curve == SlideCurve::Linear ? 1.0 - x : std::pow(10.0, -80.0 * x / 20.0);
            if (want > 0.001) {
                worstDb = std::max(worstDb, std::abs(20 * std::log10(g[2 * i] / want)));
                const double in = std::cos(2 * M_PI * 1000.0 * i / kEngineRate);
                if (std::abs(in) > 0.5)
                    worstToneDb =
                        std::max(worstToneDb, std::abs(20 * std::log10(t[2 * i] / in / want)));
            }
            if (i > 0)
                worstStep = std::max(worstStep, double(std::abs(g[2 * i] - g[2 * i - 2])));
        }
        std::printf("fade_%s_envelope_error: %.5f dB\n", name, worstDb);
        std::printf("fade_%s_tone_envelope_error: %.5f dB\n", name, worstToneDb);
        std::printf("fade_%s_largest_gain_step: %.6f\n", name, worstStep);
        EXPECT_LT(worstDb, 0.05);
        EXPECT_LT(worstToneDb, 0.05);
        EXPECT_LT(worstStep, 5e-4);
        engine.freeChannel(gains.mixer);
        engine.freeChannel(tone.mixer);
    }
    // Start and stop of a tone at full level, cut at its peak.
    Routing ramped;
    Cue c = makeCue(std::make_unique<FunctionSource>(2, 3 * N,
                                                     [](std::int64_t f, int) {
                                                         return static_cast<float>(std::cos(
                                                             2 * M_PI * 1000.0 * f / kEngineRate));
                                                     }),
                    2, ramped);
    ASSERT_TRUE(engine.play(c.mixer));
    auto out = render(c, 441 * 10); // ends on a peak of the tone
    double startJump = std::abs(out[0]);
    for (int i = 1; i < 2 * kRampFrames; ++i)
        startJump = std::max(startJump, double(std::abs(out[2 * i] - out[2 * i - 2])));
    ASSERT_TRUE(engine.pause(c.mixer));
    const float last = out[out.size() - 2];
    out = render(c, 1024);
    double stopJump = std::abs(out[0] - last);
    for (int i = 1; i < 1024; ++i)
        stopJump = std::max(stopJump, double(std::abs(out[2 * i] - out[2 * i - 2])));
    const double natural = 2 * M_PI * 1000.0 / kEngineRate; // the tone's own largest step
    std::printf("fade_start_largest_jump: %.5f (tone's own step %.5f)\n", startJump, natural);
    std::printf("fade_stop_largest_jump: %.5f\n", stopJump);
    EXPECT_LT(startJump, natural * 1.05);
    EXPECT_LT(stopJump, natural * 1.05);
    EXPECT_EQ(out[2 * 1000], 0.0f);
}

TEST_F(EngineTest, LoopingSourceWrapsWithoutAGapAndTellsEachEnd) {
    Cue c = makeCue(rampSource(1000));
    ASSERT_TRUE(engine.setLooping(c.channel, true));
    int ends = 0;
    Notification end;
    end.event = NotifyEvent::End;
    end.delivery = Delivery::MixingThread;
    end.proc = [&](Handle, Handle, std::int64_t) { ++ends; };
    ASSERT_NE(engine.addNotification(c.channel, end), 0u);
    ASSERT_TRUE(engine.play(c.mixer));
    const auto out = render(c, 3500);
    for (std::size_t i = 0; i < 3500; ++i)
        ASSERT_EQ(out[2 * i], static_cast<float>(i % 1000)) << i;
    EXPECT_EQ(ends, 3);
    // Released: the current pass is the last, although the ring held more.
    ASSERT_TRUE(engine.setLooping(c.channel, false));
    const auto tail = render(c, 2000);
    EXPECT_EQ(tail[2 * 499], 999.0f);
    EXPECT_EQ(tail[2 * 500], 0.0f);
    EXPECT_EQ(engine.state(c.mixer), PlayState::Stopped);
}

TEST_F(EngineTest, SeekFromTheAudioThreadWithoutAPreparedJumpIsDoneByTheFiller) {
    // Not sample-accurate (the ring has to be refilled), but it lands exactly
    // and nothing else is disturbed: the rest of that buffer is silent.
    Cue c = makeCue(rampSource(100000));
    Cue other = makeCue(constantSource(100000, {0.25f, 0.25f}));
    Notification at;
    at.event = NotifyEvent::Position;
    at.bytePos = framesToBytes(2000, 2);
    at.delivery = Delivery::MixingThread;
    at.once = true;
    at.proc = [&](Handle, Handle ch, std::int64_t) {
        EXPECT_TRUE(engine.setPosition(ch, framesToBytes(500, 2)));
    };
    ASSERT_NE(engine.addNotification(c.channel, at), 0u);
    ASSERT_TRUE(engine.play(c.mixer));
    ASSERT_TRUE(engine.play(other.mixer));
    std::vector<float> out(4096 * 8);
    ASSERT_TRUE(engine.render(1, out.data(), 4096));
    EXPECT_EQ(out[8 * 1999], 1999.25f);
    EXPECT_EQ(out[8 * 2000], 0.25f);
    EXPECT_EQ(out[8 * 2048], 500.25f); // the next buffer starts at the new position
    EXPECT_EQ(out[8 * 4095], 2547.25f);
}
