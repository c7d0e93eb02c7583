// The real tessaly binary: version, start-up on a show, orderly shutdown on
// SIGTERM, the single-instance guard and damaged files in batch mode.
#include <cstdlib>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "core/Version.h"
#include "e2e/TessalyProcess.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using test::RawRecord;
using test::TessalyProcess;

namespace {
// In batch mode every message box is one line "Kind: title: text" on stderr.
bool hasMessageBox(const QString& err) {
    // Only a line that starts with one of the four kinds counts, so the same words in the middle
    // of a line are not taken as a message box.
    for (const QString& line : err.split('\n'))
        for (const char* kind : {"Error: ", "Warning: ", "Information: ", "Question: "})
            if (line.startsWith(kind))
                return true;
    // An empty stderr splits into one empty line, which matches no kind, so it ends here with
    // false.
    return false;
}

// Each test gets a fresh temporary directory holding a short tone, a settings file and a show of
// two sound records that both play that tone.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        audio::WavData tone;
        tone.channels = 2;
        tone.sampleRate = 44100;
        // 2 channels times 4410 frames at 44100 Hz gives a tone of 0.1 seconds.
        tone.samples.assign(2 * 4410, 0.1f);
        ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
        cue = dir.filePath("show.cue");
        ini = dir.filePath("tessaly.ini");
        // Any free OSC port: tests run side by side.
        IniFile settings(ini);
        settings.writeInteger("Settings", "OSCListen", 0);
        settings.writeInteger("Settings", "NetPort", 0); // video servers on free ports
        settings.writeInteger("Settings", "NetVideo", 0);
        ASSERT_TRUE(settings.save());
        ASSERT_TRUE(test::writeFile(cue, test::joinRecords({RawRecord::sound("One", "a.wav"),
                                                            RawRecord::sound("Two", "a.wav")})));
    }
    // The cue file comes last, after batch mode, silent audio and the private settings path.
    QStringList args(const QString& cueFile) const {
        return {"--batch", "--audio", "null", "--settings", ini, cueFile};
    }
    // The program writes CueFile/Last as soon as a show has opened.
    bool showOpened(const QString& path) const {
        // The empty default means a settings file with no CueFile/Last never counts as opened for
        // a real path.
        return IniFile(ini).readString("CueFile", "Last", "") == path;
    }
    QTemporaryDir dir;
    QString cue, ini;
};
} // namespace

// Runs with no settings or show and must exit by itself within 5 seconds.
TEST(Binary, PrintsItsVersion) {
    TessalyProcess p({"--version"});
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitForExit(5000));
    EXPECT_EQ(p.exitCode(), 0);
    // Trimming drops the trailing newline before comparing with "tessaly " plus the version
    // string.
    EXPECT_EQ(p.stdoutText().trimmed(), QStringLiteral("tessaly ") + kVersion);
}

TEST_F(StartupTest, OpensTheShowAndShutsDownInOrderOnSigterm) {
    TessalyProcess p(args(cue));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(cue); }, 10000)) << p.stderrText().toStdString();

    // A second instance with the same settings exits at once, silently.
    TessalyProcess second(args(cue));
    // A start while the first instance still runs: exit code 0 with nothing on stderr shows it
    // left without reporting any error or message box.
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.waitForExit(5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.stderrText().isEmpty()) << second.stderrText().toStdString();

    ASSERT_TRUE(p.terminate());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // Shutdown wrote its settings and a backup copy of the show.
    const IniFile settings(ini);
    EXPECT_TRUE(settings.valueExists("Settings", "Runmode"));
    // Exactly one recent file is expected, since this run opened only this show.
    EXPECT_EQ(settings.readInteger("RecentFiles", "Count", 0), 1);
    EXPECT_EQ(settings.readString("RecentFiles", "Item0", ""), cue);
    // The pattern matches the show name followed by twelve characters, such as
    // show240101120000.cue; the directory held no copies before, so exactly one must appear.
    const QStringList copies = QDir(dir.path()).entryList({"show????????????.cue"});
    ASSERT_EQ(copies.size(), 1);
    // The copy must match the show byte for byte.
    EXPECT_EQ(test::readFile(dir.filePath(copies[0])), test::readFile(cue));
    EXPECT_FALSE(hasMessageBox(p.stderrText())) << p.stderrText().toStdString();
}

TEST_F(StartupTest, DamagedAndMissingFilesAreReportedAndTheProgramRuns) {
    struct Case {
        const char* name;
        QByteArray bytes; // empty: no such file
        const char* message;
    };
    const Case cases[] = {
        {"text.cue", QByteArray(900, 'A'),
         "Error: Tessaly file mismatch: Cue file appears to be from an earlier version."},
        {"zero.cue", QByteArray(), "Error: Loading Cue File error: Could not find the Cue file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        // Nothing is written for the empty case, so zero.cue really does not exist.
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(test::writeFile(path, c.bytes));
        }
        TessalyProcess p(args(path));
        ASSERT_TRUE(p.start());
        // The program reports the problem and keeps running; it is still alive to be stopped here.
        EXPECT_TRUE(p.waitFor([&] { return p.stderrText().contains(c.message); }, 10000))
            << p.stderrText().toStdString();
        ASSERT_TRUE(p.terminate());
        EXPECT_EQ(p.exitCode(), 0);
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(test::readFile(path), c.bytes); // never changed
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("text.313")));
        }
    }
}

// Huge numbers in the settings file: the program starts, its sound device
// runs, the show opens and it shuts down in order, writing sane values back.
TEST_F(StartupTest, HugeNumbersInTheSettingsFileTakeTheirDefaults) {
    // Each case lists Settings keys with the raw text to put in them, including the largest and
    // smallest 32-bit integers.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
    } cases[] = {
        {"huge window", {{"Width", "100000"}, {"Height", "100000"}}},
        {"largest window", {{"Width", "2147483647"}, {"Height", "2147483647"}}},
        {"far away", {{"Top", "2147483647"}, {"Left", "-2147483648"}}},
        {"huge buffer", {{"BufferLen", "2147483647"}, {"BumpWait", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same settings file carries over between cases, so each run starts from what the
        // previous run wrote back, plus this case's keys.
        IniFile settings(ini);
        for (const auto& [key, value] : c.keys)
            settings.writeString("Settings", key, value);
        // Clearing Last stops the value left by the previous case from making showOpened true
        // before this run has opened the show.
        settings.writeString("CueFile", "Last", "");
        ASSERT_TRUE(settings.save());
        const QString wav = dir.filePath("capture.wav");
        // A capture left by the previous case would pass the size check at once.
        QFile::remove(wav);
        TessalyProcess p({"--batch", "--audio", "wav:" + wav, "--settings", ini, cue});
        ASSERT_TRUE(p.start());
        EXPECT_TRUE(
            p.waitFor([&] { return showOpened(cue) && QFileInfo(wav).size() > 44100; }, 20000))
            << p.stderrText().toStdString();
        // A longer limit than the default leaves time for shutdown after such settings.
        ASSERT_TRUE(p.terminate(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.stderrText().toStdString();
        const IniFile after(ini);
        // The default 0 means a key that was not written back also passes; only a value above
        // 16384 fails.
        EXPECT_LE(after.readInteger("Settings", "Width", 0), 16384);
        EXPECT_LE(after.readInteger("Settings", "Height", 0), 16384);
        EXPECT_LE(std::abs(after.readInteger("Settings", "Top", 0)), 16384);
        EXPECT_LE(std::abs(after.readInteger("Settings", "Left", 0)), 16384);
    }
}
