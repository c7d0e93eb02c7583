// The soak: the real tessaly, on the WAV-capture device (clocked in real time
// like a sound card), plays a show of about 300 cues (WAV and MP3, fades,
// automatic fades, loops faded by control cues, cross-fades, auto-advance)
// for as long as asked. A remote controller sends GO ("play n") every few
// seconds and a status query ("ping") between them over UDP; a phone stays
// connected to the WebSocket server, pinging every 30 s as the page does.
//
// Every minute it prints what the program holds (resident memory, open
// files, threads) and the dropouts heard in the capture so far; at the end
// the slopes (after the first minute) and the totals, each with its target:
//   soak_dropouts: 0            soak_rss_slope: < 1 MB/h
//   soak_files_slope: flat (0)  soak_threads_slope: flat (0)
// A dropout is sound that stops dead: a frame above a small level followed by
// at least 32 frames of exact silence (the tones fade in and out themselves,
// and the engine ramps its starts and stops, so nothing in the show does that).
//
// Usage: bench_soak [--minutes N] [--go-seconds S] [--sample-seconds S] [--keep]
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <numbers>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTimer>
#include <QUdpSocket>
#include <QWebSocket>
#include <sys/prctl.h>
#include <tuple>
#include <vector>

#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "show/CueFile.h"
#include "show/CueRecord.h"

using namespace tessaly;
using show::Field;

namespace {

struct Options {
    double minutes = 60;
    int goMs = 4000;
    int sampleMs = 60000;
};

Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--minutes"))
            o.minutes = args[++i].toDouble();
        else if (args[i] == QLatin1String("--go-seconds"))
            o.goMs = static_cast<int>(args[++i].toDouble() * 1000);
        else if (args[i] == QLatin1String("--sample-seconds"))
            o.sampleMs = static_cast<int>(args[++i].toDouble() * 1000);
    }
    o.goMs = std::max(o.goMs, 500);
    o.sampleMs = std::max(o.sampleMs, 1000);
    return o;
}

// A sine tone that fades in and out over 10 ms.
bool writeTone(const QString& path, double seconds, double hz) {
    audio::WavData d;
    d.channels = 2;
    d.sampleRate = 44100;
    const auto frames = static_cast<std::size_t>(seconds * d.sampleRate);
    d.samples.resize(frames * 2);
    const double edge = 0.01 * d.sampleRate;
    for (std::size_t i = 0; i < frames; ++i) {
        const double ramp = std::min({1.0, i / edge, (frames - 1 - i) / edge});
        const auto v = static_cast<float>(
            0.3 * ramp * std::sin(2 * std::numbers::pi * hz * double(i) / d.sampleRate));
        d.samples[2 * i] = d.samples[2 * i + 1] = v;
    }
    return audio::writeWav(path.toStdString(), d);
}

bool encodeMp3(const QString& wav, const QString& mp3) {
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {"-loglevel", "error", "-y", "-i", wav, "-c:a", "libmp3lame", "-b:a",
                              "192k", mp3}) == 0;
}

show::CueRecord soundCue(const QString& description, const QString& file) {
    show::CueRecord r;
    r.setText(Field::Description, description);
    r.setText(Field::FileName, file);
    for (Field f : {Field::LeftLevel, Field::RightLevel, Field::EndLeftLevel, Field::EndRightLevel})
        r.setInteger(f, 80);
    r.setText(Field::LoopMode, "0");
    r.setText(Field::CueType, "2");
    r.setText(Field::Advance, "0");
    r.setText(Field::AutoPlay, "0");
    r.setInteger(Field::BgndColor, -16777201);
    r.setText(Field::Device, "1");
    r.setText(Field::CueAction, "0");
    r.setText(Field::Stereo, "1");
    r.setText(Field::XFade, "0");
    r.setInteger(Field::TriggerCue, -1);
    return r;
}

// About 300 cues in blocks of ten, each block an evening's mix.
std::vector<show::CueRecord> buildShow(int cues, bool mp3) {
    const QString m = mp3 ? QStringLiteral(".mp3") : QStringLiteral(".wav");
    std::vector<show::CueRecord> show;
    for (int i = 0; show.size() < static_cast<std::size_t>(cues); ++i) {
        const int n = static_cast<int>(show.size());
        const QString q = QStringLiteral("Q%1-").arg(n + 1);
        switch (i % 10) {
        case 0:
            show.push_back(soundCue(q + "Plain", "six.wav"));
            break;
        case 1: { // automatic fade over its last 2 s
            auto r = soundCue(q + "Auto fade", "six" + m);
            r.setInteger(Field::FadeTime, -20);
            show.push_back(r);
            break;
        }
        case 2: { // cross-fades from the cue before
            auto r = soundCue(q + "Cross-fade", "eight.wav");
            r.setInteger(Field::MixTime, 20);
            r.setText(Field::XFade, "1");
            show.push_back(r);
            break;
        }
        case 3: { // advances at its end to the next, which plays by itself
            auto r = soundCue(q + "Advance", "three" + m);
            r.setText(Field::Advance, "1");
            show.push_back(r);
            auto next = soundCue(QStringLiteral("Q%1-Auto play").arg(n + 2), "three.wav");
            next.setText(Field::AutoPlay, "1");
            show.push_back(next);
            break;
        }
        case 4: { // a loop, faded out by the control cue after it
            show.push_back([&] {
                auto r = soundCue(q + "Loop", "three.wav");
                r.setText(Field::LoopMode, "1");
                return r;
            }());
            auto fade =
                soundCue(QStringLiteral("Q%1-Fade the loop").arg(n + 2), QString::number(n + 1));
            fade.setText(Field::CueAction, "3");
            fade.setInteger(Field::MixTime, 15);
            show.push_back(fade);
            break;
        }
        case 5: { // an operator's fade time, and an auto fade on MP3
            auto r = soundCue(q + "MP3 auto fade", "eight" + m);
            r.setInteger(Field::FadeTime, -30);
            show.push_back(r);
            break;
        }
        default:
            show.push_back(soundCue(q + "Short", i % 2 ? "three" + m : "three.wav"));
            break;
        }
    }
    show.resize(static_cast<std::size_t>(cues));
    return show;
}

quint16 freePort(bool udp) {
    if (udp) {
        QUdpSocket s;
        s.bind(QHostAddress::LocalHost, 0);
        return s.localPort();
    }
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

long statusField(qint64 pid, const char* name) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').first().toLong();
    return -1;
}

long openFiles(qint64 pid) {
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// The show's media files the program holds open, and how often each.
QString openMedia(qint64 pid, const QString& folder) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    QMap<QString, int> count;
    for (const QString& fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        if (target.startsWith(folder) && (target.endsWith(".mp3") || target.endsWith("e.wav") ||
                                          target.endsWith("x.wav") || target.endsWith("t.wav")))
            ++count[QFileInfo(target).fileName()];
    }
    QStringList parts;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        parts << it.key() + QLatin1Char('x') + QString::number(it.value());
    return parts.join(QLatin1Char(' '));
}

// Reads the growing capture and counts the places where sound stops dead.
class DropoutCounter {
public:
    explicit DropoutCounter(QString path) : path_(std::move(path)) {}
    int dropouts() const { return dropouts_; }
    double seconds() const { return frames_ / 44100.0; }
    void update() {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return;
        if (dataAt_ == 0 && !findData(f))
            return;
        const qint64 frameBytes = 4 * channels_;
        f.seek(dataAt_ + consumed_);
        const QByteArray bytes = f.read((f.size() - dataAt_ - consumed_) / frameBytes * frameBytes);
        consumed_ += bytes.size();
        const auto* s = reinterpret_cast<const float*>(bytes.constData());
        const qint64 n = bytes.size() / frameBytes;
        for (qint64 i = 0; i < n; ++i) {
            float peak = 0;
            for (int c = 0; c < channels_; ++c)
                peak = std::max(peak, std::abs(s[i * channels_ + c]));
            ++frames_;
            if (peak == 0.0f) {
                if (++silent_ == kDeadFrames && lastPeak_ > kLoud)
                    ++dropouts_;
                continue;
            }
            silent_ = 0;
            lastPeak_ = peak;
        }
    }

private:
    static constexpr int kDeadFrames = 32;
    static constexpr float kLoud = 0.02f;
    bool findData(QFile& f) {
        const QByteArray head = f.read(4096);
        if (head.size() < 44 || !head.startsWith("RIFF"))
            return false;
        for (qsizetype at = 12; at + 8 <= head.size();) {
            const QByteArray id = head.mid(at, 4);
            const quint32 size = qFromLittleEndian<quint32>(head.constData() + at + 4);
            if (id == "fmt ")
                channels_ = qFromLittleEndian<quint16>(head.constData() + at + 10);
            if (id == "data") {
                dataAt_ = at + 8;
                return channels_ > 0;
            }
            at += 8 + size + (size & 1);
        }
        return false;
    }
    QString path_;
    qint64 dataAt_ = 0;
    qint64 consumed_ = 0;
    int channels_ = 0;
    qint64 frames_ = 0;
    int silent_ = 0;
    float lastPeak_ = 0;
    int dropouts_ = 0;
};

struct Sample {
    double hours;
    double rssMb;
    double files;
    double threads;
};

// Least-squares slope of y over hours, after the first minute (the program
// warms up: buffers, caches, the first of each file).
double slope(const std::vector<Sample>& all, double Sample::*y) {
    std::vector<Sample> s;
    for (const Sample& p : all)
        if (p.hours >= 1.0 / 60)
            s.push_back(p);
    if (s.size() < 2)
        return 0;
    double mx = 0, my = 0;
    for (const Sample& p : s) {
        mx += p.hours;
        my += p.*y;
    }
    mx /= double(s.size());
    my /= double(s.size());
    double num = 0, den = 0;
    for (const Sample& p : s) {
        num += (p.hours - mx) * (p.*y - my);
        den += (p.hours - mx) * (p.hours - mx);
    }
    return den > 0 ? num / den : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    if (app.arguments().contains(QStringLiteral("--keep"))) {
        dir.setAutoRemove(false);
        std::printf("soak: show, log and capture kept in %s\n", qPrintable(dir.path()));
    }
    for (auto [name, seconds, hz] : {std::tuple{"six", 6.0, 440.0}, std::tuple{"eight", 8.0, 330.0},
                                     std::tuple{"three", 3.0, 550.0}})
        if (!writeTone(dir.filePath(QString::fromLatin1(name) + ".wav"), seconds, hz))
            return 1;
    bool mp3 = true;
    for (const char* name : {"six", "eight", "three"})
        mp3 = mp3 && encodeMp3(dir.filePath(QString::fromLatin1(name) + ".wav"),
                               dir.filePath(QString::fromLatin1(name) + ".mp3"));
    if (!mp3)
        std::printf("soak: ffmpeg could not encode MP3; the show plays WAV only\n");
    const std::vector<show::CueRecord> cues = buildShow(300, mp3);
    const QString cueFile = dir.filePath(QStringLiteral("soak.cue"));
    if (!show::writeAllRecords(cueFile, cues))
        return 1;

    const quint16 udpPort = freePort(true);
    const quint16 webPort = freePort(false);
    const QString ini = dir.filePath(QStringLiteral("tessaly.ini"));
    {
        IniFile s(ini);
        const QString S = QStringLiteral("Settings");
        s.writeInteger(S, "OSCListen", udpPort);
        s.writeInteger(S, "X32Port", freePort(true));
        s.writeInteger(S, "NetPort", 0);
        s.writeInteger(S, "NetVideo", 0);
        s.writeInteger(S, "WebSocketPort", webPort);
        s.writeBool(S, "WebRemoteServerAtStart", true);
        s.writeInteger(S, "Logging", 1);
        if (!s.save())
            return 1;
    }
    const QString capture = dir.filePath(QStringLiteral("capture.wav"));
    QProcess tessaly;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tessaly.setProcessEnvironment(env);
    tessaly.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program ends with the benchmark, however that is stopped.
    tessaly.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    tessaly.start(QStringLiteral(TESSALY_BINARY),
                  {"--batch", "--audio", "wav:" + capture, "--settings", ini, cueFile});
    if (!tessaly.waitForStarted(10000))
        return 1;
    const qint64 pid = tessaly.processId();

    // The controller: GO every goMs, a status query between, back to the
    // first cue after the last.
    QUdpSocket controller;
    controller.bind(QHostAddress::LocalHost, 0);
    int gos = 0;
    int pongs = 0;
    auto send = [&](const QByteArray& text) {
        QByteArray d = "/vxsound";
        d += QByteArray(4 - d.size() % 4, '\0');
        d += ",s";
        d += QByteArray(4 - 2 % 4, '\0');
        d += text;
        d += QByteArray(4 - text.size() % 4, '\0');
        controller.writeDatagram(d, QHostAddress::LocalHost, udpPort);
    };
    QObject::connect(&controller, &QUdpSocket::readyRead, [&] {
        while (controller.hasPendingDatagrams())
            pongs += controller.receiveDatagram().data().contains("pong") ? 1 : 0;
    });
    QTimer go;
    QObject::connect(&go, &QTimer::timeout, [&] {
        ++gos;
        // Cue after cue, and from the last back to the first, as a show run
        // again (auto-advancing cues are played by the GO too).
        send("play " + QByteArray::number(1 + (gos - 1) % static_cast<int>(cues.size())));
        QTimer::singleShot(o.goMs / 2, &go, [&] { send("ping"); });
    });
    // The phone.
    QWebSocket phone;
    phone.setProxy(QNetworkProxy::NoProxy);
    int phoneMessages = 0;
    QObject::connect(&phone, &QWebSocket::textMessageReceived, [&] { ++phoneMessages; });
    QTimer phonePing;
    QObject::connect(&phonePing, &QTimer::timeout, [&] {
        if (phone.state() != QAbstractSocket::ConnectedState)
            phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(webPort)));
        else
            phone.sendTextMessage(QStringLiteral("ping"));
    });

    DropoutCounter dropouts(capture);
    std::vector<Sample> samples;
    QElapsedTimer clock;
    auto sample = [&] {
        dropouts.update();
        const Sample s{clock.elapsed() / 3600000.0, statusField(pid, "VmRSS:") / 1024.0,
                       double(openFiles(pid)), double(statusField(pid, "Threads:"))};
        samples.push_back(s);
        std::printf("minute %.1f: dropouts %d, rss %.1f MB, open files %.0f, threads %.0f, "
                    "gos %d, pongs %d, phone messages %d, captured %.0f s; media open: %s\n",
                    s.hours * 60, dropouts.dropouts(), s.rssMb, s.files, s.threads, gos, pongs,
                    phoneMessages, dropouts.seconds(), qPrintable(openMedia(pid, dir.path())));
        std::fflush(stdout);
    };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, sample);

    // Start once the show is open (the program logs the first cue's arming).
    QTimer waitOpen;
    QObject::connect(&waitOpen, &QTimer::timeout, [&] {
        QFile log(dir.filePath(QStringLiteral("LogFile.txt")));
        if (!log.open(QIODevice::ReadOnly) || !log.readAll().contains("Parsing Cue 1"))
            return;
        waitOpen.stop();
        clock.start();
        sample();
        go.start(o.goMs);
        phonePing.start(30000);
        phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(webPort)));
        sampler.start(o.sampleMs);
        QTimer::singleShot(static_cast<int>(o.minutes * 60000), &app, [&] { app.quit(); });
    });
    waitOpen.start(100);
    QObject::connect(&tessaly, &QProcess::finished, &app, [&] {
        std::printf("soak: tessaly ended early (exit %d)\n", tessaly.exitCode());
        app.exit(2);
    });
    int rc = app.exec();
    if (rc == 0) {
        sample();
        tessaly.disconnect();
        tessaly.terminate();
        tessaly.waitForFinished(20000);
        std::printf("soak_minutes: %.1f\n", samples.back().hours * 60);
        std::printf("soak_dropouts: %d (target 0)\n", dropouts.dropouts());
        std::printf("soak_rss_slope: %.2f MB/h (target < 1)\n", slope(samples, &Sample::rssMb));
        std::printf("soak_files_slope: %.2f files/h (target 0)\n", slope(samples, &Sample::files));
        std::printf("soak_threads_slope: %.2f threads/h (target 0)\n",
                    slope(samples, &Sample::threads));
        std::printf("soak_gos: %d, soak_pongs: %d\n", gos, pongs);
    }
    return rc;
}
