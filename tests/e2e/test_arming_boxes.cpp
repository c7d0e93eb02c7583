// The real tessaly in batch mode, opening a show whose first cue cannot be
// armed: the operator is told once per problem (every box is one line on
// standard error), not once per internal load of the cue.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "core/Wait.h"
#include "e2e/TessalyProcess.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using test::RawRecord;
using test::TessalyProcess;

namespace {

// A stereo 8-bit PCM WAV file of 0.1 s.
QByteArray eightBitWav() {
    QByteArray b;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        b.append(static_cast<char>(v & 0xff));
        b.append(static_cast<char>(v >> 8));
    };
    const quint32 data = 2 * 4410;
    b.append("RIFF");
    u32(36 + data);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 2);
    u16(2);
    u16(8);
    b.append("data");
    u32(data);
    b.append(QByteArray(static_cast<int>(data), static_cast<char>(160)));
    return b;
}

int linesWith(const QString& text, const QString& part) {
    int n = 0;
    for (const QString& line : text.split('\n'))
        n += line.contains(part);
    return n;
}

} // namespace

TEST(ArmingBoxes, OpeningAShowTellsEachProblemOfItsFirstCueOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeFile(dir.filePath("old.wav"), eightBitWav()));
    audio::WavData tone;
    tone.channels = 2;
    tone.sampleRate = 44100;
    tone.samples.assign(2 * 4410, 0.1f);
    ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
    const QString ini = dir.filePath("tessaly.ini");
    {
        IniFile settings(ini); // any free OSC port: tests run side by side
        settings.writeInteger("Settings", "OSCListen", 0);
        settings.writeInteger("Settings", "NetPort", 0); // video servers on free ports
        settings.writeInteger("Settings", "NetVideo", 0);
        ASSERT_TRUE(settings.save());
    }
    const struct {
        const char* file;
        const char* box; // what arming says, once
    } cases[] = {
        {"old.wav", "Error: Cue File problem: 8-bit sources are not allowed."},
        {"gone.wav", "Error: Missing Sound File: Could not find the associated sound file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The first cue has no stop time: arming also reads its length.
        const QString cue = dir.filePath(QStringLiteral("show-%1.cue").arg(c.file));
        ASSERT_TRUE(
            test::writeFile(cue, test::joinRecords({RawRecord::sound("Q1-First", c.file),
                                                    RawRecord::sound("Q2-Next", "a.wav")})));
        TessalyProcess p({"--batch", "--audio", "null", "--settings", ini, cue});
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.waitFor([&] { return p.stderrText().contains(c.box); }, 15000))
            << p.stderrText().toStdString();
        // Anything said twice would follow at once.
        p.waitFor([] { return false; }, 1500);
        ASSERT_TRUE(p.terminate());
        const QString err = p.stderrText();
        EXPECT_EQ(linesWith(err, c.box), 1) << err.toStdString();
        EXPECT_EQ(linesWith(err, "Can't play the file"), 0) << err.toStdString();
        EXPECT_EQ(linesWith(err, "Error: "), 1) << err.toStdString();
    }
}
