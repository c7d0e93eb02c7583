// Writes the small show the browser test plays through the real tessaly:
// four Sound cues on one quiet tone, named with accents and symbols. Usage: make_remote_show FOLDER
// (writes FOLDER/tone.wav and FOLDER/show.cue).
#include <cstdio>
#include <QDir>

#include "audio/io/WavFile.h"
#include "support/CueFixtures.h"

using namespace tessaly;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_remote_show FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    audio::WavData tone;
    tone.channels = 2;
    tone.sampleRate = 44100;
    tone.samples.assign(2 * 44100 * 3, 0.05f); // three seconds
    if (!audio::writeWav(dir.filePath("tone.wav").toStdString(), tone))
        return 1;
    const QByteArray cues = test::joinRecords({
        test::RawRecord::sound("Q1-Preshow music", "tone.wav"),
        test::RawRecord::sound("Q2-House to half", "tone.wav"),
        // "Q3-Überture – Café" in the cue file's code page (1252).
        test::RawRecord::sound("Q3-\xDC"
                               "berture \x96 Caf\xE9",
                               "tone.wav"),
        test::RawRecord::sound("Q4-Storm & <rain>", "tone.wav"),
    });
    return test::writeFile(dir.filePath("show.cue"), cues) ? 0 : 1;
}
