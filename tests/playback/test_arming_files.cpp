// Arming a Sound cue opens its file once, whatever reads the file's length,
// and GO opens nothing: the cue starts from what arming decoded. When the cue
// ends, whatever ended it, its channel's file is closed.
#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "support/OpenCounter.h"
#include "TransportFixture.h"

namespace tessaly::playback {
namespace {

using show::Col;

class ArmingFiles : public fixtures::TransportTest {
protected:
    QString wav48k(const QString& name) {
        audio::WavData d;
        d.channels = 2;
        d.sampleRate = 48000;
        d.samples.assign(2 * 48000 * 3, 0.25f);
        EXPECT_TRUE(
            audio::writeWav(dir.filePath(name).toStdString(), d, audio::WavSampleFormat::Pcm16));
        return dir.filePath(name);
    }
    // "" when the ffmpeg tool cannot make one.
    QString mp3(const QString& from, const QString& name) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                 QStringLiteral("-y"), QStringLiteral("-i"), from, QStringLiteral("-c:a"),
                 QStringLiteral("libmp3lame"), dir.filePath(name)});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QString();
        return dir.filePath(name);
    }
};

TEST_F(ArmingFiles, ArmingOpensTheFileOnceAndGoOpensNothing) {
    build(1);
    std::vector<QString> files = {dir.filePath(QStringLiteral("tone.wav")),
                                  wav48k(QStringLiteral("48k.wav"))};
    const QString encoded = mp3(files[0], QStringLiteral("tone.mp3"));
    if (!encoded.isEmpty())
        files.push_back(encoded);
    for (const QString& file : files) {
        // Without a stop time arming reads the file's length as well.
        for (const char* stop : {"0", "2.5"}) {
            SCOPED_TRACE(file.toStdString() + " stop time " + stop);
            set(0, Col::FileName, file);
            set(0, Col::StopTime, QString::fromLatin1(stop));
            test::OpenCounter opens(file.toStdString());
            ASSERT_TRUE(opens.watching());
            arm(0);
            ASSERT_NE(table.runtime(0).mixer, 0u);
            EXPECT_EQ(opens.opens(), 1);
            go();
            EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
            EXPECT_EQ(opens.opens(), 1);
            player->btnStopAllClick();
            ASSERT_TRUE(WaitUntil([&] { return !anyActive(); }, 3000));
        }
    }
    EXPECT_TRUE(prompts.asked.empty());
}

// Descriptors of this process open on `path`.
int openOn(const QString& path) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        n += QFileInfo(fds.filePath(fd)).symLinkTarget() == target ? 1 : 0;
    return n;
}

TEST_F(ArmingFiles, ACuesFileIsClosedWhenItEndsWhateverEndedIt) {
    build(2);
    controlRow(1, QStringLiteral("1"), ActFadeOut, 5);
    tone(QStringLiteral("short.wav"), 0.4f, 0.4f, 0.6);
    std::vector<QString> files = {dir.filePath(QStringLiteral("short.wav"))};
    const QString encoded = mp3(files[0], QStringLiteral("short.mp3"));
    if (!encoded.isEmpty())
        files.push_back(encoded);
    struct Ending {
        const char* what;
        const char* fadeTime;
        const char* loop;
        std::function<void()> end; // what ends the cue once it plays
    };
    const Ending endings[] = {
        {"its automatic fade", "-3", "0", [] {}},
        {"a control cue's fade, looping", "0", "1",
         [&] {
             arm(1);
             go();
         }},
        {"Stop All", "0", "0", [&] { player->btnStopAllClick(); }},
    };
    for (const QString& file : files) {
        set(0, Col::FileName, file);
        for (const Ending& e : endings) {
            SCOPED_TRACE(file.toStdString() + ", ended by " + e.what);
            set(0, Col::FadeTime, QString::fromLatin1(e.fadeTime));
            set(0, Col::LoopMode, QString::fromLatin1(e.loop));
            // A file left open by each would show as a count that grows.
            arm(0);
            go();
            ASSERT_TRUE(WaitUntil([&] { return table.runtime(0).active; }, 3000));
            e.end();
            ASSERT_TRUE(WaitUntil([&] { return !anyActive(); }, 8000));
            // Ended, and armed again to be replayed: that one opening at most.
            WaitUntil([&] { return openOn(file) <= 1; }, 2000);
            EXPECT_LE(openOn(file), 1);
        }
    }
    player->btnStopAllClick();
    player.reset();
    audio->shutdown();
    for (const QString& file : files)
        EXPECT_EQ(openOn(file), 0) << file.toStdString();
}

// A cue armed and never played (passed over, or armed again after it ended)
// lets its file go once another cue is armed: a show of hundreds of cues run
// for hours holds open only what sounds. One loaded on purpose keeps it.
TEST_F(ArmingFiles, ACueArmedAndNotPlayedLetsItsFileGoWhenAnotherIsArmed) {
    build(3);
    tone(QStringLiteral("short.wav"), 0.4f, 0.4f, 0.5);
    const QString file = dir.filePath(QStringLiteral("short.wav"));
    set(0, Col::FileName, file);
    arm(0);
    EXPECT_EQ(openOn(file), 1);
    arm(1);
    EXPECT_EQ(openOn(file), 0);

    // Played to its end while selected, it is armed again to be replayed;
    // when the selection moves on, that goes too.
    arm(0);
    go();
    ASSERT_TRUE(WaitUntil([&] { return table.runtime(0).active; }, 3000));
    ASSERT_TRUE(WaitUntil([&] { return !anyActive(); }, 5000));
    EXPECT_EQ(openOn(file), 1);
    arm(1);
    EXPECT_EQ(openOn(file), 0);

    // Still playing when another cue is armed: it plays on, and its file
    // goes when it ends.
    arm(0);
    go();
    arm(1);
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    EXPECT_EQ(openOn(file), 1);
    ASSERT_TRUE(WaitUntil([&] { return openOn(file) == 0; }, 5000));

    // "Adv at Load": loaded for a later Play Loaded, it keeps its file.
    set(0, Col::Advance, QStringLiteral("5"));
    arm(0);
    EXPECT_EQ(openOn(file), 1);
    arm(2);
    EXPECT_EQ(openOn(file), 1);
    EXPECT_TRUE(prompts.asked.empty());
}

} // namespace
} // namespace tessaly::playback
