// Damaged, odd and huge show files in the real program: what it says, what it
// leaves on disk across restarts, and how it ends when told to stop.
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "e2e/TessalyProcess.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using test::RawRecord;
using test::TessalyProcess;

namespace {
class ShowFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        audio::WavData tone;
        tone.channels = 2;
        tone.sampleRate = 44100;
        tone.samples.assign(2 * 4410, 0.1f);
        ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
        ini = dir.filePath("tessaly.ini");
        IniFile settings(ini); // any free OSC port: tests run side by side
        settings.writeInteger("Settings", "OSCListen", 0);
        settings.writeInteger("Settings", "NetPort", 0); // video servers on free ports
        settings.writeInteger("Settings", "NetVideo", 0);
        ASSERT_TRUE(settings.save());
        good =
            test::joinRecords({RawRecord::sound("One", "a.wav"), RawRecord::sound("Two", "a.wav")});
    }
    QStringList args(const QString& cueFile) const {
        return {"--batch", "--audio", "null", "--settings", ini, cueFile};
    }
    // This show's rolling copies in name order, as one text.
    std::string copiesOf(const char* base) const {
        return QDir(dir.path())
            .entryList({QString::fromLatin1(base) + "????????????.cue"}, QDir::Files, QDir::Name)
            .join(' ')
            .toStdString();
    }
    // Starts the program on a show, waits for a line on standard error (or
    // for the show to open when `expect` is empty), then stops it with SIGTERM.
    QString runOnce(const QString& cueFile, const QString& expect) {
        IniFile settings(ini);
        settings.writeString("CueFile", "Last", "");
        EXPECT_TRUE(settings.save());
        TessalyProcess p(args(cueFile));
        EXPECT_TRUE(p.start());
        const bool seen = p.waitFor(
            [&] {
                return expect.isEmpty() ? IniFile(ini).readString("CueFile", "Last", "") == cueFile
                                        : p.stderrText().contains(expect);
            },
            15000);
        EXPECT_TRUE(seen) << p.stderrText().toStdString();
        EXPECT_TRUE(p.terminate());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        return p.stderrText();
    }

    QTemporaryDir dir;
    QString ini;
    QByteArray good;
};
} // namespace

// Three restarts on a show that does not load: the good copies made before it
// was damaged are all still there, and no copy of the damaged file was made.
TEST_F(ShowFilesTest, BackupsSurviveRestartsOnAShowThatDoesNotLoad) {
    const QString cue = dir.filePath("show.cue");
    const QStringList goodCopies = {"show240101120000.cue", "show240102120000.cue",
                                    "show240103120000.cue"};
    for (const QString& c : goodCopies)
        ASSERT_TRUE(test::writeFile(dir.filePath(c), good));

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    };
    const Case cases[] = {
        {"another version", QByteArray(900, 'A'), "Error: Tessaly file mismatch: "},
        {"too short for a cue", QByteArray(200, 'A'), "Error: Loading Cue File error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::writeFile(cue, c.bytes));
        for (int run = 0; run < 3; ++run)
            runOnce(cue, QString::fromLatin1(c.message));
        EXPECT_EQ(copiesOf("show"), goodCopies.join(' ').toStdString());
        for (const QString& copy : goodCopies)
            EXPECT_EQ(test::readFile(dir.filePath(copy)), good) << copy.toStdString();
        EXPECT_EQ(test::readFile(cue), c.bytes); // left as it was
    }

    // Once the show is mended it loads, and its shutdown copy joins the two
    // newest earlier ones.
    ASSERT_TRUE(test::writeFile(cue, good));
    runOnce(cue, QString());
    const std::string after = copiesOf("show");
    EXPECT_EQ(after.substr(0, 41), goodCopies.mid(1).join(' ').toStdString()) << after;
    EXPECT_EQ(after.size(), 62u) << after;
}

// Three restarts on a show that is damaged but still loads: each time the
// operator is told what was repaired, and the good copies made before the
// damage all stay (the damaged file is never rotated into them).
TEST_F(ShowFilesTest, BackupsSurviveRestartsOnADamagedShowThatStillLoads) {
    const QString cue = dir.filePath("show.cue");
    const QStringList goodCopies = {"show240101120000.cue", "show240102120000.cue",
                                    "show240103120000.cue"};
    RawRecord longName = RawRecord::sound("Two", "a.wav");
    longName.b[121] = char(250);
    RawRecord early = RawRecord::sound("One", "a.wav");
    early.f64(376, 1e300);
    QByteArray noise(416, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    noise[0] = char(200);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"last record cut short", good + RawRecord::sound("Three", "a.wav").b.left(300)},
        {"text longer than its room", RawRecord::sound("One", "a.wav").b + longName.b},
        {"random bytes behind a valid first record", RawRecord::sound("One", "a.wav").b + noise},
        {"junk that looks like the earlier layout", early.b + noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& copy : goodCopies)
            ASSERT_TRUE(test::writeFile(dir.filePath(copy), good));
        ASSERT_TRUE(test::writeFile(cue, c.bytes));
        for (int run = 0; run < 3; ++run) {
            const QString err = runOnce(cue, QString());
            EXPECT_TRUE(err.contains("Question: Cue file repaired: The Cue file show.cue was "
                                     "damaged. It has been read with these repairs:"))
                << err.toStdString();
        }
        EXPECT_EQ(copiesOf("show"), goodCopies.join(' ').toStdString());
        for (const QString& copy : goodCopies)
            EXPECT_EQ(test::readFile(dir.filePath(copy)), good) << copy.toStdString();
        EXPECT_EQ(test::readFile(cue), c.bytes); // left as it was: nobody saved it
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("show.313")));
    }
}

// SIGTERM at any moment of start-up and of loading the largest show the
// program takes ends it the orderly way: exit code 0, settings written, the
// show untouched, and a copy only of a show that had loaded.
TEST_F(ShowFilesTest, SigtermDuringALoadEndsInOrder) {
    const QString cue = dir.filePath("big.cue");
    QByteArray big;
    big.reserve(100000 * 416);
    const QByteArray one = RawRecord::sound("Cue", "a.wav").b;
    for (int i = 0; i < 100000; ++i)
        big += one;
    ASSERT_TRUE(test::writeFile(cue, big));
    // From the moment the program holds its instance lock (before that it
    // is still being loaded by the system) to well after the show is open.
    for (int delayMs : {0, 300, 800, 1500, 2500, 4000}) {
        SCOPED_TRACE(delayMs);
        IniFile settings(ini);
        settings.deleteKey("Settings", "Runmode");
        ASSERT_TRUE(settings.save());
        TessalyProcess p(args(cue));
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.waitFor([&] { return QFileInfo::exists(ini + ".lock"); }, 20000));
        QTest::qWait(delayMs);
        ASSERT_TRUE(p.terminate(60000)) << p.stderrText().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.stderrText().toStdString();
        EXPECT_TRUE(IniFile(ini).valueExists("Settings", "Runmode"));
        EXPECT_EQ(QFileInfo(cue).size(), big.size());
        for (const QString& copy : QDir(dir.path()).entryList({"big????????????.cue"})) {
            EXPECT_EQ(QFileInfo(dir.filePath(copy)).size(), big.size());
            QFile::remove(dir.filePath(copy));
        }
    }
    EXPECT_EQ(test::readFile(cue), big);
}
