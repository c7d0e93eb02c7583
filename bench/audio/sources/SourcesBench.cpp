// Opening and decoding long files, and the tempo stream's cost. Generates a
// five-minute stereo tone as WAV and MP3 in a temporary folder (the MP3 needs
// the ffmpeg tool) and prints "name: value unit" lines.
#include "audio/io/WavFile.h"
#include "audio/sources/FileSource.h"
#include "audio/sources/TempoStream.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace tessaly::audio;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kSeconds = 300.0;

// Elapsed time since t in milliseconds, on the steady clock so changes to the wall clock cannot
// skew a run.
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Writes the tone one second at a time: 440 Hz at 0.4 on the left and 660 Hz at 0.3 on the right.
// The frame counter runs on across blocks, so the phase never jumps between seconds. The first
// failed open or write returns false, and otherwise the result of close decides.
bool writeLongWav(const std::string& path) {
    WavWriter w;
    if (!w.open(path, 2, kEngineRate))
        return false;
    // One second of interleaved stereo, with the left sample at 2*i and the right at 2*i+1.
    std::vector<float> block(2 * 44100);
    std::size_t frame = 0;
    for (int s = 0; s < static_cast<int>(kSeconds); ++s) {
        for (std::size_t i = 0; i < 44100; ++i, ++frame) {
            const double t = static_cast<double>(frame) / kEngineRate;
            block[2 * i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 440 * t));
            block[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 660 * t));
        }
        if (!w.write(block.data(), 44100))
            return false;
    }
    return w.close();
}

// Best of a few runs of opening the file (the length measurement included).
double openMs(const std::string& path) {
    // Starts far above any real time so that the first run replaces it. A failed open returns -1,
    // which main prints as it stands.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        AudioError err;
        auto src = openFile(path, {}, err);
        const double ms = msSince(t0);
        if (!src) {
            std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), describe(err));
            return -1;
        }
        best = std::min(best, ms);
    }
    return best;
}

// Seconds of sound per second of work when reading the whole source.
double realtimeFactor(Source& src) {
    // Room for 4096 frames of every channel; the loop ends when read returns 0 frames.
    std::vector<float> buf(4096 * static_cast<std::size_t>(src.channels()));
    std::int64_t frames = 0;
    const auto t0 = Clock::now();
    while (const std::size_t n = src.read(buf.data(), 4096))
        frames += static_cast<std::int64_t>(n);
    const double s = msSince(t0) / 1000.0;
    // Frames become seconds of sound, divided by seconds of work; for example, 300 s read in 0.5 s
    // gives 600. A zero elapsed time yields 0 instead of a division by zero.
    return s > 0 ? static_cast<double>(frames) / kEngineRate / s : 0.0;
}

double seekMs(Source& src) {
    // The targets jump forward and back and land a few frames off whole seconds, so each seek has
    // to find a point inside the stream. The result is the mean time per seek, that is, the total
    // divided by the four targets.
    const std::int64_t targets[] = {200 * 44100 + 17, 10 * 44100, 290 * 44100 + 5, 60 * 44100};
    const auto t0 = Clock::now();
    for (std::int64_t t : targets)
        src.seek(t);
    return msSince(t0) / 4;
}

} // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / "tessaly-bench-sources";
    std::filesystem::create_directories(dir);
    const std::string wav = (dir / "long.wav").string();
    const std::string mp3 = (dir / "long.mp3").string();
    // Files already in the temporary folder are reused, so the tone is written only when the WAV
    // is absent.
    if (!std::filesystem::exists(wav) && !writeLongWav(wav)) {
        std::fprintf(stderr, "cannot write %s\n", wav.c_str());
        return 1;
    }
    if (!std::filesystem::exists(mp3)) {
        // The paths are wrapped in single quotes for the shell that std::system runs.
        const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + wav +
                                "' -c:a libmp3lame -b:a 192k '" + mp3 + "'";
        // A failed encode is not fatal; haveMp3 below checks whether the file exists and skips
        // every MP3 measurement if not.
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "no mp3 (ffmpeg failed)\n");
    }

    std::printf("open_wav_5min_ms: %.2f ms\n", openMs(wav));
    const bool haveMp3 = std::filesystem::exists(mp3);
    if (haveMp3)
        std::printf("open_mp3_5min_ms: %.2f ms\n", openMs(mp3));

    AudioError err;
    if (auto src = openFile(wav, {}, err))
        std::printf("decode_wav_x_realtime: %.0f x\n", realtimeFactor(*src));
    if (haveMp3) {
        if (auto src = openFile(mp3, {}, err))
            std::printf("decode_mp3_x_realtime: %.0f x\n", realtimeFactor(*src));
        if (auto src = openFile(mp3, {}, err))
            std::printf("seek_mp3_5min_ms: %.2f ms\n", seekMs(*src));
        TempoStream ts(openFile(mp3, {}, err));
        // Plays the MP3 at ten percent faster, so the factor covers decoding plus the tempo
        // stream's work.
        ts.setTempoPercent(10.0f);
        std::printf("tempo_mp3_plus10_x_realtime: %.0f x\n", realtimeFactor(ts));
    }
    // Containers whose time stamps are not sample-exact (milliseconds, 90 kHz)
    // are measured by decoding the whole file when opened.
    for (const auto& [ext, args] :
         {std::pair<std::string, std::string>{"wma", "-c:a wmav2 -b:a 192k"},
          {"ac3", "-c:a ac3 -b:a 192k"}}) {
        const std::string path = (dir / ("long." + ext)).string();
        if (!std::filesystem::exists(path)) {
            const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + wav +
                                    "' " + args + " '" + path + "'";
            // A format that ffmpeg cannot encode is skipped without a line of output.
            if (std::system(cmd.c_str()) != 0)
                continue;
        }
        std::printf("open_%s_5min_ms: %.2f ms\n", ext.c_str(), openMs(path));
    }
    return 0;
}
