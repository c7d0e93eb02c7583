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
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/BenchRig.h"
#include "core/RuntimeDir.h"
#include "core/Wait.h"
#include "remote/osc/OscPacket.h"

using namespace tessaly;
using namespace tessaly::bench;

namespace {

constexpr int kSeconds = 300;
constexpr int kCues = 130;
// Each cue stops itself here, so that the next GO starts from silence.
constexpr double kStopPoint = 0.2;

bool encodeMp3(const QString& wav, const QString& mp3) {
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" +
                            wav.toStdString() + "' -c:a libmp3lame -b:a 192k '" +
                            mp3.toStdString() + "'";
    return std::system(cmd.c_str()) == 0;
}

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
    installQuietQtMessages();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("five-minutes.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("five-minutes.mp3"));
    if (!writeTone(wav.toStdString(), kSeconds)) {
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
        if (!writeShow(keyboardShow, media, QStringLiteral("2"), kCues, kStopPoint) ||
            !writeShow(remoteShow, media, QStringLiteral("0"), kCues, kStopPoint)) {
            std::fprintf(stderr, "cannot write the shows\n");
            return 1;
        }

        {
            Window win(dir, keyboardShow, freeUdpPort(), kCues);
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
            Window win(dir, remoteShow, port, kCues);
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
