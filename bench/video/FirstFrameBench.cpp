// The picture of a video cue as the audience gets it: the real tessaly in its
// window on a virtual X display (Xvfb, software OpenGL) starts the real
// lumenview; the Play key goes through the X server and the screen is read
// back pixel by pixel; the movie's own sound goes through a JACK server with
// its dummy driver (clocked like a sound card) to a client of this program.
//  - first frame: the Play key (the moment tessaly took it, from its log) on
//    an armed cue, to the cue's first frame on the screen;
//  - first sound: the same key to the movie's first sound, and the frame
//    minus the sound;
//  - remote: an OSC "play 1" sent to the first frame (arming included);
//  - 720p at 25 frames a second: the frames lumenview showed a second and
//    those libmpv dropped to keep time, from its own report at the end.
// Each GO starts from black and silence (Stop All before it). Prints
// "name: value unit" lines with the targets beside them.
//
// Usage: bench_first_frame [--gos N] [--quick]
// Each GO's figures go to standard error as it runs; TESSALY_KEEP_TEST_DIR=1
// keeps the show, its log and the screen of a GO that showed nothing, and
// BENCH_PLAYER_STDERR=1 prints what tessaly and the player wrote.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <jack/jack.h>
#include <memory>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <QUdpSocket>
#include <vector>
#include <xcb/xcb.h>

#include "core/IniFile.h"
#include "e2e/RealWindow.h"
#include "e2e/TessalyProcess.h"
#include "remote/osc/OscPacket.h"
#include "support/CueFixtures.h"
#include "support/VideoCueRecord.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

int nowMs() {
    return QTime::currentTime().msecsSinceStartOfDay();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

bool ffmpeg(const QStringList& args) {
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), QStringList{"-loglevel", "error", "-y"} + args);
    return ff.waitForFinished(300000) && ff.exitCode() == 0;
}

// One pixel of the screen, read over a connection kept open (a whole-screen
// grab takes longer than a frame).
class PixelReader {
public:
    explicit PixelReader(const QString& display) {
        c_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (c_ && !xcb_connection_has_error(c_))
            root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~PixelReader() {
        if (c_)
            xcb_disconnect(c_);
    }
    bool ok() const { return root_ != nullptr; }
    QRgb at(double xPercent, double yPercent) const {
        const auto x = static_cast<int16_t>(root_->width_in_pixels * xPercent / 100);
        const auto y = static_cast<int16_t>(root_->height_in_pixels * yPercent / 100);
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_->root, x, y, 1, 1, ~0u),
            nullptr);
        QRgb c = 0;
        if (r && xcb_get_image_data_length(r) >= 4) {
            const uint8_t* d = xcb_get_image_data(r); // blue, green, red
            c = qRgb(d[2], d[1], d[0]);
        }
        free(r);
        return c;
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* root_ = nullptr;
};

bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool isBlack(QRgb c) {
    return qRed(c) < 30 && qGreen(c) < 30 && qBlue(c) < 30;
}

// A JACK server with the dummy driver, and a client that notes when sound
// first comes after it is told to listen.
class SoundWatch {
public:
    explicit SoundWatch(const QString& name) : name_(name) {
        server_.setProgram(QStringLiteral("jackd"));
        // No playback ports of its own: this client's inputs, marked as the
        // sound card's, are the ones a player connects to by itself.
        server_.setArguments({"--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p",
                              "256", "-C", "0", "-P", "0"});
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start();
        if (!server_.waitForStarted(5000))
            return;
        for (int i = 0; i < 50 && !client_; ++i) {
            QThread::msleep(100);
            jack_status_t status;
            client_ = jack_client_open(
                "bench", static_cast<jack_options_t>(JackServerName | JackNoStartServer), &status,
                name.toLocal8Bit().constData());
        }
        if (!client_)
            return;
        const unsigned long flags = JackPortIsInput | JackPortIsPhysical | JackPortIsTerminal;
        in_[0] = jack_port_register(client_, "in_l", JACK_DEFAULT_AUDIO_TYPE, flags, 0);
        in_[1] = jack_port_register(client_, "in_r", JACK_DEFAULT_AUDIO_TYPE, flags, 0);
        jack_set_process_callback(client_, &SoundWatch::process, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
            return;
        }
        // Both clocks at once: JACK counts microseconds of its own clock.
        jackRefUs_ = jack_get_time();
        todRefMs_ = nowMs();
    }
    ~SoundWatch() {
        if (client_)
            jack_client_close(client_);
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(3000);
        }
    }
    bool ok() const { return client_ != nullptr; }
    const QString& name() const { return name_; }

    // Connects every output of the players (libmpv's JACK clients) to this one.
    int connectPlayers() {
        if (!client_)
            return 0;
        int n = 0;
        const char** ports =
            jack_get_ports(client_, "mpv", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        for (int i = 0; ports && ports[i]; ++i) {
            const int r = jack_connect(client_, ports[i], jack_port_name(in_[i % 2]));
            if (r == 0 || r == EEXIST)
                ++n;
        }
        jack_free(ports);
        return n;
    }
    void listen() {
        heardUs_ = 0;
        listening_ = true;
    }
    // Time of day (ms) of the first sound since listen(), or -1.
    double heardAtMs() const {
        const jack_time_t us = heardUs_.load();
        if (us == 0)
            return -1;
        return todRefMs_ + (double(us) - double(jackRefUs_)) / 1000.0;
    }

private:
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<SoundWatch*>(arg);
        const auto* l = static_cast<const float*>(jack_port_get_buffer(self->in_[0], frames));
        const auto* r = static_cast<const float*>(jack_port_get_buffer(self->in_[1], frames));
        if (!self->listening_.load())
            return 0;
        for (jack_nframes_t i = 0; i < frames; ++i)
            if (std::fabs(l[i]) > 0.01f || std::fabs(r[i]) > 0.01f) {
                const jack_nframes_t at = jack_last_frame_time(self->client_) + i;
                self->heardUs_ = jack_frames_to_time(self->client_, at);
                self->listening_ = false;
                break;
            }
        return 0;
    }

    QString name_;
    QProcess server_;
    jack_client_t* client_ = nullptr;
    jack_port_t* in_[2] = {nullptr, nullptr};
    std::atomic<bool> listening_{false};
    std::atomic<jack_time_t> heardUs_{0};
    jack_time_t jackRefUs_ = 0;
    int todRefMs_ = 0;
};

struct Figures {
    std::vector<double> frameMs, soundMs, frameMinusSoundMs, oscFrameMs;
};

void printFigure(const char* name, const std::vector<double>& v, const char* target) {
    if (v.empty()) {
        std::printf("%s: n/a\n", name);
        return;
    }
    std::printf("%s_median: %.1f ms (%s)\n", name, percentile(v, 0.5), target);
    std::printf("%s_p90: %.1f ms\n", name, percentile(v, 0.9));
    std::printf("%s_max: %.1f ms (%zu GOs)\n", name, percentile(v, 1.0), v.size());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int gos = 15;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--quick")
            gos = 5;
        else if (a == "--gos" && i + 1 < argc)
            gos = std::max(1, QByteArray(argv[++i]).toInt());
    }
    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("TESSALY_KEEP_TEST_DIR")) {
        dir.setAutoRemove(false);
        std::fprintf(stderr, "bench folder: %s\n", qPrintable(dir.path()));
    }
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    // A red movie with a tone from its first frame; a 720p movie at 25
    // frames a second with moving colour bars and sound, as a show has them.
    if (!ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=1280x720:r=25:d=20", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=20:sample_rate=48000", "-c:v", "libx264", "-preset",
                 "fast", "-pix_fmt", "yuv420p", "-ac", "2", "-shortest", path("red.mp4")}) ||
        !ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=12", "-f", "lavfi",
                 "-i", "sine=frequency=330:duration=12:sample_rate=48000", "-c:v", "libx264",
                 "-preset", "fast", "-pix_fmt", "yuv420p", "-ac", "2", "-shortest",
                 path("bars.mp4")})) {
        std::printf("first_frame: unavailable (ffmpeg could not make the movies)\n");
        return 1;
    }
    VirtualDisplay x;
    QString error;
    if (!x.start(&error)) {
        // A computer without a virtual X server measures nothing here.
        std::printf("first_frame: unavailable (%s)\n", qPrintable(error));
        return 0;
    }
    SoundWatch sound(QStringLiteral("bench%1").arg(QCoreApplication::applicationPid()));

    const QString cue = path("show.cue");
    writeFile(
        cue,
        joinRecords({videoCueRecord("Q1-Red", "red.mp4;0,150", "4", {{show::Field::MixTime, "0"}}),
                     videoCueRecord("Q2-Bars", "bars.mp4;0", "4", {{show::Field::MixTime, "0"}})}));
    quint16 oscPort = 0;
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
        oscPort = probe.localPort();
    }
    const QString ini = path("tessaly.ini");
    {
        IniFile s(ini);
        const QString S = QStringLiteral("Settings");
        s.writeInteger(S, QStringLiteral("OSCListen"), oscPort);
        s.writeInteger(S, QStringLiteral("NetPort"), 0);
        s.writeInteger(S, QStringLiteral("NetVideo"), 0);
        s.writeInteger(S, QStringLiteral("Logging"), 2);
        s.writeInteger(S, QStringLiteral("Top"), 0);
        s.writeInteger(S, QStringLiteral("Left"), 0);
        s.writeInteger(S, QStringLiteral("Width"), 700);
        s.writeInteger(S, QStringLiteral("Height"), 500);
        s.save();
    }
    TessalyProcess tessaly({QStringLiteral("--batch"), QStringLiteral("--settings"), ini,
                            QStringLiteral("--audio"), QStringLiteral("null"), cue});
    tessaly.setDisplay(x.display());
    if (sound.ok()) {
        // The players tessaly starts find the JACK server by its name.
        QProcessEnvironment env = tessaly.process().processEnvironment();
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), sound.name());
        tessaly.process().setProcessEnvironment(env);
    }
    const auto log = [&] { return QString::fromUtf8(readFile(path("LogFile.txt"))); };
    const auto count = [&](const QString& text) { return int(log().count(text)); };
    if (!tessaly.start() ||
        !tessaly.waitFor([&] { return count(QStringLiteral("main video player connected")); },
                         30000)) {
        std::printf("first_frame: unavailable (tessaly or its player did not start)\n%s\n",
                    qPrintable(tessaly.stderrText()));
        return 1;
    }
    QString windows;
    x.xdotool({"search", "--sync", "--name", "Tessaly Premium Plus - using"}, &windows);
    const QString window = windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    const auto key = [&](const char* name) {
        x.xdotool({"windowfocus", "--sync", window});
        x.xdotool({"key", QString::fromLatin1(name)});
    };
    QUdpSocket remote;
    const auto osc = [&](const char* command) {
        remote::TOSCMessage m(QStringLiteral("/vxsound"));
        m.AddString(QString::fromLatin1(command));
        remote.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, oscPort);
    };
    PixelReader pixel(x.display());
    const auto waitPixel = [&](bool (*wanted)(QRgb), int timeoutMs) -> double {
        const int from = nowMs();
        while (nowMs() - from < timeoutMs) {
            if (wanted(pixel.at(85, 50)))
                return nowMs();
            QThread::usleep(500);
        }
        const QRgb c = pixel.at(85, 50);
        std::fprintf(stderr, "pixel stays rgb(%d,%d,%d)\n", qRed(c), qGreen(c), qBlue(c));
        x.grab().save(dir.filePath(QStringLiteral("screen.png")));
        return -1;
    };
    // Armed: the open acknowledged `acks` times, then a moment for the first
    // frame to be decoded and drawn out of sight.
    const auto armed = [&](int acks) {
        const bool ok = tessaly.waitFor(
            [&] { return count(QStringLiteral("MHandling: open")) >= acks; }, 15000);
        QThread::msleep(400);
        return ok;
    };
    const auto lastKeyMs = [&] {
        const std::vector<int> t = logTimes(
            log(), [](const QString& l) { return l.startsWith(QLatin1String("Key: 65293")); });
        return t.empty() ? -1.0 : double(t.back());
    };

    Figures f;
    int acks = 1;
    for (int i = 0; i < 2 * gos + 1; ++i) {
        const bool remoteGo = i > gos; // the first GO of each kind warms up
        if (!armed(acks))
            break;
        const int connected = sound.connectPlayers();
        if (i == 0)
            std::fprintf(stderr, "player sound ports connected: %d\n", connected);
        sound.listen();
        const int sent = nowMs();
        if (remoteGo)
            osc("play 1");
        else
            key("Return");
        const double frame = waitPixel(isRed, 10000);
        tessaly.waitFor([&] { return sound.heardAtMs() > 0; }, 2000);
        const double heard = sound.heardAtMs();
        const double pressed = remoteGo ? sent : lastKeyMs();
        std::fprintf(stderr, "%s GO %d: frame %.0f ms, sound %.0f ms\n",
                     remoteGo ? "remote" : "key", i, frame > 0 ? frame - pressed : -1.0,
                     heard > 0 ? heard - pressed : -1.0);
        if (i > 0 && i != gos + 1 && frame > 0 && pressed > 0) {
            (remoteGo ? f.oscFrameMs : f.frameMs).push_back(frame - pressed);
            if (!remoteGo && heard > 0) {
                f.soundMs.push_back(heard - pressed);
                f.frameMinusSoundMs.push_back(frame - heard);
            }
        }
        // Back to black and silence; Stop All arms the cue again. A remote
        // "play 1" arms it once more before it plays.
        QThread::msleep(300);
        const int opened = count(QStringLiteral("MHandling: open"));
        key("Escape");
        waitPixel(isBlack, 5000);
        acks = opened + 1;
    }

    // 720p at 25 frames a second, alone.
    osc("play 2");
    static const QRegularExpression played(
        QStringLiteral("played bars\\.mp4: (\\d+) frames in ([\\d.]+) s, ([\\d.]+) a second; "
                       "dropped (\\d+) at the output, (\\d+) in the decoder"));
    QRegularExpressionMatch m;
    tessaly.waitFor(
        [&] {
            m = played.match(log());
            return m.hasMatch();
        },
        40000);

    double load[3] = {0, 0, 0};
    if (FILE* l = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(l, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(l);
    }
    std::printf("machine_load: %.2f %.2f %.2f (1, 5, 15 min)\n", load[0], load[1], load[2]);
    printFigure("first_frame_play_key", f.frameMs,
                "target 2 display frames + 10 ms = 50 ms at 50 Hz");
    if (sound.ok()) {
        printFigure("first_sound_play_key", f.soundMs, "the movie's own sound, for comparison");
        printFigure("first_frame_after_sound", f.frameMinusSoundMs,
                    "target at most 1 display frame = 20 ms");
    } else {
        std::printf("first_sound_play_key: n/a (no JACK server: apt-get install jackd2)\n");
    }
    printFigure("first_frame_osc_play", f.oscFrameMs, "remote GO, arming included; no target");
    if (m.hasMatch()) {
        std::printf("video_720p25_frames_shown_per_second: %s (target at least 24; %s frames in "
                    "%s s)\n",
                    qPrintable(m.captured(3)), qPrintable(m.captured(1)),
                    qPrintable(m.captured(2)));
        std::printf("video_720p25_dropped: %s at the output, %s in the decoder\n",
                    qPrintable(m.captured(4)), qPrintable(m.captured(5)));
    } else {
        std::printf("video_720p25_frames_shown_per_second: n/a (no report from the player)\n");
    }
    tessaly.terminate(20000);
    if (qEnvironmentVariableIsSet("BENCH_PLAYER_STDERR"))
        std::fprintf(stderr, "%s\n", qPrintable(tessaly.stderrText()));
    return 0;
}
