// GO as the operator and a remote controller get it: the real main window on
// the null device (clocked in real time like a sound card), five-minute WAV
// and MP3 cues made in a temporary folder.
//  - keyboard GO: a Play key press delivered to the window, to the first
//    non-silent frame the device renders, on an armed cue;
//  - remote GO: "play qN" as an OSC datagram on 127.0.0.1, from sending it
//    (loopback delivers at once; the window's event loop is idle) to the
//    first non-silent frame, arming of the cue included;
//  - arming: selecting a cue in the list, which arms it, until it is ready.
// Latencies are read on the device's frame clock (the frame the device stood
// at when the request came, to the first frame that carries sound) and in
// wall time (from the request to the moment that frame is due). Prints
// "name: value unit" lines, each with its target.
//
// Usage: bench_go [--quick] [--gos N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/PlayRequests.h"
#include "audio/io/WavFile.h"
#include "core/RuntimeDir.h"
#include "core/Wait.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "remote/osc/OscPacket.h"
#include "show/CueFile.h"
#include "show/CueRecord.h"
#include "show/CueTypes.h"

using namespace tessaly;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 300;
constexpr int kCues = 130;
// Each cue stops itself here, so that the next GO starts from silence.
constexpr double kStopPoint = 0.2;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// ---- Media ----------------------------------------------------------------------

// A 16-bit stereo tone that is loud from its first frame (a cosine), so that
// the first frame of the cue is the first non-silent frame heard.
bool writeTone(const std::string& path) {
    audio::WavWriter w;
    if (!w.open(path, 2, kRate, audio::WavSampleFormat::Pcm16))
        return false;
    std::vector<float> block(2 * static_cast<std::size_t>(kRate));
    std::size_t frame = 0;
    for (int s = 0; s < kSeconds; ++s) {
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

bool encodeMp3(const QString& wav, const QString& mp3) {
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" +
                            wav.toStdString() + "' -c:a libmp3lame -b:a 192k '" +
                            mp3.toStdString() + "'";
    return std::system(cmd.c_str()) == 0;
}

// A show of Sound cues "Q1-..", "Q2-.." on one file, as the edit dialog saves
// them; `advance` is the Advance column ("0" none, "2" at start).
bool writeShow(const QString& path, const QString& media, const QString& advance) {
    using show::Field;
    std::vector<show::CueRecord> records(kCues);
    for (int i = 0; i < kCues; ++i) {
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
        r.setReal(Field::StopTime, kStopPoint);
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

void tap(float* data, std::size_t frames, int channels, void* user) {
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

    Window(const QTemporaryDir& dir, const QString& cue, quint16 oscPort) {
        settings.setMVol = false; // leave the machine's master volume alone
        settings.oscListen = oscPort;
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
    bool loaded() { return table().rowCount() == kCues; }

    // Nothing sounds, nothing runs, and the selected cue is armed.
    bool quietAndArmed() {
        const playback::EngineState& st = player().state();
        if (!st.cueReady || st.stopping || !probe.silent.load())
            return false;
        for (int r = 0; r < table().rowCount(); ++r)
            if (table().runtime(r).active)
                return false;
        const int sel = w->selectedRow();
        return table().isRow(sel) && table().runtime(sel).mixer != 0;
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

struct Latencies {
    std::vector<double> clockMs; // on the device's frame clock
    std::vector<double> wallMs;  // request to the first sounding frame being due
    // The key's handler until it returned: the GO and what follows it in the
    // same handler (with "Adv at Start", arming the next cue).
    std::vector<double> handlerMs;
    int missed = 0;
};

// Waits for the first non-silent frame after a request made at t0 (the
// device then stood at frame0).
bool collect(Window& win, std::int64_t t0, double frame0, Latencies& out) {
    if (!WaitUntil([&] { return win.probe.loudFrame.load() >= 0; }, 3000)) {
        win.probe.watching.store(false);
        ++out.missed;
        return false;
    }
    const double frames = static_cast<double>(win.probe.loudFrame.load()) - frame0;
    out.clockMs.push_back(frames * 1000.0 / kRate);
    out.wallMs.push_back(static_cast<double>(win.probe.loudNs.load() - t0) / 1e6);
    return true;
}

// A random wait of a few milliseconds, so that requests fall anywhere in the
// device's period.
void randomPhase(std::mt19937& rng) {
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 6000));
}

// p95Target may be null: no target.
void report(const char* name, const Latencies& l, double periodMs, const char* medianTarget,
            const char* p95Target) {
    const double clockMedian = percentile(l.clockMs, 0.5);
    const double clockP95 = percentile(l.clockMs, 0.95);
    const std::string p95 = p95Target ? std::string("; target ") + p95Target : std::string();
    std::printf("%s_clock_median: %.2f ms (%.0f frames; target %s)\n", name, clockMedian,
                clockMedian * kRate / 1000.0, medianTarget);
    std::printf("%s_clock_p95: %.2f ms (%.0f frames%s)\n", name, clockP95,
                clockP95 * kRate / 1000.0, p95.c_str());
    std::printf("%s_clock_max: %.2f ms\n", name,
                l.clockMs.empty() ? NAN : *std::max_element(l.clockMs.begin(), l.clockMs.end()));
    std::printf("%s_wall_median: %.2f ms (target %s)\n", name, percentile(l.wallMs, 0.5),
                medianTarget);
    std::printf("%s_wall_p95: %.2f ms%s%s%s\n", name, percentile(l.wallMs, 0.95),
                p95Target ? " (target " : "", p95Target ? p95Target : "", p95Target ? ")" : "");
    if (!l.handlerMs.empty())
        std::printf("%s_key_handler_returns_median: %.2f ms (GO and the next cue's arming)\n", name,
                    percentile(l.handlerMs, 0.5));
    std::printf("%s_gos: %zu (period %.2f ms; %d not measured)\n", name, l.clockMs.size(), periodMs,
                l.missed);
}

// The Play key on the list, as the keyboard delivers it; each GO plays the
// armed cue and, with "Adv at Start", arms the next one.
Latencies keyboardGos(Window& win, int gos) {
    Latencies l;
    std::mt19937 rng(7);
    QWidget* target = win.w->cueList();
    for (int i = 0; i < gos && win.w->selectedRow() < kCues - 1; ++i) {
        if (!WaitUntil([&] { return win.quietAndArmed(); }, 5000)) {
            ++l.missed;
            continue;
        }
        Wait(120); // the next cue's arming settles, as between an operator's GOs
        randomPhase(rng);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        win.probe.watch();
        const std::int64_t t0 = nowNs();
        const double frame0 = win.probe.frameAt(t0);
        QApplication::sendEvent(target, &press);
        l.handlerMs.push_back(static_cast<double>(nowNs() - t0) / 1e6);
        QApplication::sendEvent(target, &release);
        collect(win, t0, frame0, l);
    }
    return l;
}

// "play qN" over OSC to a cue that is not armed: the interpreter selects it,
// arms it and plays it.
Latencies remoteGos(Window& win, quint16 port, int gos) {
    Latencies l;
    std::mt19937 rng(11);
    QUdpSocket client;
    client.bind(QHostAddress::LocalHost, 0);
    for (int i = 0; i < gos; ++i) {
        const int row = 1 + i % (kCues - 1);
        if (!WaitUntil([&] { return win.quiet() && win.w->selectedRow() != row; }, 5000)) {
            ++l.missed;
            continue;
        }
        Wait(120);
        randomPhase(rng);
        remote::TOSCMessage m(QStringLiteral("/vxsound"));
        m.AddString(QStringLiteral("play q%1").arg(row + 1));
        const QByteArray datagram = m.ToOSCBytes();
        win.probe.watch();
        const std::int64_t t0 = nowNs();
        const double frame0 = win.probe.frameAt(t0);
        client.writeDatagram(datagram, QHostAddress::LocalHost, port);
        collect(win, t0, frame0, l);
    }
    return l;
}

// Selecting a cue in the list arms it (its file loaded into a cue mixer).
std::vector<double> armings(Window& win, int count) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const int row = kCues - 1 - i % (kCues / 2);
        WaitUntil([&] { return win.quiet(); }, 5000);
        Wait(100); // the previous cue's ring is filled
        const std::int64_t t0 = nowNs();
        win.w->selectRow(row);
        const double took = static_cast<double>(nowNs() - t0) / 1e6;
        if (win.player().state().cueReady && win.table().runtime(row).mixer != 0)
            ms.push_back(took);
    }
    return ms;
}

quint16 freeUdpPort() {
    QUdpSocket s;
    s.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return s.localPort();
}

// The offscreen platform's notes about window hints are not the figures.
QtMessageHandler g_qtMessages = nullptr;
void quietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    if (g_qtMessages)
        g_qtMessages(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int main(int argc, char** argv) {
    int gos = 110;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick")
            gos = 20;
        else if (a == "--gos" && i + 1 < argc)
            gos = std::max(1, std::atoi(argv[++i]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeDir();
    g_qtMessages = qInstallMessageHandler(quietQtMessages);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("five-minutes.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("five-minutes.mp3"));
    if (!writeTone(wav.toStdString())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(wav));
        return 1;
    }
    const bool haveMp3 = encodeMp3(wav, mp3);
    if (!haveMp3)
        std::printf("go_mp3: unavailable (ffmpeg could not encode MP3)\n");

    int status = 0;
    for (const auto& [format, media] : {std::pair{"wav", wav}, std::pair{"mp3", mp3}}) {
        if (media == mp3 && !haveMp3)
            continue;
        const QString fmt = QString::fromLatin1(format);
        const QString keyboardShow = dir.filePath(QStringLiteral("keyboard-") + fmt + ".cue");
        const QString remoteShow = dir.filePath(QStringLiteral("remote-") + fmt + ".cue");
        if (!writeShow(keyboardShow, media, QStringLiteral("2")) ||
            !writeShow(remoteShow, media, QStringLiteral("0"))) {
            std::fprintf(stderr, "cannot write the shows\n");
            return 1;
        }

        {
            Window win(dir, keyboardShow, freeUdpPort());
            if (!win.loaded()) {
                std::fprintf(stderr, "the %s show did not open\n", format);
                return 1;
            }
            const Latencies l = keyboardGos(win, gos);
            const double p = win.periodMs();
            const std::string median =
                "<= " + QString::number(p + 1, 'f', 2).toStdString() + " ms, 1 period + 1 ms";
            const std::string p95 =
                "<= " + QString::number(2 * p, 'f', 2).toStdString() + " ms, 2 periods";
            report((std::string("go_keyboard_") + format).c_str(), l, p, median.c_str(),
                   p95.c_str());
            status |= l.clockMs.empty() ? 1 : 0;
        }
        {
            const quint16 port = freeUdpPort();
            Window win(dir, remoteShow, port);
            if (!win.loaded()) {
                std::fprintf(stderr, "the %s show did not open\n", format);
                return 1;
            }
            const std::vector<double> arm = armings(win, 40);
            const char* armTarget = media == wav ? "<= 3 ms" : "<= 10 ms";
            std::printf("arming_cue_%s_5min_median: %.2f ms (target %s)\n", format,
                        percentile(arm, 0.5), armTarget);
            std::printf("arming_cue_%s_5min_p95: %.2f ms\n", format, percentile(arm, 0.95));
            std::printf("arming_cue_%s_5min_armings: %zu\n", format, arm.size());

            const Latencies l = remoteGos(win, port, gos);
            report((std::string("go_remote_osc_") + format).c_str(), l, win.periodMs(),
                   "<= 10 ms, arming a 5-minute file included", nullptr);
            status |= l.clockMs.empty() ? 1 : 0;
        }
    }
    return status;
}
