// Loading Sound cues through the real engine on an offline null device:
// levels, effects and tempo as the engine holds them, routing and procedures
// as the rendered output channels show them, and the refusals with their
// messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include "audio/engine/Engine.h"
#include "audio/io/WavFile.h"
#include "audio/sources/FileSource.h"
#include "core/Log.h"
#include "playback/Levels.h"
#include "playback/SoundLoader.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::playback;
using audio::Attribute;
using audio::Handle;
using show::Col;

namespace {

constexpr int kRate = audio::kEngineRate;

// A WAV whose channel c holds the constant level[c] (float samples, exact).
QString writeLevels(const QString& path, const std::vector<float>& level, int frames) {
    audio::WavData d;
    d.channels = static_cast<int>(level.size());
    d.sampleRate = kRate;
    for (int f = 0; f < frames; ++f)
        d.samples.insert(d.samples.end(), level.begin(), level.end());
    // Float32 keeps each level bit-exact, so rendered outputs can be checked against these
    // constants within Near's 2e-3.
    EXPECT_TRUE(audio::writeWav(path.toStdString(), d, audio::WavSampleFormat::Float32));
    return path;
}

// An unsigned 8-bit PCM stereo WAV.
QString writeEightBit(const QString& path, int frames) {
    QByteArray b;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        b.append(static_cast<char>(v & 0xff));
        b.append(static_cast<char>(v >> 8));
    };
    // Each frame takes two bytes, one per channel. The header is the 44-byte canonical form: RIFF
    // size 36 + data, then a 16-byte fmt chunk with format 1 (PCM), 2 channels, byte rate kRate*2,
    // block align 2 and 8 bits per sample.
    const quint32 data = static_cast<quint32>(frames * 2);
    b.append("RIFF");
    u32(36 + data);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(8);
    b.append("data");
    u32(data);
    b.append(QByteArray(static_cast<int>(data), static_cast<char>(160)));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
    return path;
}

// Serves one HTTP response with `body` on 127.0.0.1 from a thread of its own
// (the loader opens the stream synchronously).
class OneShotServer {
public:
    explicit OneShotServer(QByteArray body) : body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The address is value-initialised, so the port is 0. bind then lets the system choose a
        // free port, which getsockname reads back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // On any failure port_ stays 0 and no thread starts. The tests assert the port is above 0
        // before using it.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            // The request is read and ignored, so the same response goes to whatever is asked.
            char request[4096];
            (void)::recv(c, request, sizeof request, 0);
            // The response is HTTP/1.0 with Connection: close and no Content-Length, so the body
            // ends where the server shuts its write side. MSG_NOSIGNAL keeps a client that has
            // already closed from raising SIGPIPE.
            const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\n"
                                    "Connection: close\r\n\r\n";
            (void)::send(c, head.constData(), static_cast<std::size_t>(head.size()), MSG_NOSIGNAL);
            (void)::send(c, body_.constData(), static_cast<std::size_t>(body_.size()),
                         MSG_NOSIGNAL);
            ::shutdown(c, SHUT_WR);
            ::close(c);
        });
    }
    // The listening socket is shut down before the join so that an accept still waiting for a
    // client can return and the thread can finish.
    ~OneShotServer() {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    QByteArray body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Each test gets a fresh temporary folder, a prompt recorder and a three-row table. The engine and
// loader are rebuilt whenever the device changes.
class Loading : public ::testing::Test {
protected:
    // Every test starts on an eight-output device.
    void SetUp() override { useDevice(8); }

    // An offline null device with `channels` outputs, current and not started.
    void useDevice(int channels) {
        // The loader holds the engine it was built on, so it is released before the engine is
        // replaced. The three rows are rebuilt with defaults on every call, so cells set before a
        // later useDevice are lost.
        loader.reset();
        engine.reset();
        audio::EngineConfig c;
        c.devices = "null," + std::to_string(channels);
        c.updateThreads = 0;
        c.offline = true;
        engine = std::make_unique<audio::Engine>(c);
        ASSERT_TRUE(engine->initDevice(1));
        ASSERT_TRUE(engine->setCurrentDevice(1));
        loader = std::make_unique<SoundLoader>(*engine, table);
        table.beginRebuild(3);
        for (int r = 0; r < 3; ++r)
            setSoundRow(r);
    }

    void setSoundRow(int r) {
        // Defaults for every row: full start and end levels, stereo, Speakers 0 and ReverbMix -20,
        // which ReverbMixFollowsTheCubicLaw shows becoming -96 dB.
        const std::pair<Col, const char*> cells[] = {
            {Col::LeftLevel, "100"},     {Col::RightLevel, "100"}, {Col::EndLeftLevel, "100"},
            {Col::EndRightLevel, "100"}, {Col::CueType, "2"},      {Col::ReverbMix, "-20"},
            {Col::Stereo, "1"},          {Col::Speakers, "0"},     {Col::LoopMode, "0"},
        };
        for (const auto& [col, text] : cells)
            table.setCell(col, r, QString::fromLatin1(text));
    }

    // Arms row r with its table settings and loads its file.
    bool load(int r, const QString& file) {
        table.setCell(Col::FileName, r, file);
        loader->setCue(fromRow(table, r));
        return loader->LoadBass(file);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Plays the row's mixer and renders `frames` frames of its outputs.
    std::vector<float> render(int r, int frames = 256) {
        const Handle mixer = table.runtime(r).mixer;
        EXPECT_TRUE(engine->play(mixer));
        // The buffer is interleaved, one float per mixer output per frame.
        std::vector<float> out(static_cast<std::size_t>(frames * engine->channelCount(mixer)));
        EXPECT_TRUE(engine->renderMixer(mixer, out.data(), static_cast<std::size_t>(frames)));
        return out;
    }

    // The last rendered frame (past any start-up transient of the effects).
    static std::vector<float> lastFrame(const std::vector<float>& out, int outputs) {
        // Returns the last `outputs` floats of the interleaved buffer, one sample per output.
        return {out.end() - outputs, out.end()};
    }

    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    show::CueTable table;
    std::unique_ptr<audio::Engine> engine;
    std::unique_ptr<SoundLoader> loader;
};

MATCHER_P(Near, expected, "") {
    // A size mismatch fails outright; otherwise each element must lie within 2e-3 of the expected
    // one.
    if (arg.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < arg.size(); ++i)
        if (std::fabs(arg[i] - expected[i]) > 2e-3f)
            return false;
    return true;
}

} // namespace

TEST_F(Loading, StartLevelsBecomeVolumeAndPan) {
    struct Case {
        const char *l, *r, *el, *er;
        float volume, pan;
        int slider;
    };
    // The expectations fit volume = larger start level / 100 and pan = (right − left) / larger
    // level. So 100/50 gives 1.0 and -0.5, 0/80 gives 0.8 and 1.0, and 70/80 gives 0.8 and 10/80 =
    // 0.125. With both starts at 0, the end levels 100/50 supply the pan.
    const Case cases[] = {
        {"100", "50", "0", "0", 1.0f, -0.5f, -50},
        {"0", "80", "0", "0", 0.8f, 1.0f, 100},
        // Both start levels 0: silent, with the end levels' pan for the fade-in.
        {"0", "0", "100", "50", 0.0f, -0.5f, -50},
        {"70", "80", "0", "0", 0.8f, 0.125f, 12}, // the slider rounds half to even
    };
    const QString file = writeLevels(path("a.wav"), {0.5f, 0.5f}, 4410);
    for (const Case& c : cases) {
        // Labels any failure with the case's start levels.
        SCOPED_TRACE(testing::Message() << c.l << "/" << c.r);
        table.setCell(Col::LeftLevel, 0, c.l);
        table.setCell(Col::RightLevel, 0, c.r);
        table.setCell(Col::EndLeftLevel, 0, c.el);
        table.setCell(Col::EndRightLevel, 0, c.er);
        ASSERT_TRUE(load(0, file));
        const Handle source = table.runtime(0).source;
        float volume = -1, pan = -2;
        ASSERT_TRUE(engine->getAttribute(source, Attribute::Volume, volume));
        ASSERT_TRUE(engine->getAttribute(source, Attribute::Pan, pan));
        EXPECT_FLOAT_EQ(volume, c.volume);
        EXPECT_FLOAT_EQ(pan, c.pan);
        // The slider and the row's balance carry the pan times 100 as an integer: -0.5 becomes
        // -50, 1.0 becomes 100 and 0.125 becomes 12.
        EXPECT_EQ(loader->panSlider(), c.slider);
        EXPECT_EQ(table.runtime(0).balance, c.slider);
        EXPECT_EQ(loader->currentChannel(), source);
    }
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(Loading, EqualiserReverbAndTempoReachTheEngine) {
    const char* gains[] = {"3", "-6", "9", "-12", "15"};
    const Col bands[] = {Col::Eq80, Col::Eq250, Col::Eq1000, Col::Eq4000, Col::Eq8000};
    for (int i = 0; i < 5; ++i)
        table.setCell(bands[i], 1, gains[i]);
    table.setCell(Col::ReverbMix, 1, "-10");
    table.setCell(Col::ReverbTime, 1, "1200");
    table.setCell(Col::Speed, 1, "20");
    ASSERT_TRUE(load(1, writeLevels(path("b.wav"), {0.1f, 0.1f}, 4410)));

    // Effects 0 to 4 are the equaliser bands in order from 80 Hz, and effect 5 is the reverb.
    const show::RowRuntime& rt = table.runtime(1);
    const float centers[] = {80, 250, 1000, 4000, 8000};
    const float expectGain[] = {3, -6, 9, -12, 15};
    for (int i = 0; i < 5; ++i) {
        audio::EqParams p;
        ASSERT_TRUE(engine->getEq(rt.effects[static_cast<std::size_t>(i)], p)) << i;
        EXPECT_FLOAT_EQ(p.centerHz, centers[i]);
        EXPECT_FLOAT_EQ(p.bandwidthSemitones, 12.0f);
        EXPECT_FLOAT_EQ(p.gainDb, expectGain[i]);
    }
    audio::ReverbParams rv;
    ASSERT_TRUE(engine->getReverb(rt.effects[5], rv));
    // A mix of -10 gives -12 dB. The values in ReverbMixFollowsTheCubicLaw fit 96 · (mix / 20)³,
    // here 96 · (−0.5)³.
    EXPECT_FLOAT_EQ(rv.reverbMixDb, -12.0f);
    EXPECT_FLOAT_EQ(rv.reverbTimeMs, 1200.0f);
    EXPECT_FLOAT_EQ(rv.highFreqRtRatio, 0.1f);
    EXPECT_FLOAT_EQ(rv.inGainDb, 0.0f);
    float tempo = 0;
    ASSERT_TRUE(engine->getAttribute(rt.source, Attribute::Tempo, tempo));
    EXPECT_FLOAT_EQ(tempo, 20.0f);

    // The band is heard: an 8 kHz tone comes out 15 dB louder with Eq8000 at 15.
    audio::WavData d;
    d.channels = 2;
    d.sampleRate = kRate;
    for (int f = 0; f < 8820; ++f) {
        const float s =
            0.05f * static_cast<float>(std::sin(2 * std::numbers::pi * 8000.0 * f / kRate));
        d.samples.push_back(s);
        d.samples.push_back(s);
    }
    ASSERT_TRUE(audio::writeWav(path("hf.wav").toStdString(), d, audio::WavSampleFormat::Float32));
    // Every band but Eq8000 goes back to 0, speed to 0 and the reverb mix to -20, so the two
    // renders differ only in that band.
    for (const Col band : bands)
        table.setCell(band, 1, "0");
    table.setCell(Col::Speed, 1, "0");
    table.setCell(Col::ReverbMix, 1, "-20");
    auto peakOf = [&](const char* gain) {
        table.setCell(Col::Eq8000, 1, gain);
        EXPECT_TRUE(load(1, path("hf.wav")));
        const std::vector<float> out = render(1, 4096);
        float peak = 0;
        // Only the second half is measured, past the filters' start-up.
        for (std::size_t i = out.size() / 2; i < out.size(); ++i)
            peak = std::max(peak, std::fabs(out[i]));
        return peak;
    };
    const float flat = peakOf("0");
    EXPECT_NEAR(flat, 0.05f, 0.005f);
    // The peaks are compared in dB: 20·log10 of their ratio must come out at 15 within 1 dB.
    EXPECT_NEAR(20 * std::log10(peakOf("15") / flat), 15.0, 1.0);
}

TEST_F(Loading, ReverbMixFollowsTheCubicLaw) {
    const QString file = writeLevels(path("r.wav"), {0.1f, 0.1f}, 441);
    // -20 hits the floor at -96 dB and 0 stays at 0 dB; -5 gives 96 · (−0.25)³ = −1.5.
    for (const auto& [mix, db] : {std::pair{"-20", -96.0f}, {"0", 0.0f}, {"-5", -1.5f}}) {
        table.setCell(Col::ReverbMix, 0, mix);
        ASSERT_TRUE(load(0, file));
        audio::ReverbParams rv;
        ASSERT_TRUE(engine->getReverb(table.runtime(0).effects[5], rv));
        EXPECT_FLOAT_EQ(rv.reverbMixDb, db) << mix;
    }
}

TEST_F(Loading, StereoFileWithSpeakersZeroPlaysOnEveryPair) {
    ASSERT_TRUE(load(0, writeLevels(path("st.wav"), {0.2f, 0.4f}, 4410)));
    // Speakers 0 on a stereo file gives routing 0, which copies the pair onto all four output
    // pairs.
    EXPECT_EQ(loader->routing(), 0);
    EXPECT_THAT(lastFrame(render(0), 8),
                Near(std::vector<float>{0.2f, 0.4f, 0.2f, 0.4f, 0.2f, 0.4f, 0.2f, 0.4f}));
}

TEST_F(Loading, SixChannelFileWithSpeakersZeroGoesPairToPair) {
    ASSERT_TRUE(load(0, writeLevels(path("six.wav"), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 4410)));
    EXPECT_EQ(loader->currentInfo().channels, 6);
    // The six channels go to outputs 1 to 6, and outputs 7 and 8 stay silent.
    EXPECT_THAT(lastFrame(render(0), 8),
                Near(std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.0f, 0.0f}));
}

TEST_F(Loading, RoutesTheDeviceOrSourceLacksAreTrimmed) {
    // Pair-to-pair of a stereo file keeps only pair 1 -> outputs 1-2.
    table.setCell(Col::Speakers, 0, "33825");
    ASSERT_TRUE(load(0, writeLevels(path("st.wav"), {0.2f, 0.4f}, 4410)));
    // With routing 1, only outputs 1-2 carry the file and the rest render as zeros.
    EXPECT_EQ(loader->routing(), 1);
    EXPECT_THAT(lastFrame(render(0), 8), Near(std::vector<float>{0.2f, 0.4f, 0, 0, 0, 0, 0, 0}));

    // Bits 1 and 2 (outputs 3-4 and 5-6) on a 4-output device: only 3-4 exists.
    useDevice(4);
    table.setCell(Col::Speakers, 0, "6");
    ASSERT_TRUE(load(0, writeLevels(path("st.wav"), {0.2f, 0.4f}, 4410)));
    // Only the bit for an existing pair survives, giving routing 2 with the file on outputs 3-4.
    EXPECT_EQ(loader->routing(), 2);
    EXPECT_THAT(lastFrame(render(0), 4), Near(std::vector<float>{0, 0, 0.2f, 0.4f}));
}

TEST_F(Loading, TwoSpeakerDeviceWithAllPairsIsAnIdentity) {
    useDevice(2);
    // With two outputs the mixer is two channels wide and the file passes through unchanged.
    table.setCell(Col::Speakers, 0, "15");
    ASSERT_TRUE(load(0, writeLevels(path("st.wav"), {0.2f, 0.4f}, 4410)));
    EXPECT_EQ(loader->routing(), 1);
    EXPECT_EQ(engine->channelCount(table.runtime(0).mixer), 2);
    EXPECT_THAT(lastFrame(render(0), 2), Near(std::vector<float>{0.2f, 0.4f}));
}

TEST_F(Loading, MonoModeFeedsTheChosenOutputs) {
    // In mono mode the loader opens a single channel and marks the row for the MonoFold procedure.
    table.setCell(Col::Stereo, 0, "0");
    table.setCell(Col::Speakers, 0, QString::number(0x30 | 0x0F));
    ASSERT_TRUE(load(0, writeLevels(path("st.wav"), {0.2f, 0.4f}, 4410)));
    EXPECT_EQ(loader->currentInfo().channels, 1);
    EXPECT_EQ(table.runtime(0).sampleProc, show::SampleProc::MonoFold);
    const std::vector<float> frame = lastFrame(render(0), 8);
    // The folded signal lands equally on outputs 1 and 2, and every other output is exactly zero.
    EXPECT_GT(frame[0], 0.1f);
    EXPECT_FLOAT_EQ(frame[0], frame[1]);
    for (int o = 2; o < 8; ++o)
        EXPECT_EQ(frame[static_cast<std::size_t>(o)], 0.0f) << o;
    EXPECT_TRUE(prompts.asked.empty());
}

// In stereo the balance is the channel's pan: no procedure of its own, and
// the pan lowers the side away from it as the cue plays.
TEST_F(Loading, BalanceIsTheChannelsPan) {
    ASSERT_TRUE(load(0, writeLevels(path("st.wav"), {0.4f, 0.4f}, 4410)));
    // A stereo row is marked StereoLevel yet gets no procedure handle, even after
    // attachSampleProc.
    EXPECT_EQ(table.runtime(0).sampleProc, show::SampleProc::StereoLevel);
    EXPECT_EQ(table.runtime(0).sampleProcHandle, 0u);
    ASSERT_TRUE(loader->attachSampleProc(0, table.runtime(0).source, false));
    EXPECT_EQ(table.runtime(0).sampleProcHandle, 0u);
    const Handle source = table.runtime(0).source;
    // Pan -0.5 keeps the left at 0.4 and halves the right to 0.2. Pan 0.25 below leaves the right
    // at 0.4 and scales the left by 0.75 to 0.3.
    ASSERT_TRUE(engine->setAttribute(source, Attribute::Pan, -0.5f));
    std::vector<float> frame = lastFrame(render(0), 8);
    EXPECT_NEAR(frame[0], 0.4f, 2e-3f);
    EXPECT_NEAR(frame[1], 0.2f, 2e-3f);
    ASSERT_TRUE(engine->setAttribute(source, Attribute::Pan, 0.25f));
    // Rendering again continues the mixer that is already playing, so the new pan is heard without
    // another play call.
    std::vector<float> more(256 * 8);
    ASSERT_TRUE(engine->renderMixer(table.runtime(0).mixer, more.data(), 256));
    frame = lastFrame(more, 8);
    EXPECT_NEAR(frame[0], 0.3f, 2e-3f);
    EXPECT_NEAR(frame[1], 0.4f, 2e-3f);
}

// Levels 100/50 play the right side at half the left. The cue's pan is the
// channel's pan attribute (the row's balance shows it): heard once, not doubled.
TEST_F(Loading, UnequalLevelsAreHeardOnce) {
    table.setCell(Col::RightLevel, 0, "50");
    ASSERT_TRUE(load(0, writeLevels(path("st.wav"), {0.4f, 0.4f}, 4410)));
    const std::vector<float> frame = lastFrame(render(0), 8);
    // The right comes out at 0.4 × 0.5 = 0.2; a pan applied twice would give 0.1.
    EXPECT_NEAR(frame[0], 0.4f, 2e-3f);
    EXPECT_NEAR(frame[1], 0.2f, 2e-3f);
}

TEST_F(Loading, MissingOrUnreadableFileIsReportedAndLeavesNoChannel) {
    // The file holds 4000 bytes of 'x' under a .wav name, so it is present but not decodable.
    QFile junk(path("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4000, 'x'));
    junk.close();
    for (const QString& file : {path("missing.wav"), path("junk.wav")}) {
        // The prompts are cleared per file, so each failure must raise exactly one prompt of its
        // own.
        prompts.asked.clear();
        EXPECT_FALSE(load(2, file));
        ASSERT_EQ(prompts.asked.size(), 1u) << file.toStdString();
        EXPECT_EQ(prompts.asked[0].title, "Sound File problem");
        EXPECT_EQ(prompts.asked[0].text,
                  "Can't play the file! Please check the format and location.\n\rFile name: " +
                      file);
        EXPECT_EQ(prompts.asked[0].kind, MsgKind::Error);
        EXPECT_EQ(prompts.asked[0].buttons, static_cast<unsigned>(BtnCancel));
        // A failed load leaves row 2 with no source or mixer handle.
        EXPECT_EQ(table.runtime(2).source, 0u);
        EXPECT_EQ(table.runtime(2).mixer, 0u);
    }
}

TEST_F(Loading, EightBitSourceIsRefused) {
    // The 8-bit file is refused under a different title than unreadable files, and no current
    // channel remains.
    EXPECT_FALSE(load(0, writeEightBit(path("old.wav"), 4410)));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Cue File problem");
    EXPECT_EQ(prompts.asked[0].text, "8-bit sources are not allowed. Please select another.");
    EXPECT_EQ(table.runtime(0).source, 0u);
    EXPECT_EQ(table.runtime(0).mixer, 0u);
    EXPECT_EQ(loader->currentChannel(), 0u);
}

TEST_F(Loading, LengthsAreTruncatedAndPlayLengthFollowsTheTimes) {
    // 0.29 s exactly, and 22450 frames = 0.50907 s.
    ASSERT_TRUE(load(0, writeLevels(path("s1.wav"), {0.1f, 0.1f}, 12789)));
    // fixfilelength gives 12789 / 44100 as exactly 0.29, and truncates 22450 / 44100 = 0.50907 to
    // 0.50 rather than rounding it to 0.51.
    EXPECT_DOUBLE_EQ(fixfilelength(*engine, table.runtime(0).source), 0.29);
    EXPECT_NEAR(table.runtime(0).playLength, 12789.0 / kRate, 1e-9);
    ASSERT_TRUE(load(0, writeLevels(path("s2.wav"), {0.1f, 0.1f}, 22450)));
    EXPECT_DOUBLE_EQ(fixfilelength(*engine, table.runtime(0).source), 0.50);

    struct Case {
        const char *start, *stop;
        double expected;
    };
    // playLength is stop − start for 0.1/0.4. A stop of 0, an empty start or an unparsable stop
    // each fall back to the whole file.
    const double whole = 22450.0 / kRate;
    for (const Case& c : {Case{"0.1", "0.4", 0.3}, Case{"1", "0", whole}, Case{"", "0.3", whole},
                          Case{"0", "x", whole}}) {
        table.setCell(Col::StartTime, 0, c.start);
        table.setCell(Col::StopTime, 0, c.stop);
        ASSERT_TRUE(load(0, path("s2.wav")));
        EXPECT_NEAR(table.runtime(0).playLength, c.expected, 1e-9) << c.start << " " << c.stop;
    }
}

TEST_F(Loading, ReloadingFreesTheRowsOldChannelAndMixer) {
    const QString file = writeLevels(path("a.wav"), {0.1f, 0.1f}, 4410);
    ASSERT_TRUE(load(0, file));
    // This is a copy, not a reference, because the reload overwrites the row's runtime and the old
    // handles are still needed.
    const show::RowRuntime first = table.runtime(0);
    ASSERT_TRUE(load(0, file));
    const show::RowRuntime& now = table.runtime(0);
    EXPECT_NE(now.source, first.source);
    EXPECT_NE(now.mixer, first.mixer);
    // The old source is gone: asking about it returns 0 channels and sets the Handle error. Its
    // mixer and effects are freed with it.
    EXPECT_EQ(engine->channelCount(first.source), 0);
    EXPECT_EQ(engine->lastError(), audio::AudioError::Handle);
    EXPECT_EQ(engine->channelCount(first.mixer), 0);
    audio::EqParams p;
    EXPECT_FALSE(engine->getEq(first.effects[0], p));
    EXPECT_TRUE(engine->getEq(now.effects[0], p));
}

TEST_F(Loading, ControlCueReappliesItsEffectsToTheTarget) {
    ASSERT_TRUE(load(0, writeLevels(path("a.wav"), {0.1f, 0.1f}, 4410)));
    const show::RowRuntime before = table.runtime(0);
    // Row 2 acts on cue 1 with its own equaliser and tempo.
    table.setCell(Col::FileName, 2, "1");
    table.setCell(Col::Eq1000, 2, "-9");
    table.setCell(Col::Speed, 2, "-10");
    table.setCell(Col::LeftLevel, 2, "20");
    loader->setCue(fromRow(table, 2));
    // SetParams receives the target's source and replaces the target's effect handles, so the old
    // equaliser handle no longer answers.
    ASSERT_TRUE(loader->SetParams(before.source));

    const show::RowRuntime& target = table.runtime(0);
    audio::EqParams p;
    EXPECT_FALSE(engine->getEq(before.effects[2], p));
    ASSERT_TRUE(engine->getEq(target.effects[2], p));
    EXPECT_FLOAT_EQ(p.gainDb, -9.0f);
    float tempo = 0, volume = 0;
    engine->getAttribute(before.source, Attribute::Tempo, tempo);
    engine->getAttribute(before.source, Attribute::Volume, volume);
    EXPECT_FLOAT_EQ(tempo, -10.0f);
    EXPECT_FLOAT_EQ(volume, 1.0f); // levels are the control cue's fade, not loading's
    // The control row itself is given no effects.
    EXPECT_EQ(table.runtime(2).effects, (std::array<std::uint32_t, 6>{}));

    // A target beyond the table touches nothing.
    table.setCell(Col::FileName, 2, "9");
    loader->setCue(fromRow(table, 2));
    EXPECT_FALSE(loader->SetParams(before.source));
}

TEST_F(Loading, DecoderChoiceFollowsTheExactExtension) {
    // The opener is replaced so the test can record which decoder each load asks for and make
    // chosen kinds fail.
    std::vector<Decoder> tried;
    loader->setDecoderOpener([&](Decoder kind, const std::string& p, bool mono,
                                 audio::AudioError& err) -> std::unique_ptr<audio::Source> {
        tried.push_back(kind);
        // MP4 and AAC do not recognise this file; the third decoder takes it.
        if (kind == Decoder::Mp4 || kind == Decoder::Aac) {
            err = audio::AudioError::FileFormat;
            return nullptr;
        }
        return openDecoder(Decoder::General, p, mono, err);
    });
    const QString wav = writeLevels(path("x.wav"), {0.1f, 0.1f}, 4410);
    for (const char* name : {"song.m4a", "song.WMA", "song.wma", "song.Flac"})
        QFile::copy(wav, path(name));

    ASSERT_TRUE(load(0, path("song.m4a")));
    // A .m4a file tries Mp4, then Aac, then Alac, stopping at the first that opens.
    EXPECT_EQ(tried, (std::vector<Decoder>{Decoder::Mp4, Decoder::Aac, Decoder::Alac}));
    tried.clear();
    ASSERT_TRUE(load(0, path("song.WMA")));
    ASSERT_TRUE(load(0, path("song.wma")));
    ASSERT_TRUE(load(0, path("song.Flac")));
    // Extension matching is case-sensitive: only the lower-case .wma goes to the Wma decoder,
    // while .WMA and .Flac use the general one.
    EXPECT_EQ(tried, (std::vector<Decoder>{Decoder::General, Decoder::Wma, Decoder::General}));

    // Mono mode uses the general decoder whatever the extension.
    tried.clear();
    table.setCell(Col::Stereo, 0, "0");
    ASSERT_TRUE(load(0, path("song.wma")));
    EXPECT_EQ(tried, std::vector<Decoder>{Decoder::General});
    EXPECT_TRUE(prompts.asked.empty());

    // A playlist entry (MakeChannel) keeps the first decoder that opens it.
    tried.clear();
    // MakeChannel returns a channel handle, or 0 when no decoder opens the file. The channel
    // belongs to no row, so the test frees it.
    const Handle entry = loader->MakeChannel(path("song.m4a"));
    EXPECT_NE(entry, 0u);
    EXPECT_EQ(tried.back(), Decoder::Alac);
    EXPECT_EQ(loader->MakeChannel(path("none.m4a")), 0u);
    engine->freeChannel(entry);
}

TEST_F(Loading, CdTrackWithoutADriveSaysSo) {
    // Every attempt must ask the CD decoder and is told there is no drive.
    loader->setDecoderOpener([](Decoder kind, const std::string&, bool, audio::AudioError& err) {
        EXPECT_EQ(kind, Decoder::Cd);
        err = audio::AudioError::NoCd;
        return std::unique_ptr<audio::Source>();
    });
    EXPECT_FALSE(load(0, "Track03.cda"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Sound File problem");
    EXPECT_TRUE(prompts.asked[0].text.contains("no CD drive"));
    EXPECT_TRUE(prompts.asked[0].text.endsWith("File name: Track03.cda"));
    EXPECT_EQ(table.runtime(0).source, 0u);
}

TEST_F(Loading, NetworkAddressIsTriedFourTimesThenReported) {
    int attempts = 0;
    loader->setDecoderOpener(
        [&](Decoder kind, const std::string& p, bool mono, audio::AudioError& err) {
            EXPECT_EQ(kind, Decoder::Url);
            ++attempts;
            return openDecoder(kind, p, mono, err);
        });
    // Nothing listens on port 1: each attempt is refused at once.
    const QString address = "http://127.0.0.1:1/radio.COM/live.mp3";
    EXPECT_FALSE(load(0, address));
    // The URL decoder is called four times before the loader gives up and prompts once.
    EXPECT_EQ(attempts, 4);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Sound File problem");
    EXPECT_TRUE(prompts.asked[0].text.startsWith("Can't play the file! Error is "));
    EXPECT_TRUE(prompts.asked[0].text.endsWith("\n\rFile name: " + address));
    // The seventh space-separated word (index 6, after "Can't play the file! Error is") is the
    // error code, cut at the line break; it must be a non-zero number.
    const QString code = prompts.asked[0].text.section(' ', 6, 6).section('\n', 0, 0);
    EXPECT_NE(code.toInt(), 0) << prompts.asked[0].text.toStdString();
}

TEST_F(Loading, NetworkStreamPlaysInStereoMode) {
    QFile wav(writeLevels(path("net.wav"), {0.2f, 0.4f}, 44100));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // The whole WAV file, header included, is sent as the HTTP body.
    OneShotServer server(wav.readAll());
    ASSERT_GT(server.port(), 0);
    // A mono cue still plays a stream in stereo mode, with the balance procedure.
    table.setCell(Col::Stereo, 0, "0");
    table.setCell(Col::RightLevel, 0, "50");
    const QString address = QStringLiteral("http://127.0.0.1:%1/radio.com/feed").arg(server.port());
    ASSERT_TRUE(load(0, address));
    EXPECT_TRUE(prompts.asked.empty());
    const show::RowRuntime& rt = table.runtime(0);
    // RightLevel 50 gives pan -0.5 as it does for files, and routing 0 copies the pair to every
    // output pair.
    EXPECT_EQ(rt.sampleProc, show::SampleProc::StereoLevel);
    EXPECT_EQ(loader->currentInfo().channels, 2);
    EXPECT_EQ(loader->routing(), 0);
    float pan = 0;
    engine->getAttribute(rt.source, Attribute::Pan, pan);
    EXPECT_FLOAT_EQ(pan, -0.5f);
    // 4096 frames gets past the stream's start. Outputs 1 and 7 carry the left at 0.2 unchanged,
    // and output 8 carries the lowered but not silenced right.
    const std::vector<float> frame = lastFrame(render(0, 4096), 8);
    EXPECT_NEAR(frame[0], 0.2f, 2e-3f);
    EXPECT_NEAR(frame[6], 0.2f, 2e-3f);
    EXPECT_GT(frame[7], 0.0f);
}

TEST_F(Loading, PlaylistOpensItsFirstEntryOrNothing) {
    QString asked;
    // The stub opener records the list it was given and always answers first.wav.
    loader->setPlaylistOpener([&](const QString& m3u) {
        asked = m3u;
        return path("first.wav");
    });
    writeLevels(path("first.wav"), {0.1f, 0.1f}, 4410);
    // Missing: nothing loaded, nothing said.
    EXPECT_FALSE(load(0, path("gone.m3u")));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(loader->playlistLoaded());
    EXPECT_EQ(table.runtime(0).mixer, 0u);

    QFile list(path("show.m3u"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("first.wav\n");
    list.close();
    EXPECT_TRUE(load(0, path("show.m3u")));
    EXPECT_EQ(asked, path("show.m3u"));
    EXPECT_TRUE(loader->playlistLoaded());
    EXPECT_NE(table.runtime(0).mixer, 0u);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(Loading, WindowsStyleRelativeNamesResolveInTheCueFolder) {
    QDir(dir.path()).mkdir("Sounds");
    writeLevels(path("Sounds/Door.wav"), {0.1f, 0.1f}, 4410);
    loader->setCueFolder(dir.path());
    // Backslashes and a different letter case still find Sounds/Door.wav under the cue folder.
    EXPECT_TRUE(load(0, "sounds\\door.wav"));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(Loading, LogLinesWhenLoggingIsOn) {
    const QString old = QDir::currentPath();
    // The log file is written in the current directory, so the test switches to the temporary one.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    setLogLevel(1);
    table.setCell(Col::RightLevel, 0, "50");
    const bool ok = load(0, writeLevels(path("a.wav"), {0.1f, 0.1f}, 4410));
    // Logging and the directory are restored before the assertion, so a failed load does not leave
    // them changed for later tests.
    setLogLevel(0);
    QDir::setCurrent(old);
    ASSERT_TRUE(ok);
    QFile log(path("LogFile.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    // Log lines end in \r\n. The second line shows the source handle and the -0.5 pan that comes
    // from levels 100/50.
    EXPECT_TRUE(text.contains(" - LoadBass\r\n"));
    EXPECT_TRUE(
        text.contains(QStringLiteral(" - Channel= %1 Pan= -0.5\r\n").arg(table.runtime(0).source)));
}
