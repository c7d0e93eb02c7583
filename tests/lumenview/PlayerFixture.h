#pragma once
// lumenview on a virtual X display, connected to a scripted tessaly, with
// test media made by FFmpeg in a temporary folder; the screen is read back
// pixel by pixel.
#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "e2e/RealWindow.h"
#include "lumenview/ScriptedTessaly.h"

namespace tessaly::test {

// Makes a small media file with ffmpeg's lavfi sources; false when ffmpeg fails.
inline bool makeMedia(const QString& path, const QStringList& lavfiArgs) {
    QProcess ff;
    QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
    args << lavfiArgs << path;
    ff.start(QStringLiteral("ffmpeg"), args);
    return ff.waitForFinished(60000) && ff.exitCode() == 0;
}

struct Rgb {
    int r, g, b;
};

inline bool near(const Rgb& a, const Rgb& b, int tolerance = 40) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

inline constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0},
    kWhite{255, 255, 255};

// The colour at x%, y% of a grabbed screen.
inline Rgb screenColour(const QImage& screen, double xPercent, double yPercent) {
    const int x = std::clamp(int(screen.width() * xPercent / 100.0), 0, screen.width() - 1);
    const int y = std::clamp(int(screen.height() * yPercent / 100.0), 0, screen.height() - 1);
    const QRgb c = screen.pixel(x, y);
    return {qRed(c), qGreen(c), qBlue(c)};
}

inline Rgb screenColourNow(const VirtualDisplay& display, double xPercent, double yPercent) {
    const QImage screen = display.grab();
    if (screen.isNull())
        return {-1, -1, -1};
    return screenColour(screen, xPercent, yPercent);
}

// Polls the screen until the point shows the colour; `idle(ms)` runs between
// looks (an event loop to pump, or a plain sleep). *lastSeen gets the colour
// seen last when it never showed.
inline bool waitForScreenColour(const VirtualDisplay& display, double xPercent, double yPercent,
                                Rgb wanted, int timeoutMs, const std::function<void(int)>& idle,
                                Rgb* lastSeen = nullptr) {
    QElapsedTimer t;
    t.start();
    do {
        if (near(screenColourNow(display, xPercent, yPercent), wanted))
            return true;
        idle(50);
    } while (t.elapsed() < timeoutMs);
    if (lastSeen)
        *lastSeen = screenColourNow(display, xPercent, yPercent);
    return false;
}

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(media_.isValid());
        QString error;
        if (!display_.start(&error))
            GTEST_SKIP() << error.toStdString();
        const auto lavfi = [](const char* source) {
            return QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QString::fromLatin1(source)};
        };
        ASSERT_TRUE(makeMedia(file("red.png"), lavfi("color=c=red:s=320x240") << "-frames:v"
                                                                              << "1"));
        ASSERT_TRUE(makeMedia(file("blue.png"), lavfi("color=c=blue:s=320x240") << "-frames:v"
                                                                                << "1"));
        ASSERT_TRUE(makeMedia(file("white.png"), lavfi("color=c=white:s=320x240") << "-frames:v"
                                                                                  << "1"));
        // Red, blue over green, white: shows where each corner of a picture lands.
        ASSERT_TRUE(
            makeMedia(file("quad.png"),
                      QStringList{"-f", "lavfi", "-i",
                                  "color=c=red:s=160x120[a];color=c=blue:s=160x120[b];"
                                  "color=c=lime:s=160x120[c];color=c=white:s=160x120[d];"
                                  "[a][b]hstack[top];[c][d]hstack[bottom];[top][bottom]vstack",
                                  "-frames:v", "1"}));
        // Colour bars with a burnt-in counter, 3 seconds.
        ASSERT_TRUE(makeMedia(file("clip.mp4"), lavfi("testsrc=size=320x240:rate=25:duration=3")
                                                    << "-pix_fmt"
                                                    << "yuv420p"));
        ASSERT_TRUE(player_.startPlayer(display_.display(), extraArgs()));
        ASSERT_TRUE(player_.accept()) << player_.player().readAll().toStdString();
        ASSERT_TRUE(waitForColour(50, 50, kBlack)) << "the idle window is not black";
    }

    virtual QStringList extraArgs() const { return {}; }

    QString file(const QString& name) const { return QDir(media_.path()).filePath(name); }
    QByteArray openCommand(const QString& name, const char* verb = "open") const {
        return QByteArray(verb) + file(name).toUtf8();
    }

    Rgb colourAt(const QImage& screen, double xPercent, double yPercent) const {
        return screenColour(screen, xPercent, yPercent);
    }
    Rgb colourNow(double xPercent, double yPercent) const {
        return screenColourNow(display_, xPercent, yPercent);
    }
    // Polls the screen until the point shows the colour.
    bool waitForColour(double xPercent, double yPercent, Rgb wanted, int timeoutMs = 15000) {
        return waitForScreenColour(
            display_, xPercent, yPercent, wanted, timeoutMs, [this](int ms) { player_.pump(ms); },
            &lastSeen_);
    }
    // Opens a file and waits for the acknowledgement; false on an error.
    bool open(const QString& name, const char* verb = "open") {
        const size_t from = player_.messages().size();
        player_.send({openCommand(name, verb)});
        const int i = player_.waitFor("open", 15000, from);
        return i >= 0;
    }

    QTemporaryDir media_;
    VirtualDisplay display_;
    ScriptedTessaly player_;
    Rgb lastSeen_{-1, -1, -1};
};

} // namespace tessaly::test
