// What the log costs a running show, in a show folder as large as a real
// one (3,000 sound and video files beside the cue file):
//  - one log line, on its own;
//  - a remote "play N" followed by "ping" in one OSC message, from sending it to
//    the "pong" coming back (the GO, its arming and its log lines included);
//  - the Play key on an armed cue, from the key press to its handler's return
//    (the GO and the next cue's arming, with their log lines);
// each with "Logging" at 0, 1 and 2, on the real main window and the null
// device. Prints "name: value unit" lines, each beside its target.
//
// Usage: bench_log [--quick] [--files N]
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <string>
#include <vector>

#include "bench/app/BenchRig.h"
#include "core/Log.h"
#include "core/RuntimeDir.h"
#include "core/Wait.h"
#include "remote/osc/OscPacket.h"

using namespace tessaly;
using namespace tessaly::bench;

namespace {

constexpr int kCues = 12;
constexpr double kStopPoint = 0.2;

// The show folder: the cue file, its tone, and `files` other media files.
bool fillFolder(const QTemporaryDir& dir, int files) {
    for (int i = 0; i < files; ++i) {
        const char* ext = i % 3 == 0 ? "mp4" : (i % 3 == 1 ? "wav" : "mp3");
        QFile f(dir.filePath(QStringLiteral("media-%1.%2").arg(i, 4, 10, QChar('0')).arg(ext)));
        if (!f.open(QIODevice::WriteOnly) || f.write("x", 1) != 1)
            return false;
    }
    return true;
}

// One log line's cost, in microseconds, over `lines` lines in batches.
std::vector<double> lineCosts(int lines) {
    std::vector<double> us;
    constexpr int kBatch = 100;
    for (int done = 0; done < lines; done += kBatch) {
        const std::int64_t t0 = nowNs();
        for (int i = 0; i < kBatch; ++i)
            Log(QStringLiteral("Playing %1 Action 0 Adv 0 Trigger button").arg(done + i));
        us.push_back(static_cast<double>(nowNs() - t0) / 1e3 / kBatch);
    }
    return us;
}

struct Figures {
    std::vector<double> remoteMs; // "play N" + "ping" to "pong"
    std::vector<double> keyMs;    // Play key to its handler's return
};

Figures measure(Window& win, quint16 port, int gos) {
    Figures f;
    QUdpSocket client;
    client.bind(QHostAddress::LocalHost, 0);
    for (int i = 0; i < gos; ++i) {
        // A cue away from the selection (each GO advances it), so that the
        // command selects and arms it first, as a remote GO on a cue does.
        const int row = (win.w->selectedRow() + 3) % kCues;
        if (!WaitUntil([&] { return win.quiet(); }, 5000))
            continue;
        Wait(50);
        remote::TOSCMessage m(QStringLiteral("/vxsound"));
        m.AddString(QStringLiteral("play %1\036ping").arg(row + 1));
        const QByteArray datagram = m.ToOSCBytes();
        const std::int64_t t0 = nowNs();
        client.writeDatagram(datagram, QHostAddress::LocalHost, port);
        bool pong = false;
        WaitUntil(
            [&] {
                while (client.hasPendingDatagrams())
                    pong |= client.receiveDatagram().data().contains("pong");
                return pong;
            },
            5000);
        if (pong)
            f.remoteMs.push_back(static_cast<double>(nowNs() - t0) / 1e6);
    }
    QWidget* target = win.w->cueList();
    win.w->selectRow(0);
    for (int i = 0; i < gos && win.w->selectedRow() < kCues - 1; ++i) {
        if (!WaitUntil([&] { return win.quietAndArmed(); }, 5000))
            continue;
        Wait(50);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        const std::int64_t t0 = nowNs();
        QApplication::sendEvent(target, &press);
        f.keyMs.push_back(static_cast<double>(nowNs() - t0) / 1e6);
        QApplication::sendEvent(target, &release);
        if (win.w->selectedRow() >= kCues - 1)
            win.w->selectRow(0);
    }
    return f;
}

} // namespace

int main(int argc, char** argv) {
    int gos = 40;
    int files = 3000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick")
            gos = 10;
        else if (a == "--files" && i + 1 < argc)
            files = std::max(0, std::atoi(argv[++i]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeDir();
    installQuietQtMessages();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    const QString cue = dir.filePath(QStringLiteral("show.cue"));
    if (!writeTone(wav.toStdString(), 2) ||
        !writeShow(cue, wav, QStringLiteral("2"), kCues, kStopPoint) || !fillFolder(dir, files)) {
        std::fprintf(stderr, "cannot make the show folder in %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("log_show_folder_files: %d\n", files + 2);

    {
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const std::vector<double> us = lineCosts(gos * 500);
        QDir::setCurrent(old);
        closeLog();
        QFile::remove(dir.filePath(QStringLiteral("LogFile.txt")));
        std::printf("log_line_median: %.2f us (target <= 20 us)\n", percentile(us, 0.5));
        std::printf("log_line_p95: %.2f us\n", percentile(us, 0.95));
    }

    double remoteBase = NAN;
    double keyBase = NAN;
    int status = 0;
    for (int level : {0, 1, 2}) {
        const quint16 port = freeUdpPort();
        Window win(dir, cue, port, kCues, level);
        if (!win.loaded()) {
            std::fprintf(stderr, "the show did not open\n");
            return 1;
        }
        const Figures f = measure(win, port, gos);
        const double remote = percentile(f.remoteMs, 0.5);
        const double key = percentile(f.keyMs, 0.5);
        std::printf("log%d_remote_play_ping_median: %.2f ms (%zu of %d)\n", level, remote,
                    f.remoteMs.size(), gos);
        std::printf("log%d_play_key_handler_median: %.2f ms (%zu)\n", level, key, f.keyMs.size());
        if (level == 0) {
            remoteBase = remote;
            keyBase = key;
        } else {
            std::printf("log%d_remote_added: %.2f ms (target <= 0.5 ms)\n", level,
                        remote - remoteBase);
            std::printf("log%d_play_key_added: %.2f ms (target <= 0.5 ms)\n", level, key - keyBase);
        }
        status |= f.remoteMs.empty() || f.keyMs.empty() ? 1 : 0;
    }
    const QFileInfo log(dir.filePath(QStringLiteral("LogFile.txt")));
    std::printf("log_file_bytes: %lld\n", static_cast<long long>(log.size()));
    return status;
}
