// Output backends: PortAudio streams, a null output and a WAV capture, the
// last two clocked in real time by a thread of their own like a sound card.
#include "audio/engine/Internals.h"
#include "audio/io/WavFile.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tessaly::audio::engine {

namespace {

// Set once a stream was abandoned: PortAudio would try to close it on
// termination and wait for ever, so it stays initialised.
std::atomic<bool> g_paAbandoned{false};

// Strips a trailing ",digits" from `text` only when digits follow the comma. "out.wav,6" becomes
// "out.wav" and returns 6. "out.wav," and "a,b2" keep their text and return `fallback`. The count
// is clamped to 1..kMaxChannels, so ",0" gives 1.
int parseChannels(std::string& text, int fallback) {
    // "NAME,CH": a trailing ",digits" is the channel count.
    const auto comma = text.rfind(',');
    if (comma == std::string::npos)
        return fallback;
    const std::string tail = text.substr(comma + 1);
    if (tail.empty() || !std::all_of(tail.begin(), tail.end(), ::isdigit))
        return fallback;
    text.resize(comma);
    return std::clamp(std::atoi(tail.c_str()), 1, kMaxChannels);
}

// ---- PortAudio ---------------------------------------------------------------

class PortAudioBackend : public Backend {
public:
    explicit PortAudioBackend(int index) : index_(index) {}
    ~PortAudioBackend() override { close(); }

    // The render function and its context are stored before any check. The stream is only opened
    // here; start() runs it.
    bool open(int channels, int period, RenderFn fn, void* ctx, AudioError& err) override {
        fn_ = fn;
        ctx_ = ctx;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index_);
        if (!info) {
            err = AudioError::Device;
            return false;
        }
        // The format is probed at the engine rate in 32-bit float with the device's low output
        // latency, so a refusal reports Format instead of Driver.
        PaStreamParameters p{};
        p.device = index_;
        p.channelCount = channels;
        p.sampleFormat = paFloat32;
        p.suggestedLatency = info->defaultLowOutputLatency;
        if (Pa_IsFormatSupported(nullptr, &p, kEngineRate) != paFormatIsSupported) {
            err = AudioError::Format; // the device refuses 44100 Hz float at this width
            return false;
        }
        const PaError e =
            Pa_OpenStream(&stream_, nullptr, &p, kEngineRate, static_cast<unsigned long>(period),
                          paClipOff | paDitherOff, &PortAudioBackend::callback, this);
        if (e != paNoError) {
            stream_ = nullptr;
            err = e == paDeviceUnavailable ? AudioError::Busy : AudioError::Driver;
            return false;
        }
        // The finished callback sets finished_ once the stream stops, and alive() reads that flag.
        Pa_SetStreamFinishedCallback(stream_, &PortAudioBackend::finished);
        return true;
    }
    bool start(AudioError& err) override {
        if (!stream_) {
            err = AudioError::Init;
            return false;
        }
        // A stream that is already running is left alone and counts as a successful start.
        if (Pa_IsStreamActive(stream_) == 1)
            return true;
        // The flag is cleared before starting, so a finish left over from an earlier run does not
        // mark the new run dead.
        finished_.store(false);
        if (Pa_StartStream(stream_) != paNoError) {
            err = AudioError::Start;
            return false;
        }
        started_ = true;
        return true;
    }
    void stop() override {
        if (stream_ && started_) {
            started_ = false;
            // Aborting drops any queued buffers instead of waiting for them to play out.
            Pa_AbortStream(stream_);
        }
    }
    void close() override {
        stop();
        if (stream_) {
            Pa_CloseStream(stream_);
            stream_ = nullptr;
        }
    }
    // After this call stop() and close() find no stream and leave it alone. g_paAbandoned then
    // stops portAudioDown() from calling Pa_Terminate.
    void abandon() override {
        stream_ = nullptr; // leaked on purpose: closing it can hang
        started_ = false;
        g_paAbandoned.store(true);
    }
    bool alive() const override {
        // A backend that was never started counts as alive. A started one is alive only while the
        // finished callback has not fired and PortAudio reports the stream active.
        return !started_ || (!finished_.load() && stream_ && Pa_IsStreamActive(stream_) == 1);
    }

private:
    // Runs on PortAudio's audio thread and always answers paContinue, so it never asks PortAudio
    // to finish the stream.
    static int callback(const void*, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
        auto* self = static_cast<PortAudioBackend*>(user);
        self->fn_(self->ctx_, static_cast<float*>(output), frames);
        return paContinue;
    }
    static void finished(void* user) {
        static_cast<PortAudioBackend*>(user)->finished_.store(true);
    }

    int index_;
    PaStream* stream_ = nullptr;
    RenderFn fn_ = nullptr;
    void* ctx_ = nullptr;
    bool started_ = false;
    std::atomic<bool> finished_{false};
};

// ---- Clocked outputs -------------------------------------------------------------

// Renders one period per period of wall-clock time on its own thread.
class ClockBackend : public Backend {
public:
    // The qualified call makes explicit that destruction runs the base stop(), which joins the
    // clock thread.
    ~ClockBackend() override { ClockBackend::stop(); }

    // The buffer is sized once, period times channels, so run() allocates nothing.
    bool open(int channels, int period, RenderFn fn, void* ctx, AudioError&) override {
        channels_ = channels;
        period_ = period;
        fn_ = fn;
        ctx_ = ctx;
        buffer_.assign(static_cast<std::size_t>(period) * channels, 0.0f);
        return true;
    }
    bool start(AudioError&) override {
        // The exchange makes a second start() a no-op while the thread is running.
        if (running_.exchange(true))
            return true;
        thread_ = std::thread([this] { run(); });
        return true;
    }
    void stop() override {
        // Only the call that flips running_ from true joins the thread. Later calls return at
        // once.
        if (!running_.exchange(false))
            return;
        if (thread_.joinable())
            thread_.join();
    }
    void close() override { stop(); }

protected:
    // By default rendered periods are dropped, which is how the null output behaves.
    virtual void deliver(const float*, std::size_t) {}
    int channels_ = 2;

private:
    // Each wake-up time is computed from `origin` plus the total number of frames rendered, not by
    // sleeping one period at a time, so the timing error does not build up. With a 256-frame
    // period at 44100 frames per second, the 100th period is due about 580.5 ms after origin.
    void run() {
        using clock = std::chrono::steady_clock;
        auto origin = clock::now();
        std::uint64_t frames = 0;
        // Once stop() clears the flag, the loop finishes its current period and exits.
        while (running_.load(std::memory_order_relaxed)) {
            fn_(ctx_, buffer_.data(), static_cast<std::size_t>(period_));
            deliver(buffer_.data(), static_cast<std::size_t>(period_));
            frames += static_cast<std::uint64_t>(period_);
            const auto due =
                origin + std::chrono::nanoseconds(frames * 1000000000ull / kEngineRate);
            const auto now = clock::now();
            // When the thread is more than 200 ms late, it restarts the timeline from now and
            // renders the next period at once, instead of rushing through every missed period.
            if (now - due > std::chrono::milliseconds(200)) {
                origin = now; // fell far behind (machine suspended): start a new timeline
                frames = 0;
                continue;
            }
            std::this_thread::sleep_until(due);
        }
    }

    int period_ = 256;
    RenderFn fn_ = nullptr;
    void* ctx_ = nullptr;
    std::vector<float> buffer_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// Writes exactly what it plays: the clock thread hands each period to a
// writer thread through a single-producer ring; the writer flushes the file
// (and so rewrites its header) every second.
class WavBackend : public ClockBackend {
public:
    explicit WavBackend(std::string path) : path_(std::move(path)) {}
    ~WavBackend() override { WavBackend::close(); }

    bool open(int channels, int period, RenderFn fn, void* ctx, AudioError& err) override {
        if (!writer_.open(path_, channels, kEngineRate, WavSampleFormat::Float32)) {
            err = AudioError::FileOpen;
            return false;
        }
        // The ring holds four seconds of interleaved samples at the engine rate.
        ring_.assign(static_cast<std::size_t>(kEngineRate) * 4 * channels, 0.0f);
        // ClockBackend::open cannot fail, so its result is not checked.
        ClockBackend::open(channels, period, fn, ctx, err);
        writerRun_ = true;
        writerThread_ = std::thread([this] { writeLoop(); });
        return true;
    }
    // The clock is stopped before draining so no period arrives afterwards. The flush then
    // rewrites the header to match the samples written. The writer thread keeps running.
    void stop() override {
        ClockBackend::stop();
        drain();
        std::lock_guard<std::mutex> lock(fileMutex_);
        writer_.flush();
    }
    // The writer thread is joined before the final drain, so only this thread reads the ring while
    // the file is closed.
    void close() override {
        ClockBackend::stop();
        if (writerThread_.joinable()) {
            writerRun_ = false;
            writerThread_.join();
        }
        drain();
        std::lock_guard<std::mutex> lock(fileMutex_);
        writer_.close();
    }

protected:
    // Runs on the clock thread. write_ and read_ are running sample counts that never wrap, so the
    // free space is cap - (w - r). A period that does not fit is dropped whole and counted in
    // dropped_, in frames.
    void deliver(const float* data, std::size_t frames) override {
        const std::size_t n = frames * static_cast<std::size_t>(channels_);
        const std::size_t cap = ring_.size();
        const std::size_t w = write_.load(std::memory_order_relaxed);
        const std::size_t r = read_.load(std::memory_order_acquire);
        if (cap - (w - r) < n) {
            dropped_.fetch_add(frames);
            return; // the disk is late: never stall the clock
        }
        for (std::size_t i = 0; i < n; ++i)
            ring_[(w + i) % cap] = data[i];
        // The release store publishes the copied samples before the new count.
        write_.store(w + n, std::memory_order_release);
    }

private:
    // Copies everything from read_ to write_, splitting a run that crosses the end of the ring.
    // With cap 100, the read slot at 90 and 30 samples pending, it writes 10 samples and then 20.
    // Writes come in whole frames and cap is a multiple of the channel count, so each piece is
    // whole frames.
    void drain() {
        std::lock_guard<std::mutex> lock(fileMutex_);
        if (!writer_.isOpen())
            return;
        const std::size_t cap = ring_.size();
        const std::size_t C = static_cast<std::size_t>(channels_);
        std::size_t r = read_.load(std::memory_order_relaxed);
        const std::size_t w = write_.load(std::memory_order_acquire);
        while (r < w) {
            const std::size_t slot = r % cap;
            const std::size_t n = std::min(w - r, cap - slot);
            writer_.write(&ring_[slot], n / C);
            r += n;
        }
        // The release store lets deliver() see the freed space only after the samples have been
        // copied out.
        read_.store(r, std::memory_order_release);
    }
    void writeLoop() {
        auto lastFlush = std::chrono::steady_clock::now();
        while (writerRun_.load()) {
            // The ring is drained about every 20 ms. A four-second ring leaves plenty of slack for
            // a slow disk.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            drain();
            const auto now = std::chrono::steady_clock::now();
            if (now - lastFlush >= std::chrono::seconds(1)) {
                std::lock_guard<std::mutex> lock(fileMutex_);
                writer_.flush();
                lastFlush = now;
            }
        }
    }

    std::string path_;
    WavWriter writer_;
    std::mutex fileMutex_; // the writer thread and stop/close, never the clock
    std::vector<float> ring_;
    // The clock thread alone advances write_, and drain() alone advances read_.
    std::atomic<std::size_t> write_{0}, read_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<bool> writerRun_{false};
    std::thread writerThread_;
};

// Counts portAudioUp() calls not yet matched by portAudioDown(); it is guarded by g_paMutex.
int g_paUsers = 0;
std::mutex g_paMutex;

} // namespace

namespace {
// Probing every ALSA and JACK host while PortAudio lists its devices makes
// those libraries print a page of "cannot find card" and "server is not
// running" on a machine without them. That is not an error for us, so their
// messages are kept quiet while the list is built.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}
void jackToStderr(const char* text) {
    std::fprintf(stderr, "%s\n", text);
}

using JackMessageSetter = void (*)(void (*)(const char*));
// The JACK functions are looked up by name among the objects already loaded, so nothing happens
// when JACK is not in the process.
void setJackMessages(void (*handler)(const char*)) {
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto set = reinterpret_cast<JackMessageSetter>(dlsym(RTLD_DEFAULT, name)))
            set(handler);
}

PaError initialiseQuietly() {
    // The third argument 0 keeps a value the user has already set.
    setenv("JACK_NO_START_SERVER", "1", 0); // list a running server, never start one
    snd_lib_error_set_handler(quietAlsa);
    setJackMessages(quietJack);
    const PaError e = Pa_Initialize();
    // After initialisation ALSA gets its default handler back, and JACK messages go to stderr.
    snd_lib_error_set_handler(nullptr);
    setJackMessages(jackToStderr);
    return e;
}
} // namespace

// Only the first user initialises PortAudio. A failed initialisation leaves the count at zero, so
// the next call tries again.
bool portAudioUp() {
    std::lock_guard<std::mutex> lock(g_paMutex);
    if (g_paUsers == 0 && initialiseQuietly() != paNoError)
        return false;
    ++g_paUsers;
    return true;
}

void portAudioDown() {
    std::lock_guard<std::mutex> lock(g_paMutex);
    // PortAudio is terminated only when the last user leaves and no stream was abandoned.
    if (g_paUsers > 0 && --g_paUsers == 0 && !g_paAbandoned.load())
        Pa_Terminate();
}

// A multi-line option is split into lines and each non-empty line is listed on its own with
// PortAudio off. A line that is neither "wav:" nor "null" therefore becomes a null output.
// "wav:a.wav,4\nnull" gives a four-channel capture and then a two-channel null output.
std::vector<DeviceSpec> listDevices(const std::string& option, bool usePortAudio) {
    std::vector<DeviceSpec> out;
    // Several devices, one option per line: each is the next device number.
    if (const auto nl = option.find('\n'); nl != std::string::npos) {
        std::size_t from = 0;
        while (from <= option.size()) {
            const std::size_t end = std::min(option.find('\n', from), option.size());
            const std::string one = option.substr(from, end - from);
            if (!one.empty())
                for (DeviceSpec& s : listDevices(one, false))
                    out.push_back(std::move(s));
            from = end + 1;
        }
        return out;
    }
    // rfind with position 0 tests only for the prefix.
    if (option.rfind("wav:", 0) == 0) {
        DeviceSpec s;
        s.kind = DeviceKind::Wav;
        s.path = option.substr(4);
        // The ",CH" suffix is removed from the path before it is used as the file name.
        s.channels = parseChannels(s.path, 2);
        s.name = "Capture: " + s.path;
        out.push_back(s);
        return out;
    }
    // Any option that begins with "null" matches, and its optional ",CH" sets the channel count.
    if (option.rfind("null", 0) == 0) {
        DeviceSpec s;
        std::string text = option;
        s.channels = parseChannels(text, 2);
        s.name = "No sound (null output)";
        out.push_back(s);
        return out;
    }
    // Only devices with output channels are listed. Each keeps PortAudio's own index, and its
    // channel count is capped at kMaxChannels.
    if (usePortAudio) {
        const int n = Pa_GetDeviceCount();
        for (int i = 0; i < n; ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (!info || info->maxOutputChannels <= 0)
                continue;
            DeviceSpec s;
            s.kind = DeviceKind::PortAudio;
            s.paIndex = i;
            s.channels = std::min(info->maxOutputChannels, kMaxChannels);
            const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
            s.name = std::string(info->name) + (api ? std::string(" (") + api->name + ")" : "");
            out.push_back(s);
        }
    }
    // When nothing is listed, a single null output is offered, so the list is never empty.
    if (out.empty()) {
        DeviceSpec s;
        s.name = "No sound (null output)";
        out.push_back(s);
    }
    return out;
}

// Null, and any kind without a case of its own, gets a plain ClockBackend, which renders in real
// time and discards the audio.
std::unique_ptr<Backend> makeBackend(const DeviceSpec& spec) {
    switch (spec.kind) {
    case DeviceKind::PortAudio:
        return std::make_unique<PortAudioBackend>(spec.paIndex);
    case DeviceKind::Wav:
        return std::make_unique<WavBackend>(spec.path);
    case DeviceKind::Null:
        break;
    }
    return std::make_unique<ClockBackend>();
}

} // namespace tessaly::audio::engine
