/*
 * Makes and measures material for the audio source tests. All files go to one temporary directory,
 * created on the first call to fixtureDir by a function-local static and deleted by its destructor
 * at program exit; every helper builds its paths with fixturePath. tone and pattern make
 * interleaved float samples, writeSamples stores them with writeWav, and encode turns a WAV into
 * other formats by running the ffmpeg tool through a shell pipe. readAll drains a Source, and rms
 * and dominantHz then measure one channel of the interleaved result over a frame range [from, to).
 */
#include "Fixtures.h"

#include "audio/io/WavFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>

namespace tessaly::audio::test {
namespace {

// mkdtemp replaces the XXXXXX in place and creates the directory; if it fails, path stays empty.
struct TempDir {
    std::string path;
    TempDir() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "tessaly-sources-XXXXXX").string();
        if (char* p = mkdtemp(templ.data()))
            path = p;
    }
    // The error_code overload keeps the destructor from throwing while statics are torn down at
    // exit.
    ~TempDir() {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

// Collects the command's whole standard output; if popen fails the result is empty, and the exit
// status is never checked.
std::string run(const std::string& cmd) {
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

} // namespace

const std::string& fixtureDir() {
    static TempDir dir;
    return dir.path;
}

std::string fixturePath(const std::string& name) {
    return fixtureDir() + "/" + name;
}

std::vector<float> tone(int rate, int channels, double seconds, double hz, double amp) {
    // The frame count is rounded, not truncated: 2.0 s at 44100 gives 88200 frames, and 1.5 s at
    // 22050 gives 33075.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<float> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = static_cast<float>(amp / (c + 1) * v);
    }
    return s;
}

std::vector<float> pattern(int rate, int channels, double seconds) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<float> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] =
                static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (523.25 + 100 * c) * t) +
                                   0.2 * std::sin(2 * std::numbers::pi * 1771.7 * t));
    }
    return s;
}

std::string writeSamples(const std::string& name, int rate, int channels,
                         const std::vector<float>& samples, bool asFloat) {
    WavData d;
    d.channels = channels;
    d.sampleRate = rate;
    d.samples = samples;
    const std::string path = fixturePath(name);
    // An empty path reports a write failure; callers test for it with empty().
    if (!writeWav(path, d, asFloat ? WavSampleFormat::Float32 : WavSampleFormat::Pcm16))
        return {};
    return path;
}

std::string writeTone(const std::string& name, int rate, int channels, double seconds, double hz,
                      double amp, bool asFloat) {
    return writeSamples(name, rate, channels, tone(rate, channels, seconds, hz, amp), asFloat);
}

bool hasEncoder(const std::string& encoder) {
    // Results are cached per encoder name, and the encoder list is fetched only once per run.
    static std::map<std::string, bool> known;
    auto it = known.find(encoder);
    if (it != known.end())
        return it->second;
    static const std::string list = run("ffmpeg -hide_banner -encoders 2>/dev/null");
    // A space is required on both sides, so a name that only appears inside a longer encoder name
    // does not match.
    const bool found = list.find(" " + encoder + " ") != std::string::npos;
    known[encoder] = found;
    return found;
}

std::string encode(const std::string& in, const std::string& out, const std::string& args) {
    const std::string path = fixturePath(out);
    // The paths are put in single quotes for the shell; -y overwrites earlier outputs, and stderr
    // is merged into the captured output and thrown away.
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + in + "' " +
                            args + " '" + path + "' 2>&1";
    run(cmd);
    std::error_code ec;
    // Success is judged only by a non-empty output file, since run ignores ffmpeg's exit status.
    if (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0)
        return {};
    return path;
}

std::vector<float> readAll(Source& s, std::size_t block) {
    std::vector<float> all;
    // The buffer holds block frames of every channel; a read of zero frames ends the loop, and a
    // short read appends only n × channels samples.
    std::vector<float> buf(block * s.channels());
    for (;;) {
        const std::size_t n = s.read(buf.data(), block);
        if (n == 0)
            break;
        all.insert(all.end(), buf.begin(), buf.begin() + n * s.channels());
    }
    return all;
}

double rms(const std::vector<float>& s, int channels, int channel, std::size_t from,
           std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i * channels + channel]) * s[i * channels + channel];
    // An empty or reversed range yields 0 instead of dividing by zero.
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

double dominantHz(const std::vector<float>& s, int channels, int channel, std::size_t from,
                  std::size_t to, int rate) {
    // Rising zero crossings, interpolated, over the range.
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        const float a = s[(i - 1) * channels + channel];
        const float b = s[i * channels + channel];
        if (a < 0 && b >= 0) {
            // Linear interpolation between the two samples: a = -0.1 and b = 0.3 place the
            // crossing 0.25 of a sample after i - 1.
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // Two crossings are the least that span one full cycle; with fewer, 0 is returned.
    if (crossings < 2)
        return 0.0;
    // There are crossings - 1 whole cycles between the first and last crossing; 1000 crossings
    // spread over 999/1000 s give 1000 Hz at any rate.
    return (crossings - 1) / ((last - first) / rate);
}

} // namespace tessaly::audio::test
