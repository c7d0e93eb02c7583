#pragma once
// The operator's real window: a virtual X server (Xvfb on a free display,
// the server's own key auto-repeat on), the real tessaly binary on it with a
// capture device, and the keyboard and mouse driven through the X server
// (xdotool), as an operator's hands would drive them. What was heard is read
// back from the capture file; what the program did is read from its log.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <vector>
#include <xcb/xcb.h>

#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "e2e/TessalyProcess.h"
#include "support/CueFixtures.h"

namespace tessaly::test {

// A virtual X server on a display of its own: `-displayfd` names the free
// display it took, so test runs side by side never meet.
class VirtualDisplay {
public:
    // `screen`: the screen's size and depth, as Xvfb takes it ("1366x768x24":
    // a common laptop).
    explicit VirtualDisplay(QString screen = QStringLiteral("1280x900x24"))
        : screen_(std::move(screen)) {}
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000)) {
                server_.kill();
                server_.waitForFinished(3000);
            }
        }
    }

    // Starts the server; false (with `error`) when it cannot run.
    bool start(QString* error) {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-screen"), QStringLiteral("0"), screen_,
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        server_.start();
        if (!server_.waitForStarted(5000)) {
            *error = QStringLiteral("Xvfb does not start (apt-get install xvfb)");
            return false;
        }
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (!out.contains('\n') && t.elapsed() < 15000 && server_.state() == QProcess::Running) {
            server_.waitForReadyRead(100);
            out += server_.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("Xvfb named no display: ") +
                     QString::fromUtf8(server_.readAllStandardError());
            return false;
        }
        display_ = QStringLiteral(":%1").arg(number);
        // The server's own key auto-repeat, as on an operator's keyboard.
        if (run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on")}) != 0) {
            *error = QStringLiteral("xset failed (apt-get install x11-xserver-utils)");
            return false;
        }
        return true;
    }

    const QString& display() const { return display_; }

    // Runs an X client on this display; returns its exit code (-1 when it
    // did not finish in time). `out` receives its standard output.
    int run(const QString& program, const QStringList& args, QString* out = nullptr,
            int timeoutMs = 20000) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForStarted(5000))
            return -1;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(2000);
            return -1;
        }
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    int xdotool(const QStringList& args, QString* out = nullptr) const {
        return run(QStringLiteral("xdotool"), args, out);
    }

    // Waits for a window whose name matches `pattern`; its ids go to `ids`.
    // (xdotool's own --sync search gives up with an X error when a window
    // it looks at goes away meanwhile, as a starting player's windows may:
    // the search is asked again until the deadline.)
    bool waitForWindow(const QString& pattern, QString* ids = nullptr, int ms = 20000) const {
        QElapsedTimer t;
        t.start();
        do {
            QString out;
            if (xdotool({QStringLiteral("search"), QStringLiteral("--name"), pattern}, &out) == 0 &&
                !out.trimmed().isEmpty()) {
                if (ids)
                    *ids = out;
                return true;
            }
            QThread::msleep(100);
        } while (t.elapsed() < ms);
        return false;
    }

    // The screen as the operator sees it; a null image when it cannot be read.
    QImage grab() const {
        xcb_connection_t* c = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
        QImage image;
        if (c && !xcb_connection_has_error(c)) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            xcb_get_image_reply_t* reply = xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                              screen->width_in_pixels, screen->height_in_pixels, ~0u),
                nullptr);
            // A 24-bit screen keeps a pixel in 32 bits, blue first.
            if (reply && reply->depth == 24 &&
                xcb_get_image_data_length(reply) ==
                    4 * screen->width_in_pixels * screen->height_in_pixels)
                image = QImage(xcb_get_image_data(reply), screen->width_in_pixels,
                               screen->height_in_pixels, QImage::Format_RGB32)
                            .copy();
            free(reply);
        }
        if (c)
            xcb_disconnect(c);
        return image;
    }

    // What a window manager sends when the operator clicks a window's close
    // box: WM_DELETE_WINDOW to the window `id` (decimal, as xdotool names it).
    bool askToClose(const QString& id) const {
        bool ok = false;
        const auto window = static_cast<xcb_window_t>(id.toULong(&ok));
        xcb_connection_t* c = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
        if (ok && c && !xcb_connection_has_error(c)) {
            const auto atom = [c](const char* name) {
                xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
                    c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                    nullptr);
                const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
                free(r);
                return a;
            };
            xcb_client_message_event_t e = {};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = window;
            e.type = atom("WM_PROTOCOLS");
            e.data.data32[0] = atom("WM_DELETE_WINDOW");
            e.data.data32[1] = XCB_CURRENT_TIME;
            ok = e.type != XCB_ATOM_NONE && e.data.data32[0] != XCB_ATOM_NONE;
            if (ok) {
                xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&e));
                // A round trip: the server has passed the message on before
                // this client goes (a hang-up can drop what it has not read).
                xcb_get_input_focus_reply_t* r =
                    xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
                ok = r != nullptr;
                free(r);
            }
        } else {
            ok = false;
        }
        if (c)
            xcb_disconnect(c);
        return ok;
    }

private:
    QString screen_;
    QProcess server_;
    QString display_;
};

// A tone: a sine of `hz` at `level`, `seconds` long, stereo, 44.1 kHz, with
// short ramps so that the file itself never clicks.
inline audio::WavData toneWav(double hz, double seconds, double level = 0.3) {
    audio::WavData w;
    w.channels = 2;
    w.sampleRate = 44100;
    const auto frames = static_cast<std::size_t>(seconds * 44100);
    w.samples.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100;
        const double edge = std::min({1.0, t / 0.005, (seconds - t) / 0.005});
        const auto s = static_cast<float>(std::sin(2 * M_PI * hz * t) * level * edge);
        w.samples[2 * i] = s;
        w.samples[2 * i + 1] = s;
    }
    return w;
}

// The level of one frequency in a block of a capture (Goertzel, first
// channel), 0..about the tone's amplitude.
inline double toneLevel(const audio::WavData& w, std::size_t firstFrame, std::size_t frames,
                        double hz) {
    const double k = 2 * std::cos(2 * M_PI * hz / w.sampleRate);
    double s1 = 0, s2 = 0;
    const std::size_t end = std::min(firstFrame + frames, w.frames());
    for (std::size_t i = firstFrame; i < end; ++i) {
        const double s0 = w.samples[i * w.channels] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return end > firstFrame ? 2 * std::sqrt(std::max(0.0, power)) / (end - firstFrame) : 0;
}

// Where a tone sounds in a capture: the start times (seconds) of each run of
// 20 ms blocks in which it is above `threshold`, and the total time heard.
struct ToneRuns {
    std::vector<double> starts;
    double seconds = 0;
};

inline ToneRuns toneRuns(const audio::WavData& w, double hz, double threshold = 0.05) {
    ToneRuns r;
    const std::size_t block = w.sampleRate / 50;
    bool on = false;
    for (std::size_t f = 0; f + block <= w.frames(); f += block) {
        const bool heard = toneLevel(w, f, block, hz) > threshold;
        if (heard && !on)
            r.starts.push_back(static_cast<double>(f) / w.sampleRate);
        if (heard)
            r.seconds += static_cast<double>(block) / w.sampleRate;
        on = heard;
    }
    return r;
}

// A show of Sound cues in a temporary folder, each with a tone of its own
// (`hz[i]` for cue i + 1), and the program's settings beside it.
class ToneShow {
public:
    struct Cue {
        QByteArray description;
        double hz = 440;
        double seconds = 3;
        std::function<void(RawRecord&)> edit; // changes to the plain Sound cue
        double level = 0.3;                   // of the tone
        QString file;                         // cues naming one file share its tone
    };

    explicit ToneShow(const std::vector<Cue>& cues) {
        // TESSALY_KEEP_TEST_DIR=1 keeps the show, its log and the capture for a look.
        if (qEnvironmentVariableIsSet("TESSALY_KEEP_TEST_DIR")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "test folder: %s\n", qPrintable(dir.path()));
        }
        std::vector<RawRecord> records;
        int i = 0;
        for (const Cue& c : cues) {
            const QString wav = c.file.isEmpty() ? QStringLiteral("tone%1.wav").arg(++i) : c.file;
            if (!QFileInfo::exists(dir.filePath(wav)))
                audio::writeWav(dir.filePath(wav).toStdString(), toneWav(c.hz, c.seconds, c.level));
            RawRecord r = RawRecord::sound(c.description, wav.toUtf8());
            if (c.edit)
                c.edit(r);
            records.push_back(r);
        }
        cueFile = dir.filePath(QStringLiteral("show.cue"));
        writeFile(cueFile, joinRecords(records));
        ini = dir.filePath(QStringLiteral("tessaly.ini"));
        capture = dir.filePath(QStringLiteral("capture.wav"));
        IniFile s(ini);
        s.writeInteger(QStringLiteral("Settings"), QStringLiteral("OSCListen"), 0);
        s.writeInteger(QStringLiteral("Settings"), QStringLiteral("NetPort"),
                       0); // video servers on free ports
        s.writeInteger(QStringLiteral("Settings"), QStringLiteral("NetVideo"), 0);
        s.writeInteger(QStringLiteral("Settings"), QStringLiteral("Logging"), 2);
        s.writeInteger(QStringLiteral("Settings"), QStringLiteral("Top"), 0);
        s.writeInteger(QStringLiteral("Settings"), QStringLiteral("Left"), 0);
        s.writeInteger(QStringLiteral("Settings"), QStringLiteral("Width"), 1100);
        s.writeInteger(QStringLiteral("Settings"), QStringLiteral("Height"), 760);
        s.save();
    }

    void setting(const QString& key, const QString& value) const {
        IniFile s(ini);
        s.writeString(QStringLiteral("Settings"), key, value);
        s.save();
    }

    QString log() const {
        QFile f(dir.filePath(QStringLiteral("LogFile.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // How many log lines contain `text`.
    int logCount(const QString& text) const { return static_cast<int>(log().count(text)); }

    QTemporaryDir dir;
    QString cueFile, ini, capture;
};

// A window's place on the screen (null when it cannot be read); `id` as
// xdotool names it.
inline QRect windowGeometry(const VirtualDisplay& x, const QString& id) {
    QString out;
    if (x.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &out) != 0)
        return {};
    const auto value = [&](const char* key) {
        const QRegularExpression re(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                    QRegularExpression::MultilineOption);
        return re.match(out).captured(1).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

// A row of `count` buttons side by side, read from the screen: the lowest
// pixel row inside the window crossed by exactly `count` runs of one
// colour, each at least `minWidth` wide and apart by a narrow gap (the
// buttons' faces below their captions). The buttons on the screen, one
// rectangle each (one cut off by the screen's bottom edge reaches past
// it); empty when there is no such row.
inline std::vector<QRect> findButtonRow(int count, const QImage& screen, const QRect& window,
                                        int minWidth = 30) {
    const QRect win = window.intersected(screen.rect());
    for (int y = win.bottom(); y >= win.top(); --y) {
        std::vector<std::pair<QRgb, QRect>> runs;
        int x = win.left();
        while (x <= win.right()) {
            const QRgb c = screen.pixel(x, y);
            int end = x;
            while (end + 1 <= win.right() && screen.pixel(end + 1, y) == c)
                ++end;
            if (end - x + 1 >= minWidth)
                runs.push_back({c, QRect(x, y, end - x + 1, 1)});
            x = end + 1;
        }
        // The widest family of same-coloured runs, each close to the next.
        std::vector<QRect> row;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            std::vector<QRect> family{runs[i].second};
            for (std::size_t j = i + 1; j < runs.size(); ++j) {
                if (runs[j].first != runs[i].first)
                    continue;
                if (runs[j].second.left() - family.back().right() > 16)
                    break;
                family.push_back(runs[j].second);
            }
            if (static_cast<int>(family.size()) == count) {
                row = family;
                break;
            }
        }
        if (row.empty())
            continue;
        // Each button up to its top border, which is drawn as the line
        // under the row; a row on the screen's last line may go on below
        // it (cut off).
        const bool cut = y == screen.height() - 1;
        for (QRect& r : row) {
            const int at = r.left() + 3;
            int top = y;
            if (!cut) {
                const QRgb border = screen.pixel(at, y + 1);
                while (top > win.top() && screen.pixel(at, top - 1) != border)
                    --top;
            }
            r = QRect(r.left(), top, r.width(), y - top + 1 + (cut ? 1 : 0));
        }
        return row;
    }
    return {};
}

// The real program in the real window on a virtual display.
class OperatorWindow {
public:
    // `batch` false: message boxes show on the screen and wait for an answer,
    // as in front of an operator. `extra`: more arguments (a second device).
    OperatorWindow(VirtualDisplay& x, const ToneShow& show, bool batch = true,
                   const QStringList& extra = {})
        : x_(x), show_(show),
          program_(QStringList{QStringLiteral("--settings"), show.ini, QStringLiteral("--audio"),
                               QStringLiteral("wav:") + show.capture} +
                   extra + QStringList{show.cueFile} +
                   (batch ? QStringList{QStringLiteral("--batch")} : QStringList{})) {
        program_.setDisplay(x.display());
    }

    // Starts the program and waits until its window shows the show with the
    // first cue armed, and has the keyboard.
    bool start(QString* error) {
        if (!program_.start()) {
            *error = QStringLiteral("tessaly does not start");
            return false;
        }
        QString out;
        if (x_.xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                        QStringLiteral("--name"), QStringLiteral("Tessaly Premium Plus - using")},
                       &out) != 0) {
            *error = QStringLiteral("no window: ") + program_.stderrText();
            return false;
        }
        window_ = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
        if (!waitFor([&] { return show_.logCount(QStringLiteral("Parsing Cue 1")) > 0; })) {
            *error = QStringLiteral("cue 1 was never armed: ") + program_.stderrText();
            return false;
        }
        if (!focus()) {
            *error = QStringLiteral("the window does not take the keyboard");
            return false;
        }
        settle();
        return true;
    }

    // The keyboard goes to the top window whose title contains `title` (a
    // dialog the program opened); false when none shows up.
    bool focusWindow(const QString& title) {
        QString out;
        if (x_.xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                        QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title},
                       &out) != 0)
            return false;
        const QString id = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
        return x_.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) == 0;
    }

    // The keyboard goes to the window (there is no window manager to give it).
    bool focus() {
        x_.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                    QStringLiteral("600"), QStringLiteral("20")});
        return x_.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window_}) == 0;
    }

    // A key pressed and released at once ("Return", "Escape", "alt+o", ...).
    void tap(const QString& key) { x_.xdotool({QStringLiteral("key"), key}); }
    // A key held down for `ms`: the X server repeats it meanwhile.
    void hold(const QString& key, int ms) {
        x_.xdotool({QStringLiteral("keydown"), key});
        QThread::msleep(static_cast<unsigned long>(ms));
        x_.xdotool({QStringLiteral("keyup"), key});
    }
    // Keys one after the other with `delayMs` between them, from one client.
    void keys(const QStringList& names, int delayMs) {
        QStringList args{QStringLiteral("key"), QStringLiteral("--delay"),
                         QString::number(delayMs)};
        x_.xdotool(args + names);
    }
    // The mouse at window coordinates.
    void click(int x, int y, int repeat = 1) {
        x_.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                    QString::number(x), QString::number(y), QStringLiteral("click"),
                    QStringLiteral("--repeat"), QString::number(repeat), QStringLiteral("--delay"),
                    QStringLiteral("80"), QStringLiteral("1")});
    }

    // Waits until the program has done its work: the log stands still for
    // `quietMs` (at most 10 s).
    void settle(int quietMs = 700) {
        QString last = show_.log();
        QElapsedTimer still, all;
        still.start();
        all.start();
        while (still.elapsed() < quietMs && all.elapsed() < 10000) {
            QThread::msleep(50);
            const QString now = show_.log();
            if (now != last) {
                last = now;
                still.restart();
            }
        }
    }

    // Polls until the condition holds (or the program ended), up to `ms`.
    template <typename F> bool waitFor(F condition, int ms = 15000) {
        return program_.waitFor(condition, ms);
    }

    // Waits until the capture's last 100 ms hold `hz` above `level` (what
    // the audience hears right now), up to `ms`.
    bool waitForTone(double hz, double level, int ms = 15000) {
        return waitFor(
            [&] {
                audio::WavData now;
                if (!audio::readWav(show_.capture.toStdString(), now) || now.frames() < 4410)
                    return false;
                return toneLevel(now, now.frames() - 4410, 4410, hz) > level;
            },
            ms);
    }

    // Ends the program the orderly way and reads what it played.
    bool finish(audio::WavData& heard) {
        if (!program_.terminate(20000))
            return false;
        return audio::readWav(show_.capture.toStdString(), heard);
    }

    // The widest band of `color` on the screen (the highlighted line of the
    // cue list, say): the widest unbroken run of it on any pixel row, and the
    // band's height there; a null rectangle when there is none. (Unbroken:
    // another spot of the colour on the same row, the CPU indicator beside
    // the sync panel say, is not part of it.)
    QRect band(const QColor& color) const {
        const QImage screen = x_.grab();
        const QRgb want = color.rgb();
        int bestY = -1, bestFirst = 0, bestLast = -1;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width();) {
                if (screen.pixel(x, y) != want) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end + 1 < screen.width() && screen.pixel(end + 1, y) == want)
                    ++end;
                if (end - x > bestLast - bestFirst) {
                    bestY = y;
                    bestFirst = x;
                    bestLast = end;
                }
                x = end + 1;
            }
        if (bestY < 0)
            return {};
        const int mid = (bestFirst + bestLast) / 2;
        int top = bestY, bottom = bestY;
        while (top > 0 && screen.pixel(mid, top - 1) == want)
            --top;
        while (bottom + 1 < screen.height() && screen.pixel(mid, bottom + 1) == want)
            ++bottom;
        return QRect(QPoint(bestFirst, top), QPoint(bestLast, bottom));
    }
    // The colour at screen coordinates.
    QColor pixel(QPoint at) const { return QColor(x_.grab().pixel(at)); }

    // The window's place on the screen (null when it cannot be read).
    QRect geometry() const { return windowGeometry(x_, window_); }
    // The row of `count` buttons in the window (see findButtonRow).
    std::vector<QRect> buttonRow(int count, const QImage& screen) const {
        return findButtonRow(count, screen, geometry());
    }
    std::vector<QRect> buttonRow(int count) const { return buttonRow(count, x_.grab()); }

    // Clicks at screen coordinates.
    void clickAt(QPoint at, int repeat = 1) {
        x_.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
                    QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    }

    // The window's close box, as a window manager passes it on.
    bool askToClose() const { return x_.askToClose(window_); }

    const QString& windowId() const { return window_; }
    TessalyProcess& program() { return program_; }

private:
    VirtualDisplay& x_;
    const ToneShow& show_;
    TessalyProcess program_;
    QString window_;
};

} // namespace tessaly::test
