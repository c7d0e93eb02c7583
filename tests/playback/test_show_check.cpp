// The pre-show check on a show of real files: each kind of problem is found
// once on its own cue and nothing else is reported; a sound show with its
// surroundings in order passes clean.
#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>

#include <map>

#include "audio/io/WavFile.h"
#include "playback/ShowCheck.h"
#include "show/CueTable.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using namespace tessaly::playback;
using show::Col;

namespace {

// Builds a small show of real files in a temporary folder, runs the pre-show check on it and
// compares the problems found, in the order they come back.
class ShowCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio::WavData tone;
        tone.channels = 2;
        tone.sampleRate = 44100;
        // 2 channels × 2 s × 44100 per second gives 176400 values, so tone.wav lasts 2.00 s, the
        // length the stop-time and time-line texts quote.
        tone.samples.assign(2 * 2 * 44100, 0.2f); // 2 s
        ASSERT_TRUE(audio::writeWav(dir.filePath("tone.wav").toStdString(), tone));
        // 5000 bytes of text under a .wav name, a file that exists but cannot be read as sound.
        ASSERT_TRUE(test::writeFile(dir.filePath("noise.wav"), QByteArray(5000, 'x')));
        QImage still(8, 8, QImage::Format_RGB32);
        still.fill(Qt::black);
        ASSERT_TRUE(still.save(dir.filePath("still.png")));
        // Two devices, so device 3 or above on a cue or in the settings counts as absent.
        around.deviceNames = {QStringLiteral("Show"), QStringLiteral("Headphones")};
    }

    // A row of the given type and file; every other cell as a plain cue has it.
    void cue(const QString& type, const QString& file,
             std::map<Col, QString> cells = std::map<Col, QString>()) {
        // Every cell a cue needs starts at "0" or device 1, so a row only raises the problem its
        // overrides ask for.
        rows.push_back({{Col::CueType, type},
                        {Col::FileName, file},
                        {Col::Device, "1"},
                        {Col::StopTime, "0"},
                        {Col::StartTime, "0"},
                        {Col::CueKey, "0"},
                        {Col::XFade, "0"},
                        {Col::TimeLine, "0"},
                        {Col::TriggerCue, "0"}});
        // Overrides replace the defaults by column.
        for (const auto& [c, v] : cells)
            rows.back()[c] = v;
    }

    std::vector<ShowProblem> check() {
        show::CueTable table;
        // The table is sized before any cell is set; setCell takes the column first, then the row.
        table.beginRebuild(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (const auto& [c, v] : rows[static_cast<std::size_t>(r)])
                table.setCell(c, r, v);
        // The temporary folder is passed so that bare file names like "tone.wav" resolve inside
        // it.
        return checkShow(table, dir.path(), around, probeMedia);
    }

    QTemporaryDir dir;
    CheckSurroundings around;
    std::vector<std::map<Col, QString>> rows;
};

TEST_F(ShowCheckTest, EachKindOfProblemIsFoundOnceOnItsCueAndNothingElse) {
    // Rows are 0-based in the expected list and 1-based in the texts: cue 1 here is row 0.
    cue("2", "tone.wav", {{Col::CueKey, "3"}});      // cue 1: fine, hot key F3
    cue("2", "gone.wav");                            // 2
    cue("2", "noise.wav");                           // 3
    cue("2", "tone.wav", {{Col::StopTime, "9.50"}}); // 4
    // A number in the file cell of this type is expected to come back as TargetMissing.
    cue("2", "99");                                  // 5: control cue
    cue("2", "tone.wav", {{Col::CueKey, "3"}});      // 6
    cue("2", "tone.wav", {{Col::Device, "3"}});      // 7
    // mainVideo, dmxOut, midiOut and mixerRange are only set to true for the second check, so cues
    // 8 to 11 each report their link missing here.
    cue("4", "still.png;0,99999");                   // 8
    cue("3", "1@255");                               // 9: DMX
    cue("6", "90 3C 7F");                            // 10: MIDI
    cue("10", "1-4");                                // 11: mixer
    // A stop time equal to the file's 2.00 s is not past its end, unlike the 9.50 on cue 4.
    cue("2", "tone.wav", {{Col::StopTime, "2.00"}}); // 12: fine
    // A port that failed to open is tied to no cue, so it is reported with row -1.
    around.ports.push_back({QStringLiteral("OSC and remote commands"), 50555,
                            QStringLiteral("The bound address is already in use")});

    const std::vector<ShowProblem> found = check();
    const std::vector<std::pair<ProblemKind, int>> expected = {
        {ProblemKind::MissingMedia, 1},      {ProblemKind::UnreadableMedia, 2},
        {ProblemKind::TimeOutsideFile, 3},   {ProblemKind::TargetMissing, 4},
        {ProblemKind::DeviceAbsent, 6},      {ProblemKind::HotKeyTwice, 5},
        {ProblemKind::VideoNotConnected, 7}, {ProblemKind::LightingNotConnected, 8},
        {ProblemKind::MidiMissing, 9},       {ProblemKind::MixerMissing, 10},
        {ProblemKind::PortUnavailable, -1},
    };
    // Both kind and row are compared position by position, so the check's output order is part of
    // what is tested.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].kind, expected[i].first) << i << ": " << found[i].text.toStdString();
        EXPECT_EQ(found[i].row, expected[i].second) << found[i].text.toStdString();
    }
    EXPECT_EQ(found[0].text, QStringLiteral("The file \"gone.wav\" is not there."));
    EXPECT_EQ(found[2].text,
              QStringLiteral("Stops at 9.50 s, after the end of \"tone.wav\" (2.00 s)."));
    // The duplicate is reported once, on the later row (row 5, cue 6), naming both cues.
    EXPECT_EQ(found[5].text,
              QStringLiteral("Hot key F3 is on cues 1, 6; it fires only one of them."));
    EXPECT_EQ(found[10].text, QStringLiteral("Port 50555 (OSC and remote commands) cannot be "
                                             "opened: The bound address is already in use"));

    // The same show with every link up and the cues mended: clean.
    around = CheckSurroundings{};
    around.deviceNames = {QStringLiteral("Show"), QStringLiteral("Headphones")};
    // Each link up clears the video, DMX, MIDI and mixer problems, and the ports list is empty
    // again.
    around.mainVideo = around.dmxOut = around.midiOut = around.mixerRange = true;
    // Cues 2, 3 and 5 are given a readable file, which also clears the TargetMissing on cue 5.
    rows[1][Col::FileName] = rows[2][Col::FileName] = rows[4][Col::FileName] = "tone.wav";
    rows[3][Col::StopTime] = "2.00";
    rows[5][Col::CueKey] = "4";
    rows[6][Col::Device] = "2";
    EXPECT_TRUE(check().empty());
}

TEST_F(ShowCheckTest, ReferencesTimesAndSettingsOfTheWholeShow) {
    cue("2", "tone.wav");                                             // 1
    cue("2", "2");                                                    // 2: on itself
    cue("2", "tone.wav", {{Col::XFade, "1"}, {Col::XFadeCue, "12"}}); // 3
    cue("2", "tone.wav",
        {{Col::TimeLine, "-1"}, {Col::TriggerCue, "1"}, {Col::TriggerTime, "5"}}); // 4
    // A time-of-day trigger watches no cue, so it must raise nothing.
    cue("2", "tone.wav", {{Col::TimeLine, "-1"}, {Col::TriggerCue, "0"}});         // 5: time of day
    // Port cell 6 asks for players 2 and 3; mask 2 has only player 2, so player 3 is reported.
    cue("8", "still.png;0,99999", {{Col::NetVideoPorts, "6"}}); // 6: players 2, 3
    cue("2", "tone.wav", {{Col::CueKey, "13"}});                // 7
    cue("2", "tone.wav", {{Col::CueKey, "13"}});                // 8
    cue("2", "tone.wav", {{Col::CueKey, "13"}});                // 9
    around.networkVideoMask = 2;                                // player 2 is there
    around.defaultDevice = 4;
    around.auditionDevice = 3;

    const std::vector<ShowProblem> found = check();
    // Rows are printed 1-based, so problems with row -1 print as "0:".
    std::vector<std::string> texts;
    for (const ShowProblem& p : found)
        texts.push_back((QString::number(p.row + 1) + ": " + p.text).toStdString());
    const std::vector<std::string> expected = {
        "2: This control cue acts on itself.",
        "3: Cross-fades from cue 12, which is not another cue of the show.",
        "4: Starts at 5.00 s on the time line of cue 1, which is only 2.00 s long.",
        "8: Hot key K is on cues 7, 8, 9; it fires only one of them.",
        "6: Network video player 3 is not connected (video cues 6).",
        "0: The default sound device of the settings (device 4) is not there; this machine has 2.",
        "0: The audition output (device 3) is not there; this machine has 2.",
    };
    EXPECT_EQ(texts, expected);
}

} // namespace
