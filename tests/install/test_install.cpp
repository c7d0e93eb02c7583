// Tessaly as a user installs it: `cmake --install` into a temporary folder
// (DESTDIR) under a prefix of its own, then the installed programs alone,
// far from the build folder: tessaly plays the installed demo show into the
// capture device, starts the installed lumenview beside it for a picture cue
// (read from the screen of a virtual display), and the installed VXPremote
// serves the phone page. Every program finds its companions and its data from
// its own folder, and its settings beside it when that folder is writable.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "e2e/TessalyProcess.h"
#include "lumenview/PlayerFixture.h"
#include "remote/osc/OscPacket.h"
#include "show/CueFile.h"
#include "show/CueRecord.h"
#include "show/CueTypes.h"
#include "webremote/RemoteProcess.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

const QString kPrefix = QStringLiteral("/opt/show control");

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// A settings file with the remote port given and the other listening ports
// left to the system, plus `more` (key, value) settings.
bool writeSettings(const QString& file, quint16 osc,
                   const std::vector<std::pair<const char*, int>>& more = {}) {
    IniFile ini(file);
    const QString S = QStringLiteral("Settings");
    ini.writeInteger(S, QStringLiteral("OSCListen"), osc);
    for (const char* port : {"NetPort", "NetVideo", "LightServerPort"})
        ini.writeInteger(S, QString::fromLatin1(port), 0);
    for (const auto& [key, value] : more)
        ini.writeInteger(S, QString::fromLatin1(key), value);
    return ini.save();
}

// One cue file record with the fields every cue needs.
show::CueRecord cue(const QString& description, const QString& file, const QString& type) {
    show::CueRecord r;
    r.setText(show::Field::Description, description);
    r.setText(show::Field::FileName, file);
    r.setText(show::Field::CueType, type);
    for (show::Field f :
         {show::Field::LeftLevel, show::Field::RightLevel, show::Field::EndLeftLevel,
          show::Field::EndRightLevel, show::Field::MasterLevel, show::Field::VideoRight,
          show::Field::VideoBottom})
        r.setInteger(f, 100);
    r.setText(show::Field::LoopMode, QStringLiteral("0"));
    r.setText(show::Field::Advance, QStringLiteral("0"));
    r.setText(show::Field::AutoPlay, QStringLiteral("0"));
    r.setText(show::Field::Device, QStringLiteral("1"));
    r.setText(show::Field::CueAction, QStringLiteral("0"));
    r.setText(show::Field::Stereo, QStringLiteral("1"));
    r.setText(show::Field::XFade, QStringLiteral("0"));
    r.setInteger(show::Field::BgndColor, -16777201);
    r.setInteger(show::Field::TriggerCue, -1);
    return r;
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(destdir.isValid() && work.isValid());
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), destdir.path());
        install.setProcessEnvironment(env);
        install.start(QStringLiteral(TESSALY_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(TESSALY_BUILD_DIR),
                       QStringLiteral("--prefix"), kPrefix});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        root = destdir.path() + kPrefix;
        // The programs run without the user's own runtime folder (the
        // instance lock and the web remote's process file live there).
        runtime = work.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
        return env;
    }
    // Sends one remote command as OSC ("/vxsound" and the text).
    static void send(quint16 port, const char* command) {
        QUdpSocket remote;
        remote::TOSCMessage m(QStringLiteral("/vxsound"));
        m.AddString(QString::fromLatin1(command));
        remote.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, port);
    }

    QTemporaryDir destdir, work;
    QString root, runtime;
};

// The layout a desktop and a Debian system expect.
TEST_F(Installed, EverythingAUserRunsIsInTheUsualPlaces) {
    for (const char* program : {"bin/tessaly", "bin/lumenview", "bin/VXPremote"})
        EXPECT_TRUE(QFileInfo(path(QString::fromLatin1(program))).isExecutable()) << program;
    for (const char* file :
         {"share/tessaly/demo/demo.cue", "share/tessaly/demo/opening_chord.wav",
          "share/tessaly/demo/bell.wav", "share/tessaly/demo/room_bed.wav",
          "share/tessaly/guide/guide.md", "share/tessaly/guide/images/main-window.png",
          "share/doc/tessaly/copyright", "share/doc/tessaly/changelog.gz",
          "share/doc/tessaly/guide/guide.md", "share/man/man1/tessaly.1.gz",
          "share/man/man1/lumenview.1.gz", "share/man/man1/VXPremote.1.gz",
          "share/applications/tessaly.desktop", "share/metainfo/org.tessaly.Tessaly.metainfo.xml",
          "share/icons/hicolor/scalable/apps/tessaly.svg",
          "share/icons/hicolor/16x16/apps/tessaly.png",
          "share/icons/hicolor/48x48/apps/tessaly.png",
          "share/icons/hicolor/256x256/apps/tessaly.png"})
        EXPECT_TRUE(QFileInfo(path(QString::fromLatin1(file))).isFile()) << file;
    // Each PNG has the size its folder names.
    for (const QString& size : QDir(path(QStringLiteral("share/icons/hicolor")))
                                   .entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
        const QImage icon(
            path(QStringLiteral("share/icons/hicolor/%1/apps/tessaly.png").arg(size)));
        EXPECT_EQ(QStringLiteral("%1x%2").arg(icon.width()).arg(icon.height()), size);
    }
    // The menu entry claims no file type (".cue" is also the CD cue sheet's).
    QFile desktop(path(QStringLiteral("share/applications/tessaly.desktop")));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    EXPECT_TRUE(entry.contains("Exec=tessaly %f"));
    EXPECT_FALSE(entry.contains("MimeType"));
}

// The installed tessaly on the installed demo show, with no display: its
// settings beside it, a GO from a remote, the opening chord heard.
TEST_F(Installed, TessalyPlaysTheInstalledDemoShow) {
    const quint16 osc = freeUdpPort();
    ASSERT_TRUE(writeSettings(path(QStringLiteral("bin/tessaly.ini")), osc));
    const QString capture = work.filePath(QStringLiteral("capture.wav"));
    TessalyProcess tessaly({QStringLiteral("--batch"), QStringLiteral("--audio"),
                            QStringLiteral("wav:") + capture,
                            path(QStringLiteral("share/tessaly/demo/demo.cue"))});
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tessaly.process().setProcessEnvironment(env);
    tessaly.process().setProgram(path(QStringLiteral("bin/tessaly")));
    tessaly.process().setWorkingDirectory(work.path());
    ASSERT_TRUE(tessaly.start());

    // GO as soon as the remote port answers; the chord fades in over 3 s.
    const auto loudness = [&] {
        audio::WavData heard;
        if (!audio::readWav(capture.toStdString(), heard) || heard.frames() < 4410)
            return 0.0;
        double peak = 0;
        for (std::size_t i = (heard.frames() - 4410) * heard.channels; i < heard.samples.size();
             ++i)
            peak = std::max(peak, double(std::abs(heard.samples[i])));
        return peak;
    };
    bool played = false;
    for (int i = 0; i < 40 && !played; ++i) {
        send(osc, "play");
        played = tessaly.waitFor([&] { return loudness() > 0.02; }, 500);
    }
    EXPECT_TRUE(played) << "nothing heard\n" << tessaly.stderrText().toStdString();
    ASSERT_TRUE(tessaly.terminate(20000));
    EXPECT_EQ(tessaly.exitCode(), 0) << tessaly.stderrText().toStdString();
    // The settings were written back where they were read: beside the program.
    IniFile after(path(QStringLiteral("bin/tessaly.ini")));
    EXPECT_EQ(after.readString(QStringLiteral("CueFile"), QStringLiteral("Last"), QString()),
              path(QStringLiteral("share/tessaly/demo/demo.cue")));
}

// A picture cue: the installed tessaly starts the installed lumenview from
// its own folder, and the picture is on the screen; Help > Manual finds the
// installed guide.
TEST_F(Installed, TessalyStartsTheInstalledPlayerForAPictureCueAndShowsItsManual) {
    VirtualDisplay x;
    QString error;
    if (!x.start(&error))
        GTEST_SKIP() << error.toStdString();
    const QString picture = work.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(
        makeMedia(picture, {"-f", "lavfi", "-i", "color=c=lime:s=320x240", "-frames:v", "1"}));
    const QString show = work.filePath(QStringLiteral("picture.cue"));
    QString writeError;
    ASSERT_TRUE(
        show::writeAllRecords(show,
                              {cue(QStringLiteral("P1-Green picture"),
                                   QStringLiteral("green.png;0,99999"), show::CueCode::Video)},
                              &writeError))
        << writeError.toStdString();
    const quint16 osc = freeUdpPort();
    const QString ini = work.filePath(QStringLiteral("tessaly.ini"));
    // The operator's window in the top-left corner, away from the point looked at.
    ASSERT_TRUE(writeSettings(
        ini, osc, {{"Logging", 1}, {"Top", 0}, {"Left", 0}, {"Width", 700}, {"Height", 500}}));
    TessalyProcess tessaly({QStringLiteral("--batch"), QStringLiteral("--settings"), ini,
                            QStringLiteral("--audio"), QStringLiteral("null"), show});
    tessaly.process().setProcessEnvironment(environment());
    tessaly.setDisplay(x.display());
    tessaly.process().setProgram(path(QStringLiteral("bin/tessaly")));
    ASSERT_TRUE(tessaly.start());
    const auto log = [&] {
        QFile f(work.filePath(QStringLiteral("LogFile.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_TRUE(tessaly.waitFor(
        [&] { return log().contains(QStringLiteral("main video player connected")); }, 30000))
        << log().toStdString() << tessaly.stderrText().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Started ") + path(QStringLiteral("bin/lumenview"))))
        << "not the player installed beside tessaly\n"
        << log().toStdString();

    const auto idle = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    Rgb seen{-1, -1, -1};
    ASSERT_TRUE(waitForScreenColour(x, 85, 90, kBlack, 15000, idle, &seen))
        << "the idle player is not black: " << seen;
    send(osc, "play");
    EXPECT_TRUE(waitForScreenColour(x, 85, 90, kGreen, 15000, idle, &seen))
        << "the picture is not shown: " << seen << "\n"
        << log().toStdString();

    QString windows;
    ASSERT_EQ(x.xdotool({"search", "--name", "Tessaly Premium Plus - using"}, &windows), 0);
    const QString window = windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    ASSERT_EQ(x.xdotool({"windowfocus", "--sync", window}), 0);
    x.xdotool({"key", "--delay", "300", "alt+h", "m"});
    EXPECT_EQ(x.xdotool({"search", "--sync", "--onlyvisible", "--name", "^Tessaly Manual$"}), 0)
        << "Help > Manual did not find the installed guide\n"
        << tessaly.stderrText().toStdString();
    EXPECT_TRUE(tessaly.terminate(20000));
}

// The installed VXPremote reads its port from VXPremote.ini beside it and
// serves the phone page.
TEST_F(Installed, VXPremoteServesThePhonePage) {
    const quint16 port = freeTcpPort();
    {
        IniFile ini(path(QStringLiteral("bin/VXPremote.ini")));
        ini.writeInteger(QStringLiteral("Settings"), QStringLiteral("Port"), port);
        ASSERT_TRUE(ini.save());
    }
    RemoteProcess remote(path(QStringLiteral("bin/VXPremote")), {});
    remote.process().setProcessEnvironment(environment());
    remote.process().setWorkingDirectory(work.path());
    ASSERT_TRUE(remote.start()) << remote.output().toStdString();
    EXPECT_EQ(remote.port(), port);
    const RawReply page = get(port, "/");
    EXPECT_TRUE(page.statusLine().contains(" 200 ")) << page.statusLine().toStdString();
    EXPECT_TRUE(page.body().contains("Play")) << page.body().left(400).toStdString();
    const RawReply script = get(port, "/remote.js");
    EXPECT_TRUE(script.statusLine().contains(" 200 ")) << script.statusLine().toStdString();
    EXPECT_TRUE(remote.signalAndWait(SIGTERM));
}

} // namespace
