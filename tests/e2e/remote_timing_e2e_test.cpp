// "stop" from any remote acts at once, whatever other commands wait for: the
// real tessaly on a capture device, commands that leave the done flag clear
// and so make their packets wait (OSC to the prefix address while a phone is
// connected, "move+"), then a stop; the moment the sound ends in the capture
// is compared with the moment the stop was sent.
//
// The capture's frames are put on the wall clock by the cue's start: the
// program logs "Playing" (with the time of day to the millisecond) as it
// starts the sound, and the sound's first frame is in the capture within one
// device period of it. The device restarts at every Stop All, so each stop is
// measured from the start of the sound it ends.
#include <cmath>
#include <cstdio>
#include <QRegularExpression>
#include <QTime>

#include "e2e/RemoteE2E.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Runs of sound in a capture: [first frame, end frame) of each, split where
// it is silent for more than `gapFrames`.
std::vector<std::pair<std::size_t, std::size_t>> soundRuns(const audio::WavData& w,
                                                           std::size_t gapFrames) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    const std::size_t frames = w.frames();
    std::size_t lastLoud = 0;
    bool in = false;
    for (std::size_t f = 0; f < frames; ++f) {
        bool loud = false;
        for (int c = 0; c < w.channels; ++c)
            loud = loud || std::abs(w.samples[f * w.channels + c]) > 1e-3f;
        if (loud) {
            if (!in || f - lastLoud > gapFrames) {
                if (in)
                    runs.back().second = lastLoud + 1;
                runs.push_back({f, f + 1});
                in = true;
            }
            lastLoud = f;
        }
    }
    if (in)
        runs.back().second = lastLoud + 1;
    return runs;
}

// The times of day (ms) of the log lines that are exactly `text`.
std::vector<int> logTimes(const QString& log, const QString& text) {
    return test::logTimes(log, [&](const QString& line) { return line.trimmed() == text; });
}

int nowMs() {
    return QTime::currentTime().msecsSinceStartOfDay();
}

class StopTiming : public RemoteE2E {
protected:
    void SetUp() override {
        RemoteE2E::SetUp();
        // A long tone for cue 1: five "move+" take it 50 s on.
        audio::WavData tone;
        tone.channels = 1;
        tone.sampleRate = 11025;
        tone.samples.resize(70 * 11025);
        for (std::size_t i = 0; i < tone.samples.size(); ++i)
            tone.samples[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440.0 * i / 11025));
        ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
        capture = dir.filePath("capture.wav");
    }
    QStringList captureArgs() const {
        return {"--batch", "--audio", "wav:" + capture, "--settings", ini, cue};
    }
    // Plays cue 1 and waits until the program has logged its start.
    void playCue1(TessalyProcess& p, std::size_t plays) {
        sendOsc(QStringLiteral("/vxsound/play"), QStringLiteral("1"));
        ASSERT_TRUE(p.waitFor([&] { return logTimes(log(), "Playing").size() == plays; }, 10000))
            << log().toStdString();
        Wait(300);
    }
    QString capture;
};

} // namespace

TEST_F(StopTiming, StopActsAtOnceWhateverWaits) {
    TessalyProcess p(captureArgs());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    QWebSocket phone;
    auto got = std::make_shared<QStringList>();
    ASSERT_TRUE(connectWeb(phone, got));
    ASSERT_TRUE(WaitUntil([&] { return got->size() >= 2; }, 5000)); // list and "next"

    std::vector<int> sent; // when each stop left the test, ms of the day

    // 1. With the phone connected, OSC commands to the prefix address leave
    //    the done flag clear and their packets wait; the phone's "stop".
    playCue1(p, 1);
    for (const char* c : {"goto 2", "goto 3", "goto 4", "goto 2"})
        sendOsc(QStringLiteral("/vxsound"), QString::fromLatin1(c));
    Wait(300);
    sent.push_back(nowMs());
    phone.sendTextMessage(QStringLiteral("stop"));
    phone.flush();
    Wait(700);

    // 2. Five "move+" (which never sets the flag), then "/vxsound/stop".
    playCue1(p, 2);
    for (int i = 0; i < 5; ++i)
        sendOsc(QStringLiteral("/vxsound"), QStringLiteral("move+"));
    Wait(300);
    sent.push_back(nowMs());
    sendOsc(QStringLiteral("/vxsound/stop"), QString());
    Wait(700);

    ASSERT_TRUE(p.terminate(20000));
    audio::WavData heard;
    ASSERT_TRUE(audio::readWav(capture.toStdString(), heard));
    // (A dropout inside a sound, on a loaded machine, does not split it.)
    const auto runs = soundRuns(heard, heard.sampleRate / 3);
    const std::vector<int> started = logTimes(log(), "Playing");
    ASSERT_EQ(runs.size(), 2u) << log().toStdString();
    ASSERT_EQ(started.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "phone stop behind OSC waits" : "stop behind five move+");
        const double played = double(runs[i].second - runs[i].first) / heard.sampleRate;
        const double late = started[i] + played * 1000 - sent[i];
        std::printf("stop sent -> sound ended: %.1f ms\n", late);
        // (No lower bound: on a loaded machine the capture can lose frames,
        // which makes a sound look shorter than it was.)
        EXPECT_LT(late, 50) << "the sound ended " << late << " ms after the stop was sent";
    }
}
