// A show made from chosen files with each playlist option, and the playlist
// of a folder, on real files.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "show/CueFile.h"
#include "show/tools/CreateFromFiles.h"
#include "show/tools/PlaylistFromFolder.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using namespace tessaly::show;
using namespace tessaly::show::tools;

namespace {

// Temporary tree with a media folder for the chosen files and a show folder for the cue file and
// its copies; dir is declared first, so it exists before the two paths are taken from it, and the
// whole tree is removed when the object goes out of scope.
struct Folders {
    QTemporaryDir dir;
    QString media = dir.filePath("media");
    QString showDir = dir.filePath("show");
    Folders() {
        QDir().mkpath(media);
        QDir().mkpath(showDir);
    }
    // Writes content into the media folder and returns the full path; the default "data" is what
    // the first test expects to read back from each copy.
    QString file(const QString& name, const QByteArray& content = "data") const {
        const QString p = QDir(media).filePath(name);
        test::writeFile(p, content);
        return p;
    }
};

// The defaults set here are the values the record checks expect in every cue. movieSeconds answers
// the length query with 12.34 only for names ending in clip.mp4 and with -1 for every other file.
CreateFromFilesJob jobFor(const Folders& f, const QStringList& files, const PlaylistOptions& o) {
    CreateFromFilesJob job;
    job.files = files;
    job.cuePath = QDir(f.showDir).filePath("new.cue");
    job.options = o;
    job.defaults.fadeDur = 30;
    job.defaults.cueType = "2";
    job.defaults.advance = "1";
    job.defaults.textColor = 255;
    job.defaults.device = "2";
    job.defaults.speakers = 3;
    job.defaults.masterLevel = 66;
    job.movieSeconds = [](const QString& path) { return path.endsWith("clip.mp4") ? 12.34 : -1; };
    return job;
}

// Uses EXPECT_TRUE because an ASSERT macro cannot be used in a function that returns a value; a
// failed read still returns whatever ended up in r.
std::vector<CueRecord> recordsOf(const QString& path) {
    std::vector<CueRecord> r;
    EXPECT_TRUE(readAllRecords(path, r));
    return r;
}

} // namespace

TEST(CreateFromFiles, OneCuePerFileWithTheDefaultsCopiedIntoTheShowFolder) {
    Folders f;
    const QStringList files = {f.file("01 Intro.wav"), f.file("Slide.JPG"), f.file("clip.mp4"),
                               f.file("a.mp3.x.mp3")};
    const CreateFromFilesJob job = jobFor(f, files, PlaylistOptions{});
    ASSERT_TRUE(createCueFileFromFiles(job).done());

    // Only the first three copies are read back; each must hold the "data" written by
    // Folders::file.
    for (const char* name : {"01 Intro.wav", "Slide.JPG", "clip.mp4"})
        EXPECT_EQ(test::readFile(QDir(f.showDir).filePath(name)), "data") << name;
    const auto recs = recordsOf(job.cuePath);
    ASSERT_EQ(recs.size(), 4u);
    // A description is the file name up to its first dot, so a.mp3.x.mp3 becomes a. Sound files
    // get type 2 and keep the bare path. The picture and the movie get type 4 and a suffix on
    // FileName: ;0,99999 for the picture and ;0,123 for the 12.34-second movie.
    const struct {
        const char* description;
        QString fileName;
        const char* type;
    } want[] = {{"01 Intro", files[0], "2"},
                {"Slide", files[1] + ";0,99999", "4"},
                {"clip", files[2] + ";0,123", "4"},
                {"a", files[3], "2"}};
    for (int i = 0; i < 4; ++i) {
        const CueRecord& r = recs[i];
        EXPECT_EQ(r.text(Field::Description), want[i].description) << i;
        EXPECT_EQ(r.text(Field::FileName), want[i].fileName) << i;
        EXPECT_EQ(r.text(Field::CueType), want[i].type) << i;
        // Levels, mix, reverb, stereo and video edges are the same for every cue whatever the
        // defaults; fade time, advance, device, speakers, text color and master level are copied
        // from job.defaults.
        EXPECT_EQ(r.integer(Field::LeftLevel), 0);
        EXPECT_EQ(r.integer(Field::RightLevel), 0);
        EXPECT_EQ(r.integer(Field::EndLeftLevel), 100);
        EXPECT_EQ(r.integer(Field::MixTime), 10);
        EXPECT_EQ(r.integer(Field::FadeTime), 30);
        EXPECT_EQ(r.integer(Field::ReverbMix), -20);
        EXPECT_EQ(r.text(Field::Advance), "1");
        EXPECT_EQ(r.text(Field::AutoPlay), "0");
        EXPECT_EQ(r.text(Field::XFade), "0");
        EXPECT_EQ(r.text(Field::Device), "2");
        EXPECT_EQ(r.integer(Field::Speakers), 3);
        EXPECT_EQ(r.integer(Field::TextColor), 255);
        EXPECT_EQ(r.integer(Field::MasterLevel), 66);
        EXPECT_EQ(r.text(Field::Stereo), "1");
        EXPECT_EQ(r.integer(Field::VideoRight), 100);
        EXPECT_EQ(r.integer(Field::VideoBottom), 100);
    }
}

// The five PlaylistOptions flags are given in declaration order. With every flag off, the first
// cue starts at level 100 with no mix time; each other case sets the last flag and gets level 0
// and mix 10. In "presentation wins", setting the fourth flag alongside the third turns the third
// flag's advance of 2 into 0.
TEST(CreateFromFiles, OptionsShapeEveryCue) {
    const struct {
        const char* what;
        PlaylistOptions o;
        int level, mix;
        const char* advance;
        const char* autoplay;
        const char* secondXFade;
    } cases[] = {
        {"no fade in", {false, false, false, false, false}, 100, 0, "1", "0", "0"},
        {"autoplay", {true, false, false, false, true}, 0, 10, "1", "1", "0"},
        {"crossfade", {false, true, false, false, true}, 0, 10, "1", "0", "1"},
        {"fade cues", {false, false, true, false, true}, 0, 10, "2", "0", "0"},
        {"presentation wins", {false, false, true, true, true}, 0, 10, "0", "0", "0"},
    };
    for (const auto& c : cases) {
        Folders f;
        const CreateFromFilesJob job = jobFor(f, {f.file("1.wav"), f.file("2.wav")}, c.o);
        ASSERT_TRUE(createCueFileFromFiles(job).done()) << c.what;
        const auto recs = recordsOf(job.cuePath);
        // With addFadeOut each file cue is followed by its fade cue, so two files give [1.wav,
        // fade, 2.wav, fade] and the second file cue sits at index 2.
        const size_t perFile = c.o.addFadeOut ? 2 : 1;
        ASSERT_EQ(recs.size(), 2 * perFile) << c.what;
        const CueRecord& first = recs[0];
        const CueRecord& second = recs[perFile];
        EXPECT_EQ(first.integer(Field::LeftLevel), c.level) << c.what;
        EXPECT_EQ(first.integer(Field::MixTime), c.mix) << c.what;
        EXPECT_EQ(first.text(Field::Advance), c.advance) << c.what;
        EXPECT_EQ(first.text(Field::AutoPlay), c.autoplay) << c.what;
        // The first cue never gets the crossfade flag; the second gets it only in the crossfade
        // case.
        EXPECT_EQ(first.text(Field::XFade), "0") << c.what;
        EXPECT_EQ(second.text(Field::XFade), c.secondXFade) << c.what;
        if (perFile == 2) {
            // Fade cues sit at indexes 1 and 3. Cue numbers are 1-based, so the file cue at index
            // k-1 is cue k, and the fade cue names that number in FileName. Their mix time of 30
            // is defaults.fadeDur.
            for (int k : {1, 3}) {
                const CueRecord& fade = recs[k];
                EXPECT_EQ(fade.text(Field::Description),
                          "Fade cue for " + recs[k - 1].text(Field::Description));
                EXPECT_EQ(fade.text(Field::FileName), QString::number(k)); // the cue before it
                EXPECT_EQ(fade.text(Field::CueAction), "3");
                EXPECT_EQ(fade.text(Field::Advance), "1");
                EXPECT_EQ(fade.text(Field::AutoPlay), "0");
                EXPECT_EQ(fade.integer(Field::MixTime), 30);
                EXPECT_EQ(fade.integer(Field::TextColor), kFadeCueColor);
            }
        }
    }
}

// good.wav comes first in the list yet is never copied, so every file is checked before any copy
// is made or any cue file is written.
TEST(CreateFromFiles, FilesThatCannotBeUsedStopBeforeAnythingIsWritten) {
    enum Kind { ReadOnly, Unstorable, Gone };
    for (Kind kind : {ReadOnly, Unstorable, Gone}) {
        Folders f;
        const QString good = f.file("good.wav");
        QString bad, says;
        switch (kind) {
        case ReadOnly:
            bad = f.file("locked.wav");
            QFile::setPermissions(bad, QFile::ReadOwner);
            if (QFileInfo(bad).isWritable()) // rights that ignore permissions
                continue;
            // The message is matched as a substring, so its wording, carriage return included,
            // must stay exactly as written.
            says = bad + " is Read-Only and cannot be added.\r Please change it's attributes "
                         "and try again.";
            break;
        case Unstorable:
            // The Cyrillic name has characters that record texts, stored one byte per character,
            // cannot hold; the message must contain the full path.
            bad = says = f.file(QString::fromUtf8("Песня.wav"));
            break;
        case Gone:
            // The file is never created; only its bare name has to appear in the message.
            bad = f.media + "/missing.wav";
            says = "missing.wav";
            break;
        }
        const CreateFromFilesJob job = jobFor(f, {good, bad}, PlaylistOptions{});
        const ToolResult r = createCueFileFromFiles(job);
        EXPECT_EQ(r.outcome, ToolResult::Outcome::Failed) << kind;
        EXPECT_EQ(r.title, "File Problem") << kind;
        EXPECT_TRUE(r.message.contains(says)) << kind << ": " << r.message.toStdString();
        EXPECT_FALSE(QFile::exists(job.cuePath)) << kind;
        EXPECT_FALSE(QFile::exists(QDir(f.showDir).filePath("good.wav"))) << kind;
    }
}

// The two 60-character folders make the path long. In that case the record stores only song.wav,
// the name of the copy in the show folder, whereas the short paths in the first test keep the full
// source path.
TEST(CreateFromFiles, ALongPathStoresTheNameOfTheCopyAndCancellingTakesTheCopiesBack) {
    Folders f;
    const QString deep = f.media + "/" + QString(60, 'd') + "/" + QString(60, 'e');
    QDir().mkpath(deep);
    const QString path = deep + "/song.wav";
    test::writeFile(path, "x");
    const CreateFromFilesJob job = jobFor(f, {path, f.file("other.wav")}, PlaylistOptions{});
    ASSERT_TRUE(createCueFileFromFiles(job).done());
    EXPECT_EQ(recordsOf(job.cuePath)[0].text(Field::FileName), "song.wav");

    Folders g;
    const CreateFromFilesJob again = jobFor(g, {g.file("1.wav"), g.file("2.wav")}, {});
    // The callback returns true only while done is below 1, so the run stops after the first file.
    // The copy already made is removed and no cue file is left.
    const ToolResult r = createCueFileFromFiles(again, [](int done, int) { return done < 1; });
    EXPECT_EQ(r.outcome, ToolResult::Outcome::Cancelled);
    EXPECT_FALSE(QFile::exists(again.cuePath));
    EXPECT_EQ(QDir(g.showDir).entryList(QDir::Files), QStringList());
}

// Sound files are grouped by extension in the order mp3, ogg, wav, aif, aiff, with extensions
// matched regardless of case, and sorted by name within each group. notes.txt and the name-less
// .mp3 are left out. Each line is an absolute path ending in CRLF, and the file at playlistPathOf
// ends up holding only the new list.
TEST(PlaylistFromFolder, SoundFilesByKindThenName) {
    QTemporaryDir dir;
    for (const char* name :
         {"b.wav", "a.wav", "z.MP3", "c.ogg", "notes.txt", ".mp3", "x.aiff", "y.aif"})
        test::writeFile(dir.filePath(name), "x");
    test::writeFile(dir.filePath("playlist.m3u"), "old");
    ASSERT_TRUE(createPlaylistFromFolder(dir.path()).done());
    const QString d = QDir(dir.path()).absolutePath() + "/";
    EXPECT_EQ(QString::fromUtf8(test::readFile(playlistPathOf(dir.path()))),
              d + "z.MP3\r\n" + d + "c.ogg\r\n" + d + "a.wav\r\n" + d + "b.wav\r\n" + d +
                  "y.aif\r\n" + d + "x.aiff\r\n");

    // A folder with no sound file fails under this title and writes no playlist.
    QTemporaryDir empty;
    test::writeFile(empty.filePath("readme.txt"), "x");
    const ToolResult r = createPlaylistFromFolder(empty.path());
    EXPECT_EQ(r.title, "List Creation Error");
    EXPECT_FALSE(QFile::exists(playlistPathOf(empty.path())));
}
