// Writes the demo show into a folder: a few short tones and noises as WAV
// files and a cue file that uses them, so a new user sees a working show at
// once. Run at build time; usage: make_demo_show OUTPUT_FOLDER
#include <cmath>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <random>

#include "audio/io/WavFile.h"
#include "show/CueFile.h"
#include "show/CueRecord.h"
#include "show/CueTypes.h"

using namespace tessaly;
using namespace tessaly::show;

namespace {
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

audio::WavData tone(double seconds, std::initializer_list<double> partials, double level) {
    audio::WavData w;
    w.channels = 2;
    w.sampleRate = kRate;
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    w.samples.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        int k = 1;
        for (double f : partials)
            v += std::sin(2 * kPi * f * t) / k++;
        // Short ramps at both ends so the file itself never clicks.
        const double edge = std::min({1.0, t / 0.01, (seconds - t) / 0.01});
        const auto s = static_cast<float>(v * level * edge);
        w.samples[2 * i] = s;
        w.samples[2 * i + 1] = s;
    }
    return w;
}

audio::WavData noise(double seconds, double level) {
    audio::WavData w;
    w.channels = 2;
    w.sampleRate = kRate;
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    w.samples.resize(frames * 2);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    float l = 0, r = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        // Gently low-passed noise: a soft "room" bed that loops without a seam.
        l = 0.9f * l + 0.1f * u(rng);
        r = 0.9f * r + 0.1f * u(rng);
        w.samples[2 * i] = static_cast<float>(l * level * 3);
        w.samples[2 * i + 1] = static_cast<float>(r * level * 3);
    }
    return w;
}

CueRecord newCue(const QString& description, const QString& file) {
    CueRecord r;
    r.setText(Field::Description, description);
    r.setText(Field::FileName, file);
    r.setInteger(Field::LeftLevel, 80);
    r.setInteger(Field::RightLevel, 80);
    r.setInteger(Field::EndLeftLevel, 80);
    r.setInteger(Field::EndRightLevel, 80);
    r.setText(Field::LoopMode, QStringLiteral("0"));
    r.setText(Field::CueType, CueCode::Sound);
    r.setText(Field::Advance, QStringLiteral("0"));
    r.setText(Field::AutoPlay, QStringLiteral("0"));
    r.setInteger(Field::BgndColor, LineColor::ButtonFace);
    r.setInteger(Field::MasterLevel, 80);
    r.setText(Field::Device, QStringLiteral("1"));
    r.setText(Field::CueAction, QStringLiteral("0"));
    r.setText(Field::Stereo, QStringLiteral("1"));
    r.setText(Field::XFade, QStringLiteral("0"));
    r.setInteger(Field::VideoRight, 100);
    r.setInteger(Field::VideoBottom, 100);
    r.setInteger(Field::TriggerCue, -1);
    return r;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_demo_show OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.absolutePath());
    auto path = [&](const char* name) {
        return out.filePath(QString::fromLatin1(name)).toStdString();
    };

    bool ok =
        audio::writeWav(path("opening_chord.wav"), tone(12.0, {220, 277.18, 329.63, 440}, 0.25)) &&
        audio::writeWav(path("bell.wav"), tone(2.5, {880, 1760, 2640}, 0.3)) &&
        audio::writeWav(path("room_bed.wav"), noise(4.0, 0.2));
    if (!ok) {
        std::fprintf(stderr, "make_demo_show: cannot write the sound files\n");
        return 1;
    }

    std::vector<CueRecord> cues;
    // 1. A sound that fades in from silence over 3 s; the selection moves on
    // as it starts.
    CueRecord intro =
        newCue(QStringLiteral("OPEN-Opening chord, fades in"), QStringLiteral("opening_chord.wav"));
    intro.setInteger(Field::LeftLevel, 0);
    intro.setInteger(Field::RightLevel, 0);
    intro.setInteger(Field::MixTime, 30);
    intro.setReal(Field::StopTime, 12.0);
    intro.setInteger(Field::CueKey, 1);
    intro.setText(Field::Advance, QStringLiteral("2"));
    cues.push_back(intro);
    // 2. A wait cue: 3 s, then the next cue plays by itself.
    CueRecord wait = newCue(QStringLiteral("WAIT-Wait three seconds"), QStringLiteral("0"));
    wait.setInteger(Field::MixTime, 30);
    cues.push_back(wait);
    // 3. A control cue that fades cue 1 out over 3 s (it plays by itself when
    // the wait ends).
    CueRecord fade = newCue(QStringLiteral("FADE-Fade out the opening chord"), QStringLiteral("1"));
    fade.setText(Field::CueAction, QStringLiteral("3"));
    fade.setInteger(Field::EndLeftLevel, 0);
    fade.setInteger(Field::EndRightLevel, 0);
    fade.setInteger(Field::MixTime, 30);
    fade.setText(Field::AutoPlay, QStringLiteral("1"));
    fade.setText(Field::Advance, QStringLiteral("2"));
    cues.push_back(fade);
    // 4. A looped room bed.
    CueRecord bed = newCue(QStringLiteral("BED-Room tone, looped"), QStringLiteral("room_bed.wav"));
    bed.setText(Field::LoopMode, QStringLiteral("1"));
    bed.setInteger(Field::LeftLevel, 60);
    bed.setInteger(Field::RightLevel, 60);
    bed.setInteger(Field::EndLeftLevel, 60);
    bed.setInteger(Field::EndRightLevel, 60);
    bed.setReal(Field::StopTime, 4.0);
    bed.setInteger(Field::CueKey, 2);
    bed.setText(Field::Advance, QStringLiteral("2"));
    cues.push_back(bed);
    // 5. A bell, then the show moves on.
    CueRecord bell = newCue(QStringLiteral("BELL-Bell"), QStringLiteral("bell.wav"));
    bell.setText(Field::Advance, QStringLiteral("1"));
    bell.setReal(Field::StopTime, 2.5);
    cues.push_back(bell);
    // 6. Stop the room bed.
    CueRecord stop = newCue(QStringLiteral("END-Stop the room tone"), QStringLiteral("4"));
    stop.setText(Field::CueAction, QStringLiteral("4"));
    cues.push_back(stop);

    QString error;
    if (!writeAllRecords(out.filePath(QStringLiteral("demo.cue")), cues, &error)) {
        std::fprintf(stderr, "make_demo_show: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
