// The pure rules behind loading a Sound cue: file types, levels, lengths,
// speaker routing matrices, the sample procedures, decoder choice and the
// armed cue record.
#include <gtest/gtest.h>

#include "playback/ArmedCue.h"
#include "playback/FileTypes.h"
#include "playback/Levels.h"
#include "playback/Routing.h"
#include "playback/SampleProcs.h"
#include "playback/SoundLoader.h"

using namespace tessaly;
using namespace tessaly::playback;

TEST(FileTypes, ExtensionCaseDecidesVideoOrPicture) {
    struct Case {
        const char* name;
        bool sound, video, picture, command;
    };
    const Case cases[] = {
        {"show/loop.GIF", false, true, false, false},
        {"show/loop.gif", false, false, true, false},
        // Only the video and picture tests cut at ";": with its times the
        // name is not a known media file to the command test.
        {"a.PNG;0,99999", false, true, false, true},
        {"a.png;0,99999", false, false, true, true},
        {"clip.MP4;0,120", false, true, false, true},
        {"photo.JPG;0,99999", false, false, true, true},
        {"clip.mp4", false, true, false, false},
        {"track.WAV", true, false, false, false},
        {"track.Mp3", true, false, false, false},
        {"song.aiff", true, false, false, false},
        {"tune.mid", false, false, false, false},
        {"disc/Track05.cda", false, false, false, false},
        {"list.m3u", false, false, false, false},
        {"README", false, false, false, true},
        {"dir.wav/README", false, false, false, true},
        {"C:\\shows\\no-extension", false, false, false, true},
        {"/fader 0.5", false, false, false, true},
        {"12", false, false, false, true},
        {"3.5", false, false, false, true},
        {"notes.txt", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSound(c.name), c.sound);
        EXPECT_EQ(IsVideo(c.name), c.video);
        EXPECT_EQ(IsPicture(c.name), c.picture);
        EXPECT_EQ(IsCommand(c.name), c.command);
    }
}

TEST(FileTypes, ContainsIsAPlainTextSearch) {
    // ".m" occurs in ".mp3" and ".wa" in ".wav": the lists are searched as text.
    EXPECT_TRUE(IsSound("x.m"));
    EXPECT_TRUE(IsSound("x.wa"));
    EXPECT_TRUE(IsVideo("x.mp"));
    EXPECT_FALSE(IsCommand("x.m"));
    // The sound test does not cut at ";": the extension runs to the end.
    EXPECT_FALSE(IsSound("a.wav;0,10"));
    EXPECT_EQ(fileExtension("a/b.c/d"), "");
    EXPECT_EQ(fileExtension("a/b.tar.GZ"), ".GZ");
}

TEST(Levels, PanAndVolumeFromLevels) {
    struct Case {
        int l, r;
        double pan, volume;
    };
    const Case cases[] = {
        {100, 50, -0.5, 1.0}, {0, 80, 1.0, 0.8},   {80, 80, 0.0, 0.8},
        {0, 0, 0.0, 0.0},     {50, 100, 0.5, 1.0}, {100, 0, -1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << "/" << c.r);
        const PanVolume pv = CalcPanAndVolume(c.l, c.r);
        EXPECT_DOUBLE_EQ(pv.pan, c.pan);
        EXPECT_DOUBLE_EQ(pv.volume, c.volume);
    }
}

TEST(Levels, SlidersOfAPlayingChannel) {
    // Round trip through single precision, as the engine reports attributes.
    struct Case {
        int l, r;
    };
    for (const Case c : {Case{100, 50}, Case{50, 100}, Case{70, 70}, Case{100, 70}, Case{0, 0}}) {
        const PanVolume pv = CalcPanAndVolume(c.l, c.r);
        const LeftRight lr =
            SlidersOfPlayingChannel(static_cast<float>(pv.pan), static_cast<float>(pv.volume));
        EXPECT_EQ(lr.left, c.l) << c.l << "/" << c.r;
        EXPECT_EQ(lr.right, c.r) << c.l << "/" << c.r;
    }
    // The lowered side is volume - |pan|, not the level the cue was written with.
    const LeftRight lr = SlidersOfPlayingChannel(0.5, 0.8);
    EXPECT_EQ(lr.left, 30);
    EXPECT_EQ(lr.right, 80);
}

TEST(Levels, LengthsAreCutToHundredths) {
    EXPECT_DOUBLE_EQ(truncToHundredths(183.279), 183.27);
    EXPECT_DOUBLE_EQ(truncToHundredths(183.2), 183.2);
    // 12789 frames at 44.1 kHz are 0.29 s exactly, whatever the binary fraction.
    EXPECT_DOUBLE_EQ(truncToHundredths(12789.0 / 44100.0), 0.29);
    EXPECT_DOUBLE_EQ(truncToHundredths(12788.0 / 44100.0), 0.28);
    EXPECT_DOUBLE_EQ(truncToHundredths(-1), 0.0);
}

TEST(Routing, TrimKeepsOnlyRoutesThatExist) {
    // Stereo source on a stereo device: only pair 1 -> outputs 1-2 survives.
    EXPECT_EQ(trimStereoRouting(15, 2, 2), 1);
    // 6 outputs: output pair 4 (bit 3) goes.
    EXPECT_EQ(trimStereoRouting(15, 2, 6), 7);
    EXPECT_EQ(trimStereoRouting(15, 2, 8), 15);
    // Source pair 2 (bits 4..7) needs more than 3 source channels.
    EXPECT_EQ(trimStereoRouting(0x8421, 2, 8), 1);
    EXPECT_EQ(trimStereoRouting(0x8421, 6, 8), 0x421);
    EXPECT_EQ(trimStereoRouting(0x8421, 8, 8), 0x8421);
    // A mono source has no pair at all: the value empties and reads as 0.
    EXPECT_EQ(trimStereoRouting(1, 1, 2), 0);
    EXPECT_EQ(effectiveStereoRouting(0, 2), kAllPairs);
    EXPECT_EQ(effectiveStereoRouting(0, 6), kPairToPair);
    EXPECT_EQ(effectiveStereoRouting(4, 6), 4);
}

namespace {
std::vector<float> identity(int n) {
    std::vector<float> v(static_cast<std::size_t>(n * n), 0.0f);
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i * n + i)] = 1.0f;
    return v;
}
} // namespace

TEST(Routing, StereoMatrices) {
    // A 2-speaker device with Speakers 15: a 2 x 2 identity.
    RoutingMatrix m = stereoMatrix(15, 2, 2);
    EXPECT_EQ(m.outputs, 2);
    EXPECT_EQ(m.inputs, 2);
    EXPECT_EQ(m.values, identity(2));

    // Stereo file, 8 outputs, value 0: the first pair on all four output pairs.
    m = stereoMatrix(0, 8, 2);
    ASSERT_EQ(m.values.size(), 16u);
    for (int o = 0; o < 8; ++o)
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(m.at(o, i), (o % 2 == i) ? 1.0f : 0.0f) << o << "," << i;

    // 6-channel file, 8 outputs, value 0: pair to pair, outputs 7-8 silent.
    m = stereoMatrix(0, 8, 6);
    std::vector<float> expect(48, 0.0f);
    for (int i = 0; i < 6; ++i)
        expect[static_cast<std::size_t>(i * 6 + i)] = 1.0f;
    EXPECT_EQ(m.values, expect);

    // Bit 6: source pair 2 (channels 3-4) to output pair 3 (outputs 5-6).
    m = stereoMatrix(1 << 6, 8, 4);
    EXPECT_EQ(m.at(4, 2), 1.0f);
    EXPECT_EQ(m.at(5, 3), 1.0f);
    EXPECT_EQ(std::count(m.values.begin(), m.values.end(), 1.0f), 2);

    // More than 8 on either side is cut to 8.
    m = stereoMatrix(0, 12, 10);
    EXPECT_EQ(m.outputs, 8);
    EXPECT_EQ(m.inputs, 8);
}

TEST(Routing, MonoMatrixUsesBitsFourToEleven) {
    RoutingMatrix m = monoMatrix(0x30 | 0x0F, 8);
    EXPECT_EQ(m.inputs, 1);
    EXPECT_EQ(m.values, (std::vector<float>{1, 1, 0, 0, 0, 0, 0, 0}));
    m = monoMatrix(0x800, 8);
    EXPECT_EQ(m.values.back(), 1.0f);
    m = monoMatrix(0x800 | 0x10, 2); // outputs beyond the device are dropped
    EXPECT_EQ(m.values, (std::vector<float>{1, 0}));
}

TEST(SampleProcs, MonoFoldMovesTheAverageToTheSecondChannel) {
    std::vector<float> buf{0.2f, 0.6f, -1.0f, 1.0f};
    monoFoldProc(buf.data(), 2, 2, nullptr);
    EXPECT_FLOAT_EQ(buf[0], 0.0f);
    EXPECT_FLOAT_EQ(buf[1], 0.4f);
    EXPECT_FLOAT_EQ(buf[2], 0.0f);
    EXPECT_FLOAT_EQ(buf[3], 0.0f);
    std::vector<float> mono{0.3f, 0.5f};
    monoFoldProc(mono.data(), 2, 1, nullptr);
    EXPECT_EQ(mono, (std::vector<float>{0.3f, 0.5f}));
}

TEST(SoundLoaderRules, OnlyExactLowerCaseExtensionsSelectTheirDecoder) {
    using D = Decoder;
    EXPECT_EQ(decoderChain(".wma"), std::vector<D>{D::Wma});
    EXPECT_EQ(decoderChain(".WMA"), std::vector<D>{D::General});
    EXPECT_EQ(decoderChain(".m4a"), (std::vector<D>{D::Mp4, D::Aac, D::Alac}));
    EXPECT_EQ(decoderChain(".M4A"), std::vector<D>{D::General});
    EXPECT_EQ(decoderChain(".mid"), std::vector<D>{D::Midi});
    EXPECT_EQ(decoderChain(".flac"), std::vector<D>{D::Flac});
    EXPECT_EQ(decoderChain(".ac3"), std::vector<D>{D::Ac3});
    EXPECT_EQ(decoderChain(".cda"), std::vector<D>{D::Cd});
    EXPECT_EQ(decoderChain(".wav"), std::vector<D>{D::General});
    EXPECT_EQ(decoderChain(""), std::vector<D>{D::General});
}

TEST(ArmedCueRecord, FilledFromATableRow) {
    show::CueTable table;
    table.beginRebuild(2);
    using show::Col;
    const std::pair<Col, const char*> cells[] = {
        {Col::FileName, "music/a.wav"},
        {Col::LeftLevel, "100"},
        {Col::RightLevel, "50"},
        {Col::EndLeftLevel, "80"},
        {Col::EndRightLevel, "70"},
        {Col::MixTime, "20"},
        {Col::LoopMode, "2"},
        {Col::Eq80, "3"},
        {Col::Eq8000, "-15"},
        {Col::ReverbMix, "-10"},
        {Col::ReverbTime, "1200"},
        {Col::FadeTime, "-30"},
        {Col::CueType, "2"},
        {Col::Advance, "1"},
        {Col::AutoPlay, "1"},
        {Col::Speakers, "33825"},
        {Col::Device, "2"},
        {Col::CueAction, "3"},
        {Col::Stereo, ""},
        {Col::XFade, "1"},
        {Col::XFadeCue, "4"},
        {Col::OutTime, "15"},
        {Col::TimeLine, "-1"},
        {Col::TriggerCue, "3"},
        {Col::TriggerTime, "12.5"},
        {Col::StartTime, "1.5"},
        {Col::StopTime, "9"},
        {Col::Speed, "-25"},
    };
    for (const auto& [col, text] : cells)
        table.setCell(col, 1, QString::fromLatin1(text));

    const ArmedCue a = fromRow(table, 1);
    EXPECT_EQ(a.row, 1);
    EXPECT_EQ(a.cueNumber(), 2);
    EXPECT_EQ(a.fileName, "music/a.wav");
    EXPECT_EQ(a.leftLevel, 100);
    EXPECT_EQ(a.rightLevel, 50);
    EXPECT_EQ(a.endLeftLevel, 80);
    EXPECT_EQ(a.endRightLevel, 70);
    EXPECT_EQ(a.mixTime, 20);
    EXPECT_TRUE(a.isVamp());
    EXPECT_EQ(a.eq, (std::array<int, 5>{3, 0, 0, 0, -15}));
    EXPECT_EQ(a.reverbMix, -10);
    EXPECT_EQ(a.reverbTime, 1200);
    EXPECT_EQ(a.fadeTime, -30);
    EXPECT_EQ(a.advance, 1);
    EXPECT_TRUE(a.autoPlay);
    EXPECT_EQ(a.speakers, 33825);
    EXPECT_EQ(a.device, "2");
    EXPECT_EQ(a.cueAction, "3");
    EXPECT_EQ(a.stereo, "1"); // empty reads as stereo
    EXPECT_TRUE(a.isStereo());
    EXPECT_TRUE(a.xfade);
    EXPECT_EQ(a.xfadeCue, 4);
    EXPECT_EQ(a.outTime, 15);
    EXPECT_TRUE(a.timeLine);
    EXPECT_EQ(a.triggerCue, 3);
    EXPECT_EQ(a.triggerTime, "12.5");
    EXPECT_EQ(a.startTime, "1.5");
    EXPECT_EQ(a.stopTime, "9");
    EXPECT_EQ(a.speed, -25);
    EXPECT_FALSE(a.isControl());

    table.setCell(Col::Stereo, 1, "0");
    table.setCell(Col::FileName, 1, "3");
    const ArmedCue c = fromRow(table, 1);
    EXPECT_FALSE(c.isStereo());
    EXPECT_TRUE(c.isControl());
    EXPECT_EQ(c.targetRow(), 2);
    // A numeric file field of a command type is a command, not a target.
    table.setCell(Col::CueType, 1, "10");
    EXPECT_FALSE(fromRow(table, 1).isControl());
}
