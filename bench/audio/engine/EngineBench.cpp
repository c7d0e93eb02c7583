// Sound engine figures: the engine's own part of arming long files (decoder,
// tempo stream, cue mixer; the program's arming and GO are measured by
// bench_go), mixing capacity of the device callback's code path, and memory
// per armed cue. Prints "name: value unit" lines.
#include "audio/engine/Engine.h"
#include "audio/io/WavFile.h"
#include "audio/sources/FileSource.h"
#include "audio/sources/TempoStream.h"
#include "tests/audio/engine/TestSources.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tessaly::audio;
using namespace tessaly::audio::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Converts a steady_clock duration to fractional milliseconds.
double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the vector by value, so sorting leaves the caller's data untouched. The index is p·(n−1)
// rounded to nearest: p = 0.5 over 21 values gives 10.5, truncated to 10 (the middle value). p =
// 0.95 gives 19.5, truncated to 19. Callers must pass a non-empty vector.
template <typename T> T percentile(std::vector<T> v, double p) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Reads the resident set size in kB from the Linux /proc status file. atol skips the spaces after
// "VmRSS:". Returns 0 if the line is not found.
long rssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// (b) Arming time ----------------------------------------------------------------

bool makeFiles(const fs::path& wav, const fs::path& mp3) {
    // Files are made only when missing, so later runs reuse what is in the temporary folder.
    if (!fs::exists(wav)) {
        WavData d;
        d.channels = 2;
        d.sampleRate = kEngineRate;
        // Writes 300 s of a 440 Hz sine at amplitude 0.3, the same on both channels.
        const std::size_t frames = 300u * kEngineRate;
        d.samples.resize(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            const float v = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / kEngineRate));
            d.samples[2 * i] = v;
            d.samples[2 * i + 1] = v;
        }
        if (!writeWav(wav.string(), d))
            return false;
    }
    if (!fs::exists(mp3)) {
        const std::string cmd = "ffmpeg -loglevel error -y -i '" + wav.string() +
                                "' -codec:a libmp3lame -b:a 192k '" + mp3.string() + "'";
        // A failed encode makes this return false. main only prints a note, and armingTime skips
        // any file that does not exist.
        if (std::system(cmd.c_str()) != 0)
            return false;
    }
    return true;
}

// Returns the mixer handle, or 0 if the file cannot be opened; callers treat 0 as failure. The 2×2
// identity matrix routes each input channel to its own output.
Handle arm(Engine& e, const fs::path& file) {
    AudioError err = AudioError::Ok;
    auto src = openFile(file.string(), {}, err);
    if (!src)
        return 0;
    const Handle ch = e.createChannel(std::make_unique<TempoStream>(std::move(src)));
    const Handle mx = e.createMixer();
    Routing r;
    r.matrix = {1, 0, 0, 1};
    r.outputs = 2;
    r.inputs = 2;
    e.addToMixer(mx, ch, r);
    return mx;
}

void armingTime(const fs::path& wav, const fs::path& mp3) {
    EngineConfig cfg;
    cfg.devices = "null";
    Engine e(cfg);
    e.initDevice(1);
    e.startDevice(1);
    for (const auto& [name, file] : {std::pair{"wav", wav}, std::pair{"mp3", mp3}}) {
        if (!fs::exists(file))
            continue;
        std::vector<double> t;
        // Runs 21 armings per format. Each mixer is freed right after timing, and the first
        // failure ends the loop.
        for (int i = 0; i < 21; ++i) {
            const auto t0 = Clock::now();
            const Handle mx = arm(e, file);
            const auto t1 = Clock::now();
            if (!mx)
                break;
            t.push_back(ms(t1 - t0));
            e.freeChannel(mx);
        }
        if (t.empty()) {
            std::printf("arming_%s: unavailable\n", name);
            continue;
        }
        std::vector<double> open;
        // Times the decoder open on its own. The source is destroyed after the time is taken, so
        // its teardown is not counted.
        for (int i = 0; i < 11; ++i) {
            AudioError err = AudioError::Ok;
            const auto t0 = Clock::now();
            auto src = openFile(file.string(), {}, err);
            open.push_back(ms(Clock::now() - t0));
        }
        std::printf("arming_%s_5min_median: %.2f ms\n", name, percentile(t, 0.5));
        std::printf("arming_%s_5min_decoder_open_median: %.2f ms\n", name, percentile(open, 0.5));
        std::printf("arming_%s_5min_max: %.2f ms\n", name, *std::max_element(t.begin(), t.end()));
    }
}

// (c) Mixing capacity ------------------------------------------------------------

void capacity(int cues, bool effects, double seconds) {
    EngineConfig cfg;
    cfg.devices = "null,8";
    cfg.updateThreads = 0;
    cfg.offline = true;
    Engine e(cfg);
    e.initDevice(1);
    // Adds 5 s to each source's length, so no cue runs out during the timed render.
    const auto length = static_cast<std::int64_t>((seconds + 5) * kEngineRate);
    for (int k = 0; k < cues; ++k) {
        auto src = sineSource(length, 220.0 + 10 * k, 0.01f);
        const Handle ch = e.createChannel(std::make_unique<TempoStream>(std::move(src)));
        const Handle mx = e.createMixer(8);
        Routing r;
        if (effects) {
            // Source pair 1 to all four output pairs.
            for (int o = 0; o < 8; ++o)
                for (int i = 0; i < 2; ++i)
                    r.matrix.push_back(o % 2 == i ? 1.0f : 0.0f);
            r.outputs = 8;
            r.inputs = 2;
            e.setAttribute(ch, Attribute::Tempo, 7.0f);
            const float centres[5] = {100, 400, 1000, 3000, 8000};
            for (float c : centres)
                e.addEq(ch, {c, 12, 3});
            ReverbParams p;
            p.reverbMixDb = -10;
            e.addReverb(ch, p);
        }
        e.addToMixer(mx, ch, r);
        e.play(mx);
    }
    const std::size_t period = 256;
    // The count of periods is truncated: seconds·kEngineRate/256.
    const auto periods = static_cast<std::size_t>(seconds * kEngineRate / period);
    std::vector<float> out(period * 8);
    // The callback's work (mix) and the update threads' work (decode, tempo:
    // fill) are timed apart; both run on this one thread.
    std::vector<double> t;
    t.reserve(periods);
    double fillMs = 0;
    const auto start = Clock::now();
    for (std::size_t p = 0; p < periods; ++p) {
        const auto t0 = Clock::now();
        e.fillRings();
        const auto t1 = Clock::now();
        e.render(1, out.data(), period, false);
        // Only render time goes into t. Fill time is summed apart for the fill share.
        t.push_back(ms(Clock::now() - t1));
        fillMs += ms(t1 - t0);
    }
    // The realtime factor is audio seconds over wall seconds. For example, 60 s rendered in 6 s
    // prints 10.0 x. The wall time includes fill, render and the clock reads.
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string name =
        std::string(effects ? "mix_full_" : "mix_plain_") + std::to_string(cues) + "_cues";
    std::printf("%s_realtime_factor: %.1f x\n", name.c_str(), seconds / total);
    // Divides fillMs by 1000 to get seconds, then by the total wall seconds.
    std::printf("%s_fill_share: %.0f %%\n", name.c_str(), 100.0 * fillMs / 1000.0 / total);
    std::printf("%s_period_median: %.3f ms\n", name.c_str(), percentile(t, 0.5));
    std::printf("%s_period_p99: %.3f ms\n", name.c_str(), percentile(t, 0.99));
    std::printf("%s_period_max: %.3f ms\n", name.c_str(), *std::max_element(t.begin(), t.end()));
    std::printf("%s_rendered: %.0f s\n", name.c_str(), seconds);
}

// (d) Memory per armed cue -------------------------------------------------------

void memoryPerCue(const fs::path& wav) {
    EngineConfig cfg;
    cfg.devices = "null";
    Engine e(cfg);
    e.initDevice(1);
    e.startDevice(1);
    // The warm-up arming comes before the first reading, so library loading is not counted.
    arm(e, wav); // warm up the decoder libraries
    const long before = rssKb();
    std::vector<Handle> cues;
    for (int i = 0; i < 50; ++i)
        cues.push_back(arm(e, wav));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the fillers top up
    const long after = rssKb();
    // Growth over 50 cues, in kB, is turned into MB per cue. For example, 51,200 kB of growth
    // gives 1.00 MB.
    std::printf("memory_per_armed_cue: %.2f MB\n", (after - before) / 50.0 / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    // Only the first argument is checked.
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const fs::path dir = fs::temp_directory_path();
    const fs::path wav = dir / "tessaly_bench_5min.wav";
    const fs::path mp3 = dir / "tessaly_bench_5min.mp3";
    if (!makeFiles(wav, mp3))
        std::printf("bench_files: could not make all test files\n");

    armingTime(wav, mp3);
    memoryPerCue(wav);
    // --quick renders 5 s per capacity run instead of 60.
    const double full = quick ? 5 : 60;
    for (int k : {1, 8, 16, 32, 64})
        capacity(k, true, full);
    for (int k : {16, 64, 256})
        capacity(k, false, full);
    // Returns 0 whatever the runs printed.
    return 0;
}
