// The real lumenview program on a virtual X display, driven by a scripted
// tessaly over TCP: what it answers and what its window shows.
#include <cmath>
#include <QFile>
#include <QRandomGenerator>

#include "core/Ansi.h"

#include "lumenview/PlayerFixture.h"

using namespace tessaly::test;

namespace {

class LumenviewWindow : public PlayerFixture {};

TEST_F(LumenviewWindow, PictureInItsPlacementThenStopClearsToBlack) {
    ASSERT_TRUE(open("red.png"));
    // Opened paused: nothing shows before play.
    player_.pump(300);
    EXPECT_TRUE(near(colourNow(50, 50), kBlack));
    const size_t from = player_.messages().size();
    player_.send({"bright100", "size25|25|75|75", "play", "infade0"});
    EXPECT_GE(player_.waitFor("pict", 5000, from), 0);
    ASSERT_TRUE(waitForColour(50, 50, kRed)) << lastSeen_;
    const QImage screen = display_.grab();
    // Inside the rectangle near its top edge; outside on every side.
    EXPECT_TRUE(near(colourAt(screen, 50, 27), kRed)) << colourAt(screen, 50, 27);
    EXPECT_TRUE(near(colourAt(screen, 50, 22), kBlack)) << colourAt(screen, 50, 22);
    EXPECT_TRUE(near(colourAt(screen, 50, 78), kBlack)) << colourAt(screen, 50, 78);
    EXPECT_TRUE(near(colourAt(screen, 20, 50), kBlack)) << colourAt(screen, 20, 50);
    EXPECT_TRUE(near(colourAt(screen, 80, 50), kBlack)) << colourAt(screen, 80, 50);

    player_.sendRaw("stop"); // sent without separator, as the per-cue stop does
    EXPECT_TRUE(waitForColour(50, 50, kBlack, 3000)) << lastSeen_;
}

TEST_F(LumenviewWindow, SizeSqueezesTheWholePictureMaskCutsItOut) {
    // Full window: each corner of the picture where it belongs (not mirrored).
    ASSERT_TRUE(open("quad.png"));
    player_.send({"size0|0|100|100", "play", "infade0"});
    ASSERT_TRUE(waitForColour(25, 25, kRed)) << lastSeen_;
    QImage screen = display_.grab();
    EXPECT_TRUE(near(colourAt(screen, 75, 25), kBlue)) << colourAt(screen, 75, 25);
    EXPECT_TRUE(near(colourAt(screen, 25, 75), kGreen)) << colourAt(screen, 25, 75);
    EXPECT_TRUE(near(colourAt(screen, 75, 75), kWhite)) << colourAt(screen, 75, 75);

    // size: the whole picture in the top-left quarter.
    ASSERT_TRUE(open("quad.png"));
    player_.send({"size0|0|50|50", "play", "infade0"});
    ASSERT_TRUE(waitForColour(75, 25, kBlack)) << lastSeen_;
    ASSERT_TRUE(waitForColour(10, 12, kRed)) << lastSeen_;
    screen = display_.grab();
    EXPECT_TRUE(near(colourAt(screen, 40, 12), kBlue)) << colourAt(screen, 40, 12);
    EXPECT_TRUE(near(colourAt(screen, 10, 37), kGreen)) << colourAt(screen, 10, 37);
    EXPECT_TRUE(near(colourAt(screen, 25, 75), kBlack)) << colourAt(screen, 25, 75);

    // mask: the full-window picture, only its left half showing.
    ASSERT_TRUE(open("quad.png"));
    player_.send({"mask0|0|100|50", "play", "infade0"});
    ASSERT_TRUE(waitForColour(75, 25, kBlack)) << lastSeen_;
    ASSERT_TRUE(waitForColour(25, 25, kRed)) << lastSeen_;
    screen = display_.grab();
    EXPECT_TRUE(near(colourAt(screen, 25, 75), kGreen)) << colourAt(screen, 25, 75);
    EXPECT_TRUE(near(colourAt(screen, 75, 75), kBlack)) << colourAt(screen, 75, 75);
}

TEST_F(LumenviewWindow, OpenKeepsTheShowingPictureUntilPlayCrossFadeEndsOnTheNewOne) {
    ASSERT_TRUE(open("red.png"));
    player_.send({"size0|0|100|100", "play", "infade0"});
    ASSERT_TRUE(waitForColour(50, 50, kRed)) << lastSeen_;
    // Preparing the next cue does not blank the stage.
    ASSERT_TRUE(open("blue.png", "xopen"));
    player_.pump(300);
    EXPECT_TRUE(near(colourNow(50, 50), kRed));
    const size_t from = player_.messages().size();
    player_.send({"xfade500", "bright100", "size0|0|100|100", "xplay"});
    EXPECT_GE(player_.waitFor("pictXF", 5000, from), 0);
    EXPECT_TRUE(waitForColour(50, 50, kBlue, 3000)) << lastSeen_;

    // A fade out ends with "done" and black.
    const size_t before = player_.messages().size();
    player_.send({"outfade300"});
    EXPECT_GE(player_.waitFor("done", 5000, before), 0);
    EXPECT_TRUE(waitForColour(50, 50, kBlack, 3000)) << lastSeen_;
}

TEST_F(LumenviewWindow, AStartPositionSentWhileTheFileOpensIsKept) {
    // A network player gets "goto" after a second even when the open is slower.
    const size_t from = player_.messages().size();
    player_.send({openCommand("clip.mp4"), "goto25"});
    ASSERT_GE(player_.waitFor("open", 15000, from), 0);
    const size_t played = player_.messages().size();
    player_.send({"play", "infade0"});
    int first = -1;
    for (size_t i = played; first < 0 && player_.waitFor("", 5000, i) >= 0; ++i) {
        bool isNumber = false;
        const int tenths = player_.messages()[i].text.toInt(&isNumber);
        if (isNumber)
            first = tenths;
    }
    EXPECT_GE(first, 25);
}

TEST_F(LumenviewWindow, BadFilesAndBadCommandsAnswerErrorAndNeverStopThePlayer) {
    QFile(file("empty.mp4")).open(QIODevice::WriteOnly);
    {
        QFile text(file("notes.mp4"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
    }
    struct Case {
        QByteArray command;
        QByteArray answer;
    };
    const Case cases[] = {
        {openCommand("missing.mp4"), "errorFile not found"},
        {openCommand("empty.mp4"), "errorThe file is empty"},
        {openCommand("notes.mp4"), "errorCannot play notes.mp4"},
        {"open", "errorNo file"},
        {"bright", "errorBad value for bright"},
        {"volumeloud", "errorBad value for volume"},
        {"size1|2|3", "errorBad placement for size"},
        {"goto-5", "errorBad value for goto"},
        {"frobnicate42", "debug Unknown command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        const size_t from = player_.messages().size();
        player_.send({c.command});
        const int i = player_.waitFor(c.answer.left(5), 15000, from);
        ASSERT_GE(i, 0);
        EXPECT_TRUE(player_.messages()[size_t(i)].text.startsWith(c.answer))
            << player_.messages()[size_t(i)].text.toStdString();
    }

    // A path with blanks and letters beyond ASCII, sent as UTF-8 and as the
    // Windows code page.
    const QString odd = QStringLiteral("Été clip ü.png");
    ASSERT_TRUE(QFile::copy(file("red.png"), file(odd)));
    size_t from = player_.messages().size();
    player_.send({"open" + file(odd).toUtf8()});
    EXPECT_GE(player_.waitFor("open", 10000, from), 0);
    from = player_.messages().size();
    player_.send({"open" + tessaly::toAnsi(file(odd))});
    EXPECT_GE(player_.waitFor("open", 10000, from), 0);

    // A flood of junk, numbers and real commands mixed.
    QByteArray flood;
    auto* rng = QRandomGenerator::global();
    const char* words[] = {"bright", "goto",   "size",  "mask",   "speed", "loop",
                           "infade", "volume", "pause", "resume", "",      "xx"};
    for (int i = 0; i < 20000; ++i) {
        flood += words[rng->bounded(int(std::size(words)))];
        const int junk = rng->bounded(6);
        for (int k = 0; k < junk; ++k)
            flood += char(rng->bounded(256));
        flood += char(30);
    }
    player_.sendRaw(flood);
    player_.pump(2000);
    ASSERT_TRUE(player_.playerRunning());
    from = player_.messages().size();
    player_.send({"stop", openCommand("red.png")});
    EXPECT_GE(player_.waitFor("open", 20000, from), 0);
    player_.send({"size0|0|100|100", "bright100", "play", "infade0"});
    EXPECT_TRUE(waitForColour(50, 50, kRed)) << lastSeen_;
    QString found;
    EXPECT_EQ(display_.xdotool({"search", "--name", "^Tessaly Video$"}, &found), 0);
    EXPECT_FALSE(found.trimmed().isEmpty());
}

// A 4K movie (a second of one colour, small on disk): it is opened and
// played to its end, or refused with a readable error; either way the
// player answers at once afterwards and shows the next picture.
TEST_F(LumenviewWindow, AFourKMovieIsPlayedOrRefusedAndThePlayerGoesOn) {
    ASSERT_TRUE(
        makeMedia(file("uhd.mp4"), {"-f", "lavfi", "-i", "color=c=blue:s=3840x2160:d=1", "-c:v",
                                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}));
    size_t from = player_.messages().size();
    player_.send({openCommand("uhd.mp4")});
    int answer = -1;
    for (int waited = 0; answer < 0 && waited < 30000; waited += 100) {
        player_.pump(100);
        const auto& got = player_.messages();
        for (size_t i = from; i < got.size() && answer < 0; ++i)
            if (got[i].text.startsWith("open") || got[i].text.startsWith("error"))
                answer = int(i);
    }
    ASSERT_GE(answer, 0) << "no answer to opening a 4K movie";
    const QByteArray text = player_.messages()[size_t(answer)].text;
    RecordProperty("answer", text.toStdString());
    if (text.startsWith("error")) {
        EXPECT_GT(text.size(), 5) << "an error without a reason";
    } else {
        from = player_.messages().size();
        player_.send({"size0|0|100|100", "bright100", "play", "infade0"});
        EXPECT_TRUE(waitForColour(50, 50, kBlue, 30000)) << lastSeen_;
        EXPECT_GE(player_.waitFor("done", 30000, from), 0) << "the 4K movie never ended";
    }
    from = player_.messages().size();
    player_.send({"stop", openCommand("red.png")});
    ASSERT_GE(player_.waitFor("open", 10000, from), 0);
    player_.send({"size0|0|100|100", "bright100", "play", "infade0"});
    EXPECT_TRUE(waitForColour(50, 50, kRed)) << lastSeen_;
}

TEST_F(LumenviewWindow, ReconnectsWhenTessalyComesBackAndEndsOnClose) {
    player_.socket()->abort();
    ASSERT_TRUE(player_.accept(5000)) << "no new connection after tessaly went away";
    EXPECT_TRUE(open("red.png"));

    // tessaly gone for a few seconds, then listening again on its port.
    const quint16 port = player_.port();
    player_.socket()->abort();
    player_.server().close();
    player_.pump(2500);
    ASSERT_TRUE(player_.server().listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(player_.accept(5000));

    player_.send({"close"});
    ASSERT_TRUE(player_.player().waitForFinished(10000));
    const std::string output = player_.player().readAll().toStdString();
    EXPECT_EQ(player_.player().exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(player_.player().exitCode(), 0) << output;
}

class LumenviewSecondary : public PlayerFixture {
protected:
    QStringList extraArgs() const override { return {QStringLiteral("--secondary")}; }
};

TEST_F(LumenviewSecondary, TitledSecondaryVideo) {
    QString found;
    EXPECT_EQ(display_.xdotool({"search", "--name", "^Secondary Video$"}, &found), 0);
    EXPECT_FALSE(found.trimmed().isEmpty());
}

// The movie's sound goes out through the player; a mono track is heard on
// both sides, not on the left alone.
class LumenviewSound : public PlayerFixture {
protected:
    QStringList extraArgs() const override {
        return {QStringLiteral("--sound"), QStringLiteral("wav:") + file("sound.wav")};
    }
};

TEST_F(LumenviewSound, AMonoTrackIsHeardOnBothSides) {
    ASSERT_TRUE(makeMedia(file("mono.mp4"), {"-f", "lavfi", "-i", "color=c=red:s=320x240:d=2", "-f",
                                             "lavfi", "-i", "sine=frequency=440:duration=2", "-ac",
                                             "1", "-pix_fmt", "yuv420p", "-shortest"}));
    ASSERT_TRUE(open("mono.mp4"));
    const size_t from = player_.messages().size();
    player_.send({"volume100", "size0|0|100|100", "play", "infade0"});
    ASSERT_GE(player_.waitFor("done", 15000, from), 0);
    // The slot that played wrote its WAV file: 16-bit samples after a
    // 44-byte header whose lengths are not final while the player runs.
    QByteArray wav;
    for (const char* name : {"sound.wav", "sound-2.wav"}) {
        QFile f(file(QString::fromLatin1(name)));
        if (f.open(QIODevice::ReadOnly) && f.size() > wav.size())
            wav = f.readAll();
    }
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav[22], 2) << "channels";
    const QByteArray raw = wav.mid(44);
    const auto* samples = reinterpret_cast<const qint16*>(raw.constData());
    const qsizetype frames = raw.size() / 4;
    ASSERT_GT(frames, 48000) << "less than a second of sound";
    double left = 0, right = 0;
    for (qsizetype i = frames / 4; i < frames * 3 / 4; ++i) {
        left += double(samples[2 * i]) * samples[2 * i];
        right += double(samples[2 * i + 1]) * samples[2 * i + 1];
    }
    const double n = double(frames / 2);
    left = std::sqrt(left / n);
    right = std::sqrt(right / n);
    EXPECT_GT(left, 300) << "left " << left;
    EXPECT_GT(right, 300) << "right " << right;
    EXPECT_NEAR(left, right, left * 0.05);
}

} // namespace
