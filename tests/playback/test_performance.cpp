// The performance report of a run through the real engine on a capture device
// clocked in real time: every GO, stop, fade and pause is in the report with
// its trigger, each sound's start as the engine heard it, and each GO's
// latency measured in the recording.
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "playback/PerformanceRecorder.h"
#include "playback/Player.h"
#include "support/QuietPlayerView.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::playback;
using show::Col;

namespace {

// Drives the real Player through a WAV capture device with a PerformanceRecorder attached, then
// reads back the CSV and HTML report it writes. One stand-alone test checks findOnset on a
// hand-built recording, and another maps trigger tags to the kinds the report prints. The fixture
// builds five identical 0.15 s Sound cues. The main test plays them one by one, each with a
// different trigger tag. It then shuts down the player, the devices and the recorder in that
// order, and checks every report row, the order of events and the latency columns.
constexpr int kRate = audio::kEngineRate;

// Returns the file's non-empty lines, or an empty list when the file cannot be opened, so a
// missing report fails the row-count assertion instead of crashing.
QStringList csvRows(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Builds a stereo sine of amplitude level with the same sample in both channels; the frame count
// is truncated, and the first sample is sin(0) = 0, so the sound is first non-zero at its second
// frame.
audio::WavData tone(double seconds, float level, double hz = 440) {
    audio::WavData d;
    d.channels = 2;
    d.sampleRate = kRate;
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<float>(level * std::sin(2 * M_PI * hz * i / kRate));
        d.samples.push_back(s);
        d.samples.push_back(s);
    }
    return d;
}

TEST(PerformanceReport, OnsetsAreFoundWhereTheRecordingRises) {
    QTemporaryDir dir;
    const QString path = dir.filePath("c.wav");
    audio::WavData w;
    w.channels = 2;
    w.sampleRate = kRate;
    // The recording starts with 10000 frames of stereo silence, and the 0.5 s sine of level 0.2 is
    // appended from frame 10000.
    w.samples.assign(2 * 10000, 0.0f); // silence
    const audio::WavData a = tone(0.5, 0.2);
    w.samples.insert(w.samples.end(), a.samples.begin(), a.samples.end()); // from frame 10000
    const audio::WavData b = tone(0.5, 0.6, 1000);
    // The 1000 Hz sine of level 0.6 is added over the first sound from frame 20000; the bound cuts
    // it off where the recording ends, since the recording is not lengthened.
    for (std::size_t i = 0; i < b.samples.size() && 2 * 20000 + i < w.samples.size(); ++i)
        w.samples[2 * 20000 + i] += b.samples[i]; // a second sound over the first at 20000
    ASSERT_TRUE(audio::writeWav(path.toStdString(), w, audio::WavSampleFormat::Float32));

    // Onsets are frame indices counted from the start of the file, not from the window's start; a
    // window holding only silence, or one whose end lies before its start, yields -1.
    EXPECT_EQ(findOnset(path, 5000, 15000), 10001); // the sine's first non-zero sample
    // The second onset only has to lie within 30 frames of 20000, because a louder sound rises
    // over one that is already playing.
    EXPECT_NEAR(static_cast<double>(findOnset(path, 19000, 30000)), 20000, 30);
    EXPECT_EQ(findOnset(path, 0, 9000), -1);      // silence throughout
    EXPECT_EQ(findOnset(path, 12000, 11000), -1); // nothing to search
}

TEST(PerformanceReport, TriggerTagsAreNamedForTheStageManager) {
    // Each tag used by the player's GO paths maps to the kind printed in the Trigger column; tags
    // such as edit test and slow check map to an empty kind.
    const std::pair<const char*, const char*> cases[] = {
        {"return key", "key"},
        {"space bar", "key"},
        {"F key", "key"},
        {"button", "mouse"},
        {"Dbl click", "mouse"},
        {"Remote", "remote"},
        {"midi", "MIDI"},
        {"Norm auto", "auto-advance"},
        {"Cue auto", "auto-advance"},
        {"timeline", "auto-advance (time line)"},
        {"wallwait", "auto-advance (time of day)"},
        {"edit test", ""},
        {"slow check", ""},
    };
    for (const auto& [tag, kind] : cases)
        EXPECT_EQ(PerformanceRecorder::triggerKind(QString::fromLatin1(tag)),
                  QString::fromLatin1(kind))
            << tag;
    // With a FromSyncPartner object alive, the same Remote tag is reported as sync instead of
    // remote.
    const FromSyncPartner sync;
    EXPECT_EQ(PerformanceRecorder::triggerKind(QStringLiteral("Remote")), QStringLiteral("sync"));
}

class PerformanceRun : public ::testing::Test {
protected:
    void SetUp() override {
        capture = dir.filePath(QStringLiteral("capture.wav"));
        // The capture device writes stereo output to capture.wav in the temporary directory, so
        // nothing is played aloud.
        audio = std::make_unique<AudioDevices>("wav:" + capture.toStdString() + ",2", 2);
        AudioStartSettings start;
        // Leaves the machine's master volume unchanged during the run.
        start.setMVol = false;
        audio->startup(start);
        const QString file = dir.filePath(QStringLiteral("blip.wav"));
        // Every cue plays this one 0.15 s sine of level 0.3, written once to the temporary
        // directory.
        ASSERT_TRUE(audio::writeWav(file.toStdString(), tone(0.15, 0.3)));
        // Five rows, described S1-blip to S5-blip, which the report prints in its Description
        // column.
        table.beginRebuild(kCues);
        for (int r = 0; r < kCues; ++r) {
            show::CueRecord rec;
            rec.setText(show::Field::Description, QStringLiteral("S%1-blip").arg(r + 1));
            table.setRowFromRecord(r, rec, {});
            // CueType 2 makes each row a Sound cue, reported as Sound in the Action column;
            // StopTime 0.15 matches the file's length, so each cue ends by itself.
            const std::pair<Col, QString> cells[] = {
                {Col::FileName, file},      {Col::LeftLevel, "100"},     {Col::RightLevel, "100"},
                {Col::EndLeftLevel, "100"}, {Col::EndRightLevel, "100"}, {Col::MixTime, "0"},
                {Col::LoopMode, "0"},       {Col::ReverbMix, "-20"},     {Col::CueType, "2"},
                {Col::Advance, "0"},        {Col::AutoPlay, "0"},        {Col::Speakers, "0"},
                {Col::CueAction, "0"},      {Col::Stereo, "1"},          {Col::XFade, "0"},
                {Col::TimeLine, "0"},       {Col::TriggerCue, "0"},      {Col::StartTime, "0"},
                {Col::StopTime, "0.15"},    {Col::XFadeCue, "0"},        {Col::Device, "1"},
                {Col::FadeTime, "5"},
            };
            for (const auto& [col, text] : cells)
                table.setCell(col, r, text);
        }
        // The player must exist before the recorder, which is built on it, the devices and the
        // table.
        player = std::make_unique<Player>(*audio, table, view);
        recorder = std::make_unique<PerformanceRecorder>(*player, *audio, table);
        recorder->setShow(dir.filePath(QStringLiteral("show.cue")));
    }

    // Selects and arms the row as a grid click does, then fires GO with the trigger tag that the
    // report turns into its Trigger column.
    void go(int row, const char* trigger) {
        player->setSelectedRow(row);
        player->ClickCueList();
        player->PlayaFile(QString::fromLatin1(trigger), false);
    }

    static constexpr int kCues = 5;
    test::ScriptedPrompter prompter;
    QTemporaryDir dir;
    QString capture;
    std::unique_ptr<AudioDevices> audio;
    show::CueTable table;
    test::QuietPlayerView view;
    std::unique_ptr<Player> player;
    std::unique_ptr<PerformanceRecorder> recorder;
};

TEST_F(PerformanceRun, EveryGoStopFadeAndPauseIsReportedWithItsMeasuredLatency) {
    // Row 0 is played and allowed to finish before recording is enabled; the row count below shows
    // it left nothing in the report.
    go(0, "edit test"); // a cue tried before recording is on: no part of it
    ASSERT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 3000));
    Wait(150);
    // Recording starts only here, 150 ms after the earlier cue ended, so none of its sound is
    // still in progress.
    recorder->setEnabled(true);
    // One tag per cue; their expected kinds are listed in the same order in kinds below.
    const char* triggers[] = {"return key", "Remote", "midi", "Norm auto", "button"};
    for (int r = 0; r < kCues; ++r) {
        go(r, triggers[r]);
        // During the third cue, the pause, resume and quick-fade buttons each add one event
        // against cue 3, expected below as Pause3, Resume3 and Fade3.
        if (r == 2) {
            Wait(30);
            player->btnPauseClick(); // the operator pauses cue 3, resumes and fades it
            player->btnNotClick();
            player->btnQFadeClick();
        }
        // Each cue must end within 3 s before the next one goes; the 150 ms gap keeps the onsets
        // apart in the recording.
        ASSERT_TRUE(WaitUntil([&] { return !table.runtime(r).active; }, 3000));
        Wait(150); // silence between the cues
    }
    // This Stop click is reported as Stop5, the last event.
    player->btnStopClick();
    // The report paths are read while the report is still current, before anything is shut down.
    const QString csv = recorder->current()->csvPath();
    const QString html = recorder->current()->htmlPath();
    EXPECT_TRUE(html.endsWith(QStringLiteral(".html")));
    EXPECT_TRUE(QFileInfo(html).fileName().startsWith(QStringLiteral("show performance ")));

    // The program closes: the devices write the rest, then the report is measured.
    player.reset();
    audio->shutdown();
    // The recorder shuts down last because measuring the latencies reads the capture file, which
    // is complete only after the devices have written the rest.
    recorder->shutdown();

    const QStringList rows = csvRows(csv);
    SCOPED_TRACE(rows.join('\n').toStdString());
    // One header row, five GO rows, and Pause, Resume, Fade and Stop: 1 + 5 + 4 = 10.
    ASSERT_EQ(rows.size(), 1 + kCues + 4);
    EXPECT_EQ(rows[0], QStringLiteral("Time,Elapsed (s),Event,Cue,Description,Action,Trigger,"
                                      "Heard at,Heard after GO (ms),Measured latency (ms)"));
    const QStringList kinds = {"key", "remote", "MIDI", "auto-advance", "mouse"};
    int cue = 0;
    // Only GO rows are checked here, and cue counts them, so the GO rows must appear in cue order
    // 1 to 5.
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList f = rows[i].split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 10) << rows[i].toStdString();
        if (f[2] != QLatin1String("GO"))
            continue;
        EXPECT_EQ(f[3].toInt(), cue + 1);
        EXPECT_EQ(f[4], QStringLiteral("S%1-blip").arg(cue + 1));
        EXPECT_EQ(f[5], QStringLiteral("Sound"));
        EXPECT_EQ(f[6], kinds[cue]);
        // Column 8 is when the engine began the sound after GO, and column 9 is the latency found
        // in the recording, both in milliseconds.
        const double heard = f[8].toDouble();
        const double measured = f[9].toDouble();
        EXPECT_FALSE(f[8].isEmpty()) << rows[i].toStdString();
        EXPECT_FALSE(f[9].isEmpty()) << rows[i].toStdString();
        // The recording rises at the frame where the engine began the sound
        // (the tone's first sample is 0, its next one is heard); both are
        // written to a tenth of a millisecond.
        EXPECT_GE(measured, heard);
        EXPECT_LE(measured - heard, 0.15);
        EXPECT_GE(heard, 0.0);
        // Every GO must be measured at under half a second.
        EXPECT_LT(measured, 500.0);
        ++cue;
    }
    EXPECT_EQ(cue, kCues);
    QStringList events;
    for (int i = 1; i < rows.size(); ++i)
        events << rows[i].split(QLatin1Char(','))[2] + rows[i].split(QLatin1Char(','))[3];
    EXPECT_EQ(events, QStringList({"GO1", "GO2", "GO3", "Pause3", "Resume3", "Fade3", "GO4", "GO5",
                                   "Stop5"}));
    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    // The HTML page summarises the five GO latencies and prints one row with class go for each GO.
    EXPECT_TRUE(text.contains(QStringLiteral("Measured latency of 5 GOs")));
    EXPECT_EQ(text.count(QStringLiteral("<tr class=\"go\">")), kCues);
}

} // namespace
