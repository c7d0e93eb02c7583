// Arming a Sound cue opens its file once, whatever reads the file's length,
// and GO opens nothing: the cue starts from what arming decoded.
#include <gtest/gtest.h>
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

} // namespace
} // namespace tessaly::playback
