#pragma once
// What the window benchmarks share: tone files and shows made in a temporary
// folder, the real main window on the null device (clocked in real time like
// a sound card), and a probe on the device's output that tells when sound
// first came out and at which frame.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <QApplication>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "show/CueFile.h"
#include "show/CueRecord.h"
#include "show/CueTypes.h"

namespace tessaly::bench {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;

inline std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// ---- Media ----------------------------------------------------------------------

// A 16-bit stereo tone that is loud from its first frame (a cosine), so that
// the first frame of the cue is the first non-silent frame heard.
inline bool writeTone(const std::string& path, int seconds) {
    audio::WavWriter w;
    if (!w.open(path, 2, kRate, audio::WavSampleFormat::Pcm16))
        return false;
    std::vector<float> block(2 * static_cast<std::size_t>(kRate));
    std::size_t frame = 0;
    for (int s = 0; s < seconds; ++s) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(kRate); ++i, ++frame) {
            const double t = static_cast<double>(frame) / kRate;
            block[2 * i] = static_cast<float>(0.4 * std::cos(2 * std::numbers::pi * 440 * t));
            block[2 * i + 1] = static_cast<float>(0.3 * std::cos(2 * std::numbers::pi * 660 * t));
        }
        if (!w.write(block.data(), static_cast<std::size_t>(kRate)))
            return false;
    }
    return w.close();
}

// A show of `cues` Sound cues "Q1-..", "Q2-.." on one file, as the edit dialog
// saves them; `advance` is the Advance column ("0" none, "2" at start). Each
// cue stops itself at `stopPoint` seconds, so that the next GO starts from
// silence.
inline bool writeShow(const QString& path, const QString& media, const QString& advance, int cues,
                      double stopPoint) {
    using show::Field;
    std::vector<show::CueRecord> records(static_cast<std::size_t>(cues));
    for (int i = 0; i < cues; ++i) {
        show::CueRecord& r = records[static_cast<std::size_t>(i)];
        r.setText(Field::Description, QStringLiteral("Q%1-Cue %1").arg(i + 1));
        r.setText(Field::FileName, media);
        for (Field f :
             {Field::LeftLevel, Field::RightLevel, Field::EndLeftLevel, Field::EndRightLevel})
            r.setInteger(f, 80);
        r.setText(Field::LoopMode, QStringLiteral("0"));
        r.setText(Field::CueType, show::CueCode::Sound);
        r.setText(Field::Advance, advance);
        r.setText(Field::AutoPlay, QStringLiteral("0"));
        r.setInteger(Field::BgndColor, -16777201);
        r.setText(Field::Device, QStringLiteral("1"));
        r.setText(Field::CueAction, QStringLiteral("0"));
        r.setText(Field::Stereo, QStringLiteral("1"));
        r.setText(Field::XFade, QStringLiteral("0"));
        r.setInteger(Field::TriggerCue, -1);
        r.setReal(Field::StopTime, stopPoint);
    }
    return show::writeAllRecords(path, records);
}

// ---- The device's output, watched on its audio thread ---------------------------

struct Probe {
    audio::Engine* engine = nullptr;
    int device = 1;
    // The last buffer's first frame and when it was rendered: a seqlock, so
    // that the event loop reads a consistent pair.
    std::atomic<std::uint64_t> seq{0};
    std::atomic<std::int64_t> base{0};
    std::atomic<std::int64_t> renderedNs{0};
    std::atomic<std::int64_t> period{0};
    std::atomic<bool> silent{true};
    std::atomic<bool> watching{false};
    std::atomic<std::int64_t> loudFrame{-1};
    std::atomic<std::int64_t> loudNs{0};

    // The frame the device plays at time `ns` (the null clock renders each
    // buffer at the time its first frame is due).
    double frameAt(std::int64_t ns) const {
        for (;;) {
            const std::uint64_t s1 = seq.load(std::memory_order_acquire);
            const std::int64_t b = base.load(std::memory_order_relaxed);
            const std::int64_t r = renderedNs.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((s1 & 1) == 0 && s1 == seq.load(std::memory_order_relaxed))
                return static_cast<double>(b) + static_cast<double>(ns - r) * kRate / 1e9;
        }
    }
    void watch() {
        loudFrame.store(-1);
        watching.store(true);
    }
};

inline void tap(float* data, std::size_t frames, int channels, void* user) {
    auto* p = static_cast<Probe*>(user);
    const std::int64_t now = nowNs();
    // framesOut is advanced after the tap: it is this buffer's first frame.
    const auto first = static_cast<std::int64_t>(p->engine->framesOut(p->device));
    const std::uint64_t s = p->seq.load(std::memory_order_relaxed);
    p->seq.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    p->base.store(first, std::memory_order_relaxed);
    p->renderedNs.store(now, std::memory_order_relaxed);
    p->seq.store(s + 2, std::memory_order_release);
    p->period.store(static_cast<std::int64_t>(frames), std::memory_order_relaxed);

    const std::size_t n = frames * static_cast<std::size_t>(channels);
    std::size_t loud = n;
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(data[i]) > 1e-5f) {
            loud = i;
            break;
        }
    p->silent.store(loud == n, std::memory_order_relaxed);
    if (loud == n || !p->watching.load(std::memory_order_relaxed))
        return;
    const auto offset = static_cast<std::int64_t>(loud / static_cast<std::size_t>(channels));
    p->loudNs.store(now + offset * 1000000000 / kRate);
    p->loudFrame.store(first + offset);
    p->watching.store(false);
}

// ---- The real window -----------------------------------------------------------

struct Window {
    AppSettings settings;
    CommandLine cl;
    Probe probe; // outlives the window: its device calls it until stopped
    std::unique_ptr<MainWindow> w;
    int cues = 0;

    // The show `cue` of `cueCount` cues, remote commands on `oscPort`, the
    // "Logging" setting at `logging`.
    Window(const QTemporaryDir& dir, const QString& cue, quint16 oscPort, int cueCount,
           int logging = 0)
        : cues(cueCount) {
        settings.setMVol = false; // leave the machine's master volume alone
        settings.oscListen = oscPort;
        settings.logging = logging;
        cl.cueFile = cue;
        cl.audio = QStringLiteral("null");
        cl.batch = true;
        w = std::make_unique<MainWindow>(settings, cl, dir.filePath(QStringLiteral("b.ini")));
        bool activated = false;
        QObject::connect(w.get(), &MainWindow::firstActivationDone,
                         [&activated] { activated = true; });
        w->show();
        WaitUntil([&] { return activated; }, 10000);
        audio::Engine& e = w->services().audio->engine();
        probe.engine = &e;
        probe.device = std::max(1, e.currentDevice());
        e.setOutputTap(probe.device, &tap, &probe);
    }
    ~Window() {
        if (w) {
            w->services().audio->engine().setOutputTap(probe.device, nullptr, nullptr);
            w->close();
        }
    }
    playback::Player& player() { return *w->services().player; }
    const show::CueTable& table() { return w->currentShow().table(); }
    bool loaded() { return table().rowCount() == cues; }

    // Nothing sounds, nothing runs, and the selected cue is armed.
    bool quietAndArmed() {
        const int sel = w->selectedRow();
        return quiet() && table().isRow(sel) && table().runtime(sel).mixer != 0;
    }
    bool quiet() {
        if (!probe.silent.load())
            return false;
        for (int r = 0; r < table().rowCount(); ++r)
            if (table().runtime(r).active)
                return false;
        return player().state().cueReady && !player().state().stopping;
    }
    double periodMs() const { return static_cast<double>(probe.period.load()) * 1000.0 / kRate; }
};

inline quint16 freeUdpPort() {
    QUdpSocket s;
    s.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return s.localPort();
}

// The offscreen platform's notes about window hints are not the figures.
inline QtMessageHandler& previousQtMessages() {
    static QtMessageHandler handler = nullptr;
    return handler;
}
inline void quietQtMessages(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    if (QtMessageHandler h = previousQtMessages())
        h(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}
inline void installQuietQtMessages() {
    previousQtMessages() = qInstallMessageHandler(quietQtMessages);
}

} // namespace tessaly::bench
