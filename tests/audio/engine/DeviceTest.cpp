// Devices clocked in real time: the null output, the WAV capture and, when a
// JACK server can be started, a real PortAudio stream.
#include "audio/engine/Engine.h"
#include "audio/io/WavFile.h"
#include "tests/audio/engine/TestSources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tessaly::audio;
using namespace tessaly::audio::testing;
namespace fs = std::filesystem;

namespace {

// The process id in the name keeps runs of the suite from sharing files.
fs::path tempFile(const std::string& name) {
    return fs::temp_directory_path() /
           ("tessaly_engine_" + std::to_string(::getpid()) + "_" + name);
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// A device option replaces the device list with one device; the channel count is taken after the
// last comma, so a comma inside a WAV path stays part of the path, and 2 is the default.
TEST(DeviceTest, DeviceOptionReplacesTheList) {
    struct Case {
        std::string option;
        int channels;
    };
    for (const Case& k : {Case{"null", 2}, Case{"null,8", 8}, Case{"wav:/tmp/x.wav", 2},
                          Case{"wav:/tmp/x,y.wav,4", 4}}) {
        SCOPED_TRACE(k.option);
        EngineConfig cfg;
        cfg.devices = k.option;
        cfg.updateThreads = 0;
        Engine e(cfg);
        ASSERT_EQ(e.deviceCount(), 1);
        DeviceInfo info;
        // Devices are numbered from 1.
        ASSERT_TRUE(e.deviceInfo(1, info));
        EXPECT_EQ(info.channels, k.channels);
        EXPECT_FALSE(info.name.empty());
    }
}

TEST(DeviceTest, SeveralDeviceOptionsAreDevicesInTheirOrder) {
    EngineConfig cfg;
    // Options on separate lines become devices in that order; the trailing newline adds none.
    cfg.devices = "wav:/tmp/show.wav\nnull,8\n";
    cfg.updateThreads = 0;
    Engine e(cfg);
    ASSERT_EQ(e.deviceCount(), 2);
    DeviceInfo info;
    ASSERT_TRUE(e.deviceInfo(1, info));
    // A capture device is named after its file path.
    EXPECT_EQ(info.name, "Capture: /tmp/show.wav");
    ASSERT_TRUE(e.deviceInfo(2, info));
    EXPECT_EQ(info.channels, 8);
}

TEST(DeviceTest, NullDeviceConsumesInRealTime) {
    EngineConfig cfg;
    cfg.devices = "null";
    Engine e(cfg);
    ASSERT_TRUE(e.initDevice(1));
    ASSERT_TRUE(e.startDevice(1));
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t f0 = e.framesOut(1);
    sleepMs(500);
    const std::uint64_t f1 = e.framesOut(1);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Over about 0.5 s the device must have taken its elapsed time in frames, within 5% of one
    // second's frames.
    EXPECT_NEAR(static_cast<double>(f1 - f0), secs * kEngineRate, 0.05 * kEngineRate);
    float buf[8];
    // Once started, the device clock owns rendering, so a manual render reports Busy.
    EXPECT_FALSE(e.render(1, buf, 1)); // the clock owns a started device
    EXPECT_EQ(e.lastError(), AudioError::Busy);
    EXPECT_TRUE(e.stopDevice(1));
    EXPECT_TRUE(e.freeDevice(1));
}

TEST(DeviceTest, CaptureWritesExactlyWhatItPlays) {
    const fs::path path = tempFile("capture.wav");
    std::uint64_t startedAt = 0;
    {
        EngineConfig cfg;
        cfg.devices = "wav:" + path.string();
        cfg.updateThreads = 2;
        Engine e(cfg);
        ASSERT_TRUE(e.initDevice(1));
        ASSERT_TRUE(e.startDevice(1));
        sleepMs(100); // some silence first
        const Handle ch = e.createChannel(sineSource(kEngineRate, 1000, 0.5f));
        const Handle mx = e.createMixer();
        Routing r;
        // Without the start ramp the first tone samples are unscaled, so the capture can be
        // compared with the sine to 1e-6.
        r.rampIn = false;
        ASSERT_TRUE(e.addToMixer(mx, ch, r));
        std::atomic<int> ended{0};
        Notification end;
        end.event = NotifyEvent::End;
        end.proc = [&](Handle, Handle, std::int64_t) { ++ended; };
        // The dispatcher runs each notification at once on the thread that hands it over, so the
        // End count needs no message loop.
        e.setDispatcher([](std::function<void()> fn) { fn(); });
        ASSERT_NE(e.addNotification(ch, end), 0u);
        int device = 0;
        // Before play the mixer has not been heard, so no start frame exists yet.
        EXPECT_FALSE(e.startedAt(mx, device, startedAt)); // not yet heard
        ASSERT_TRUE(e.play(mx));
        sleepMs(100);
        // Where the tone begins on the device, as the capture will show it.
        ASSERT_TRUE(e.startedAt(mx, device, startedAt));
        EXPECT_EQ(device, 1);
        sleepMs(1200);
        // Mid-run the file is already a valid WAV holding what was flushed.
        WavData mid;
        ASSERT_TRUE(readWav(path.string(), mid));
        EXPECT_EQ(mid.channels, 2);
        // About 1.4 s after start, at least half a second must already be flushed into a readable
        // file.
        EXPECT_GE(mid.frames(), static_cast<std::size_t>(kEngineRate / 2));
        sleepMs(300);
        // The one-second tone has ended by now: End fired once and the mixer stopped.
        EXPECT_EQ(ended.load(), 1);
        EXPECT_EQ(e.state(mx), PlayState::Stopped);
        ASSERT_TRUE(e.stopDevice(1));
        ASSERT_TRUE(e.freeDevice(1));
    }
    WavData wav;
    ASSERT_TRUE(readWav(path.string(), wav));
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.sampleRate, kEngineRate);
    // first starts at frames() so an all-silent file fails the check below; both channels are
    // scanned.
    std::size_t first = wav.frames(), last = 0;
    for (std::size_t i = 0; i < wav.frames(); ++i) {
        if (wav.samples[2 * i] != 0.0f || wav.samples[2 * i + 1] != 0.0f) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, wav.frames());
    // The sine starts at 0: the first non-zero sample is frame 1 of the tone.
    const std::size_t start = first - 1;
    EXPECT_EQ(start, startedAt);
    const std::size_t length = last - start + 1;
    // The sounding length must be one second within 256 frames.
    EXPECT_NEAR(static_cast<double>(length), kEngineRate, 256);
    double worst = 0;
    // Left channel against 0.5·sin(2π·1000·i/rate) over the tone's second.
    for (std::size_t i = 0; i + start < wav.frames() && i < kEngineRate; ++i) {
        const double want =
            0.5 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / kEngineRate);
        worst = std::max(worst, std::abs(wav.samples[2 * (start + i)] - want));
    }
    EXPECT_LT(worst, 1e-6);
    fs::remove(path);
}

namespace {

// A JACK server with its dummy driver: a sound card clocked in real time.
class JackServer {
public:
    // Forks a child that runs jackd under the given server name with its dummy driver at 44100 Hz
    // and 256-frame periods, output silenced; if exec fails the child exits with 127.
    explicit JackServer(const std::string& name) : name_(name) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execlp("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r",
                     "44100", "-p", "256", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // After a second, a child that has already exited (or a failed fork, pid -1) leaves
        // running() false.
        sleepMs(1000);
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_)
            pid_ = -1; // exited at once: not available
    }
    ~JackServer() {
        stop();
        // Whatever a server that did not shut down cleanly left behind: a stale
        // registration would count against JACK's limit of servers.
        for (const auto& entry : fs::directory_iterator("/dev/shm")) {
            const std::string file = entry.path().filename().string();
            if (file.find(name_) != std::string::npos)
                fs::remove(entry.path());
        }
    }
    bool running() const { return pid_ > 0; }
    // Ends the server as a shutdown or a crash of the sound server would: the
    // clients' streams stop. SIGTERM lets it unregister; SIGKILL if it hangs.
    void stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        // Up to 40 polls 50 ms apart, two seconds in all, before SIGKILL and a blocking wait.
        for (int i = 0; i < 40; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            sleepMs(50);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::string name_;
    pid_t pid_ = -1;
};

} // namespace

TEST(DeviceTest, PortAudioThroughJackPlaysAndReportsAVanishedServerOnce) {
    // A server name unique to this process, made the default, with automatic server start turned
    // off so the client cannot spawn another server.
    const std::string server = "tessaly_engine_" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    JackServer jack(server);
    if (!jack.running())
        GTEST_SKIP() << "jackd could not start";
    Engine e(EngineConfig{});
    int device = 0;
    // Picks the last listed device whose name contains JACK.
    for (int n = 1; n <= e.deviceCount(); ++n) {
        DeviceInfo info;
        ASSERT_TRUE(e.deviceInfo(n, info));
        if (info.name.find("JACK") != std::string::npos)
            device = n;
    }
    if (device == 0)
        GTEST_SKIP() << "PortAudio lists no JACK output";
    ASSERT_TRUE(e.initDevice(device));
    ASSERT_TRUE(e.startDevice(device));
    std::atomic<int> failures{0};
    e.setDispatcher([](std::function<void()> fn) { fn(); });
    e.setDeviceFailureHandler([&](int) { ++failures; });
    const Handle ch = e.createChannel(sineSource(10 * kEngineRate, 440, 0.5f));
    const Handle mx = e.createMixer();
    ASSERT_TRUE(e.addToMixer(mx, ch));
    ASSERT_TRUE(e.play(mx));
    const std::uint64_t f0 = e.framesOut(device);
    sleepMs(500);
    // In 0.5 s the device must have taken more than a quarter second of frames and the channel
    // must have moved.
    EXPECT_GT(e.framesOut(device), f0 + kEngineRate / 4);
    EXPECT_GT(e.position(ch), 0);

    jack.stop(); // the device vanishes while playing
    // Waits up to 6 s for the failure to be reported.
    for (int i = 0; i < 60 && failures.load() == 0; ++i)
        sleepMs(100);
    EXPECT_TRUE(e.deviceFailed(device));
    // A further 1.5 s shows the failure is reported once, not repeatedly.
    sleepMs(1500);
    EXPECT_EQ(failures.load(), 1);
    EXPECT_TRUE(e.freeDevice(device));
}

TEST(DeviceTest, ControlFromTheUserThreadWhileTheDevicePlays) {
    // Everything the program does to cues, at random, while the clock mixes:
    // nothing may crash, hang or report anything but its own error codes.
    EngineConfig cfg;
    cfg.devices = "null,8";
    // A 100 ms buffer.
    cfg.bufferMs = 100;
    Engine e(cfg);
    ASSERT_TRUE(e.initDevice(1));
    ASSERT_TRUE(e.startDevice(1));
    std::atomic<int> ends{0}, positions{0};
    e.setDispatcher([](std::function<void()> fn) { fn(); });
    std::mt19937 rng(42);
    struct Live {
        Handle channel, mixer;
    };
    std::vector<Live> live;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
        // With fewer than 4 live cues, or on op 0, a new cue is made; otherwise a random live cue
        // gets operation 1 to 9.
        const unsigned op = rng() % 10;
        if (live.size() < 4 || op == 0) {
            const Handle ch = e.createChannel(rampSource(20000 + rng() % 20000));
            const Handle mx = e.createMixer();
            Routing r;
            // 8 outputs by 2 inputs, one row per output: entry 0 sends input 0 to output 1 and
            // entry 3 sends input 1 to output 2.
            r.matrix = std::vector<float>(16, 0.0f);
            r.matrix[0] = r.matrix[3] = 1.0f;
            r.outputs = 8;
            r.inputs = 2;
            ASSERT_TRUE(e.addToMixer(mx, ch, r));
            Notification end;
            end.event = NotifyEvent::End;
            end.proc = [&](Handle, Handle, std::int64_t) { ++ends; };
            e.addNotification(ch, end);
            Notification loop;
            loop.event = NotifyEvent::Position;
            // A loop from frame 9000 back to 3000 run on the mixing thread, randomly one-shot or
            // repeating.
            loop.bytePos = framesToBytes(9000, 2);
            loop.jumpToBytes = framesToBytes(3000, 2);
            loop.delivery = Delivery::MixingThread;
            loop.once = rng() % 2;
            loop.proc = [&](Handle, Handle, std::int64_t) { ++positions; };
            e.addNotification(ch, loop);
            e.play(mx);
            live.push_back({ch, mx});
            continue;
        }
        Live& l = live[rng() % live.size()];
        switch (op) {
        case 1:
            e.setPosition(l.channel, framesToBytes(rng() % 15000, 2));
            break;
        case 2:
            // A logarithmic fade to a volume from 0 to 0.99 over 0 to 199 ms.
            e.slideAttribute(l.channel, Attribute::Volume, (rng() % 100) / 100.0f, rng() % 200,
                             SlideCurve::Logarithmic);
            break;
        case 3:
            e.setAttribute(l.channel, Attribute::Pan, ((rng() % 200) / 100.0f) - 1);
            break;
        case 4: {
            const Handle fx = e.addEq(l.channel, {1000, 12, 6});
            if (fx)
                e.removeEffect(fx);
            break;
        }
        case 5:
            if (e.state(l.mixer) == PlayState::Playing)
                e.pause(l.mixer);
            else
                e.play(l.mixer);
            break;
        case 6:
            e.stop(l.mixer);
            break;
        case 7:
            // A slide to -1 fades out and stops the mixer at its end.
            e.slideAttribute(l.channel, Attribute::Volume, -1, rng() % 100);
            break;
        case 8: {
            std::vector<float> m(16, 0.0f);
            // Entry 2k is output k+1 from input 0: the left input goes to one random output only.
            m[2 * (rng() % 8)] = 1.0f;
            e.setMatrix(l.channel, m, 8, 2);
            break;
        }
        default: {
            float a = 0, b = 0;
            e.level(l.mixer, a, b);
            e.position(l.channel);
            break;
        }
        }
        // A stopped mixer whose state call failed with a handle error has been freed, so the cue
        // leaves the list; the index comes from the reference's address.
        if (e.state(l.mixer) == PlayState::Stopped && e.lastError() == AudioError::Handle)
            live.erase(live.begin() + static_cast<long>(&l - live.data()));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Over about 1.5 s the clock must have mixed more than one second of frames.
    EXPECT_GT(e.framesOut(1), static_cast<std::uint64_t>(kEngineRate));
    // At least one position or End notification must have fired.
    EXPECT_GT(positions.load() + ends.load(), 0);
    EXPECT_TRUE(e.stopDevice(1));
}
