// Opening cue files: missing, empty, earlier layout, other versions, missing
// sound files, damaged files, and the rolling backups.
#include <cmath>
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "show/LegacyConvert.h"
#include "show/Show.h"
#include "support/CueFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::show;
using test::RawRecord;

namespace {
// Reading a show changes the working directory to the show's folder, so the fixture records it in
// SetUp and restores it in TearDown. a.wav is written so sound cues naming it find their file. The
// tests read each message raised during a read from prompts.asked.
class ReadCuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldCwd = QDir::currentPath();
        test::writeFile(dir.filePath("a.wav"), "RIFF");
    }
    void TearDown() override { QDir::setCurrent(oldCwd); }

    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Sets the path and reads with empty hooks, the plain read most tests need.
    void read(const QString& path) {
        show.setPath(path);
        show.readCues({});
    }

    QTemporaryDir dir;
    QString oldCwd;
    test::ScriptedPrompter prompts;
    Show show;
};
} // namespace

TEST_F(ReadCuesTest, OpensAShowAndFollowsItsFolder) {
    const QString path = file("show.cue");
    // "A.WAV" has to find a.wav with no question asked, so the match ignores letter case.
    ASSERT_TRUE(test::writeFile(path, test::joinRecords({RawRecord::sound("One", "a.wav"),
                                                         RawRecord::sound("Two", "A.WAV")})));
    read(path);
    EXPECT_TRUE(show.loadFinished());
    EXPECT_TRUE(prompts.asked.empty())
        << prompts.asked[0].text.toStdString(); // case-insensitive match
    EXPECT_EQ(show.table().rowCount(), 2);
    EXPECT_EQ(show.table().lastRow(), 1);
    // After a read the working directory is the show's folder.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(path).absolutePath());
    EXPECT_TRUE(show.file().isOpen());
}

// A missing file only clears the path and asks once, and the load still counts as finished. An
// empty file is deleted and leaves the load unfinished.
TEST_F(ReadCuesTest, MissingAndEmptyFiles) {
    read(file("nothere.cue"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Loading Cue File error");
    EXPECT_EQ(prompts.asked[0].text,
              "Could not find the Cue file. Please use the menu option to locate your file.");
    EXPECT_TRUE(show.path().isEmpty());
    EXPECT_TRUE(show.loadFinished());

    const QString empty = file("empty.cue");
    ASSERT_TRUE(test::writeFile(empty, ""));
    read(empty);
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].text, "The Cue file has no cues! It will now be deleted to enable "
                                     "proper creation with at least one cue.");
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_FALSE(show.loadFinished());
    EXPECT_TRUE(show.path().isEmpty());
    EXPECT_EQ(show.table().rowCount(), 0);
}

// A file that holds anything is never deleted: shorter than one cue it is
// not a cue file, beyond the largest show it is refused unread.
TEST_F(ReadCuesTest, FilesThatAreNotShowsAreReportedAndLeftAlone) {
    // Each case first loads a good show, so the test can see that a refused file also unloads it
    // and closes the file.
    struct Case {
        const char* name;
        qint64 size;
        const char* text;
    };
    // 379 bytes is one under the earlier 380-byte record, so even the earlier layout cannot read
    // it. The huge size is (kMaxCues + 1) × 416, i.e. 100001 cues.
    const Case cases[] = {
        {"short.cue", 200,
         "The Cue file has no cues! short.cue is not a cue file (200 bytes, less than one cue). "
         "It has been left as it is."},
        {"almost.cue", 379,
         "The Cue file has no cues! almost.cue is not a cue file (379 bytes, less than one cue). "
         "It has been left as it is."},
        {"huge.cue", qint64(kMaxCues + 1) * kRecordSize,
         "The Cue file holds 100001 cues, more than the 100000 a show can have. It has not been "
         "opened and is left as it is."},
    };
    const QString good = file("good.cue");
    ASSERT_TRUE(test::writeFile(good, RawRecord::sound("One", "a.wav").b));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read(good);
        ASSERT_TRUE(show.loaded());
        prompts.asked.clear();
        const QString path = file(c.name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Real bytes only up to the first 416. resize extends the file without writing, so the
            // 100001-cue case needs no real disk space.
            f.write(QByteArray(std::min<qint64>(c.size, 416), 'Z'));
            ASSERT_TRUE(f.resize(c.size)); // sparse beyond the first bytes
        }
        read(path);
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].title, "Loading Cue File error");
        EXPECT_EQ(prompts.asked[0].text, c.text);
        // The size is unchanged: none of these files is deleted or truncated.
        EXPECT_EQ(QFileInfo(path).size(), c.size);
        EXPECT_FALSE(show.loaded());
        EXPECT_FALSE(show.loadFinished());
        EXPECT_TRUE(show.path().isEmpty());
        EXPECT_FALSE(show.file().isOpen());
        QFile::remove(path);
    }
}

// 416 + 200 bytes: one whole record is read and the partial 200 are not a row.
TEST_F(ReadCuesTest, TrailingPartialRecordIsIgnored) {
    const QString path = file("partial.cue");
    ASSERT_TRUE(test::writeFile(path, RawRecord::sound("One", "a.wav").b + QByteArray(200, 'x')));
    read(path);
    EXPECT_TRUE(show.loadFinished());
    EXPECT_EQ(show.table().rowCount(), 1);
}

// The power text at offset 316 decides. "X12" is refused as an earlier version; empty, "3abc" and
// "1" are accepted.
TEST_F(ReadCuesTest, VersionCheckOnThePowerCue) {
    struct Case {
        QByteArray power;
        bool accepted;
    };
    for (const Case& c :
         {Case{"X12", false}, Case{"", true}, Case{"3abc", true}, Case{"1", true}}) {
        prompts.asked.clear();
        const QString path = file("v.cue");
        ASSERT_TRUE(test::writeFile(path, RawRecord::sound("One", "a.wav").text(316, c.power).b));
        // Cleared first so that a refused file shows as zero rows.
        show.table().clear();
        read(path);
        SCOPED_TRACE(c.power.toStdString());
        EXPECT_TRUE(show.loadFinished());
        if (c.accepted) {
            EXPECT_TRUE(prompts.asked.empty());
            EXPECT_EQ(show.table().rowCount(), 1);
        } else {
            ASSERT_EQ(prompts.asked.size(), 1u);
            EXPECT_EQ(prompts.asked[0].title, "Tessaly file mismatch");
            EXPECT_EQ(
                prompts.asked[0].text,
                "Cue file appears to be from an earlier version. Please import it before use.");
            EXPECT_EQ(show.table().rowCount(), 0); // the table keeps what it had
            EXPECT_FALSE(show.file().isOpen());
        }
    }
}

// Earlier-layout files are converted in place, and the original bytes are kept under
// legacyCopyName.
TEST_F(ReadCuesTest, EarlierLayoutIsConvertedAndKeptAsDot313) {
    // Three records of 380 bytes: the first 376 bytes of each as in the new
    // layout, four padding bytes, nothing after.
    QByteArray old;
    for (const char* d : {"First", "Second", "Third"}) {
        RawRecord r = RawRecord::sound(d, "a.wav");
        r.f32(372, 2.5f).text(316, "1");
        // The 4 padding bytes (0x77) are dropped. Each converted record is the first 376 bytes
        // followed by 40 zero bytes: 376 + 40 = 416.
        old += r.b.left(376) + QByteArray(4, '\x77');
    }
    const QString path = file("old.cue");
    ASSERT_TRUE(test::writeFile(path, old));
    read(path);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Tessaly file updated");
    EXPECT_EQ(prompts.asked[0].text,
              "Cue file was from an earlier version. It has been updated.\n\r"
              "You may want to edit each cue to check.");
    EXPECT_EQ(test::readFile(legacyCopyName(path)), old);
    const QByteArray converted = test::readFile(path);
    ASSERT_EQ(converted.size(), 3 * 416);
    EXPECT_EQ(converted.mid(416, 376), old.mid(380, 376));
    EXPECT_EQ(converted.mid(416 + 376, 40), QByteArray(40, '\0'));
    EXPECT_EQ(show.table().rowCount(), 3);
    EXPECT_EQ(show.table().description(2), "Third");
    EXPECT_EQ(show.table().cell(Col::StopTime, 0), "0");
    // No scratch file named Update.cue is left behind.
    EXPECT_FALSE(QFileInfo::exists(file("Update.cue")));
}

// Conversion never touches another show's files in the folder, and a
// conversion that cannot be written (a full disk) is said and leaves the
// file as it was, unread.
TEST_F(ReadCuesTest, ConversionLeavesOtherFilesAndFailsCleanly) {
    QByteArray old;
    // 40 × 380 = 15200 bytes, which converts to 40 × 416 = 16640.
    for (int i = 0; i < 40; ++i)
        old += RawRecord::sound("Old", "a.wav").b.left(376) + QByteArray(4, '\0');
    const QString path = file("old.cue");
    const QByteArray other = RawRecord::sound("Another show", "a.wav").b;
    ASSERT_TRUE(test::writeFile(file("Update.cue"), other));

    // The disk holds the old file's size but not the converted one's.
    ASSERT_TRUE(test::writeFile(path, old));
    {
        // The limit of 15200 + 1000 = 16200 bytes holds the old file but not the 16640-byte
        // conversion, so the write fails part way.
        test::FileSizeLimit full(old.size() + 1000);
        read(path);
    }
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Tessaly file update problem");
    EXPECT_TRUE(prompts.asked[0].text.startsWith(
        "Cue file is from an earlier version and could not be updated:\n\r"))
        << prompts.asked[0].text.toStdString();
    EXPECT_TRUE(prompts.asked[0].text.endsWith("It has been left as it was."));
    // The failed conversion leaves the file's bytes as they were, and nothing is loaded.
    EXPECT_EQ(test::readFile(path), old);
    EXPECT_FALSE(show.loaded());
    EXPECT_FALSE(show.loadFinished());
    EXPECT_EQ(show.table().rowCount(), 0);
    EXPECT_FALSE(show.file().isOpen());

    // Without the limit the same file now converts. The unrelated Update.cue keeps its bytes.
    prompts.asked.clear();
    read(path);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Tessaly file updated");
    EXPECT_EQ(show.table().rowCount(), 40);
    EXPECT_EQ(test::readFile(file("Update.cue")), other);
    EXPECT_EQ(test::readFile(legacyCopyName(path)), old);
    // Nothing but the show, its kept copy, the other show and the sound.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name).join(' ').toStdString(),
              "Update.cue a.wav old.313 old.cue");
}

TEST_F(ReadCuesTest, StartTimeInScientificRangeMeansEarlierLayout) {
    // A 416-byte record whose start time is 123456 s is taken as the earlier
    // layout: the file is converted (two 380-byte records here).
    RawRecord r = RawRecord::sound("Big", "a.wav");
    // The double at 376 lies past the earlier layout's 376 meaningful bytes. A value of 123456
    // here is what makes the file be taken as the earlier layout.
    r.f64(376, 123456.0);
    const QString path = file("big.cue");
    ASSERT_TRUE(test::writeFile(path, r.b));
    read(path);
    EXPECT_TRUE(QFileInfo::exists(legacyCopyName(path)));
    // 416 bytes holds one whole 380-byte record, so the converted file is one present record of
    // 416 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 416); // 416 bytes = one 380-byte record
}

TEST_F(ReadCuesTest, SingleEarlierRecordIsConvertedNotDeleted) {
    const QString path = file("one.cue");
    // 380 bytes is less than a present record, yet it is converted as one earlier record instead
    // of being refused as too short.
    ASSERT_TRUE(test::writeFile(path, RawRecord::sound("Only", "a.wav").b.left(380)));
    read(path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(show.table().rowCount(), 1);
    EXPECT_EQ(show.table().description(0), "Only");
}

// Only real file names are checked. Numbers, commands and URLs need no file.
TEST_F(ReadCuesTest, MissingSoundFileQuestion) {
    std::vector<RawRecord> recs;
    for (int i = 0; i < 10; ++i)
        recs.push_back(RawRecord::sound(QByteArray("Cue ") + QByteArray::number(i + 1),
                                        i == 4 ? "Gone\\Missing.WAV" : "a.wav"));
    recs[2] = RawRecord::sound("Wait", "0");                   // numeric: no file needed
    recs[3] = RawRecord::sound("DMX", "1,255").text(300, "3"); // command: no file needed
    recs[6] = RawRecord::sound("Stream", "http://radio.com/live");
    const QString path = file("ten.cue");
    ASSERT_TRUE(test::writeFile(path, test::joinRecords(recs)));

    // Answering No stops the load at the cue that asked.
    prompts.answer(BtnNo);
    read(path);
    ASSERT_EQ(prompts.asked.size(), 1u);
    const Message& m = prompts.asked[0];
    EXPECT_EQ(m.title, "Missing Sound File");
    // The path is shown in lower case, and the cue is numbered from 1 (row 4 is Cue # 5).
    EXPECT_EQ(m.text, "Unable to find file:\n\rgone\\missing.wav\n\rfor Cue # 5\n\n\r"
                      "Should loading continue?\n\r(Cancel to stop checking)");
    // Yes continues, No stops, and Cancel continues without asking again.
    EXPECT_EQ(m.buttons, unsigned(BtnYes | BtnNo | BtnCancel));
    EXPECT_EQ(show.table().rowCount(), 10);
    EXPECT_EQ(show.table().description(4), "Cue 5");
    // The table is sized for all ten cues before they are filled, so the rows after a stop exist
    // but are empty.
    for (int i = 5; i < 10; ++i)
        EXPECT_TRUE(show.table().description(i).isEmpty()) << i; // rows 6-10 present but empty

    // Cancel stops the checking for the rest of this load.
    recs[7] = RawRecord::sound("Also gone", "C:\\Show\\x.wav");
    // A second missing file, at Cue 8.
    ASSERT_TRUE(test::writeFile(path, test::joinRecords(recs)));
    prompts.asked.clear();
    prompts.answer(BtnCancel);
    read(path);
    // Cancel on Cue 5's question suppresses Cue 8's, and loading runs to the last row.
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(show.table().description(9), "Cue 10");
}

// A nested readCues on the same show returns without reading. Otherwise the hook would run again
// and nested would exceed 1.
TEST_F(ReadCuesTest, RereadWhileReadingIsSkipped) {
    const QString path = file("s.cue");
    ASSERT_TRUE(test::writeFile(path, RawRecord::sound("One", "a.wav").b));
    show.setPath(path);
    int nested = 0;
    ReadHooks hooks;
    hooks.endTableChange = [&] {
        ++nested;
        show.readCues({}); // re-entered through event processing: skipped
    };
    show.readCues(hooks);
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(show.loadFinished());
}

// Backups are named show + yyMMddhhmmss + .cue, and matching ignores letter case. Names that only
// look alike are not backups: "show2.cue" has no stamp, "show2240101120000.cue" has 13 digits
// after "show" and "show24010112000.cue" has 11.
TEST_F(ReadCuesTest, BackupRotationKeepsTwoEarlierCopies) {
    const QString path = file("show.cue");
    ASSERT_TRUE(test::writeFile(path, RawRecord::sound("One", "a.wav").b));
    for (const char* other :
         {"show240101120000.cue", "show240102120000.cue", "SHOW240103120000.cue", "show2.cue",
          "show2240101120000.cue", "show24010112000.cue"})
        ASSERT_TRUE(test::writeFile(file(other), "x"));
    read(path);
    // A fixed clock makes the new backup's name predictable: 2026-12-13 14:05:06 → "261213140506".
    show.backups().setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(14, 5, 6)); });

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(show.backups().request(show, false)); // every fifth request copies
    // The fifth request copies and resets the counter to 0.
    EXPECT_TRUE(show.backups().request(show, false));
    EXPECT_EQ(show.backups().counter(), 0);

    EXPECT_TRUE(QFileInfo::exists(file("show261213140506.cue")));
    // With the new copy in place only the two newest earlier copies remain, so the oldest, 240101,
    // is deleted.
    EXPECT_FALSE(QFileInfo::exists(file("show240101120000.cue")));
    EXPECT_TRUE(QFileInfo::exists(file("show240102120000.cue")));
    EXPECT_TRUE(QFileInfo::exists(file("SHOW240103120000.cue")));
    for (const char* kept :
         {"show.cue", "show2.cue", "show2240101120000.cue", "show24010112000.cue"})
        EXPECT_TRUE(QFileInfo::exists(file(kept))) << kept;
    EXPECT_EQ(test::readFile(file("show261213140506.cue")), test::readFile(path));
    EXPECT_TRUE(show.file().isOpen()); // re-opened after the copy

    // Forced: at once.
    show.backups().setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(14, 5, 7)); });
    // A forced request copies at once. Taking the 14:05:07 copy deletes the next oldest, 240102.
    EXPECT_TRUE(show.backups().request(show, true, false));
    EXPECT_FALSE(QFileInfo::exists(file("show240102120000.cue")));
}

// With media copying on, each referenced file is copied beside the target and its name in the copy
// becomes the bare file name. "media\tone.wav" finds media/Tone.wav ignoring case, and a ";1.5,3"
// suffix is kept.
TEST_F(ReadCuesTest, BackupSaveAsCopiesMediaAndPointsAtBareNames) {
    QDir(dir.path()).mkpath("media");
    ASSERT_TRUE(test::writeFile(file("media/Tone.wav"), "RIFFdata"));
    const QString path = file("show.cue");
    ASSERT_TRUE(test::writeFile(
        path,
        test::joinRecords({RawRecord::sound("One", "media\\tone.wav"), RawRecord::sound("Ctl", "1"),
                           RawRecord::sound("Vid", "media/Tone.wav;1.5,3").text(300, "4")})));
    read(path);
    const QString target = file("backup/new/copy.cue");
    QString error;
    // The target's folders, backup/new, do not exist beforehand.
    ASSERT_TRUE(backupSaveAs(show, target, true, &error)) << error.toStdString();
    EXPECT_EQ(test::readFile(file("backup/new/Tone.wav")), "RIFFdata");
    std::vector<CueRecord> recs;
    ASSERT_TRUE(readAllRecords(target, recs));
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].text(Field::FileName), "Tone.wav");
    EXPECT_EQ(recs[1].text(Field::FileName), "1");
    EXPECT_EQ(recs[2].text(Field::FileName), "Tone.wav;1.5,3");
    // The show's own file still holds its original relative name.
    EXPECT_EQ(test::readFile(path).mid(121, 20),
              RawRecord::sound("", "media\\tone.wav").b.mid(121, 20));
}

// A backup copy replaces a file of the same name only once it is complete:
// a full disk leaves the earlier copy, and a copy onto the show's own file
// leaves the show.
TEST_F(ReadCuesTest, BackupSaveAsNeverLosesTheFileItReplaces) {
    const QString path = file("show.cue");
    const QByteArray show3 =
        test::joinRecords({RawRecord::sound("One", "a.wav"), RawRecord::sound("Two", "a.wav"),
                           RawRecord::sound("Three", "a.wav")});
    // 3 × 416 = 1248 bytes.
    ASSERT_TRUE(test::writeFile(path, show3));
    read(path);
    const QString earlier = file("copy.cue");
    const QByteArray earlierBytes = RawRecord::sound("Old", "a.wav").b;
    ASSERT_TRUE(test::writeFile(earlier, earlierBytes));
    QString error;
    {
        // The limit of 416 + 10 = 426 bytes cannot take the 1248-byte copy. The write fails and
        // the earlier copy must survive whole.
        test::FileSizeLimit fullDisk(earlierBytes.size() + 10);
        EXPECT_FALSE(backupSaveAs(show, earlier, false, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(test::readFile(earlier), earlierBytes);
    EXPECT_EQ(test::readFile(path), show3);

    error.clear();
    // Saving onto the show's own path succeeds and leaves the same bytes.
    EXPECT_TRUE(backupSaveAs(show, path, false, &error)) << error.toStdString();
    EXPECT_EQ(test::readFile(path), show3);
}

// Damage that still loads: the show plays with repairs, the operator is told
// what was repaired, and the file is copied into the backups only once the
// repaired show has been saved.
TEST_F(ReadCuesTest, ADamagedShowIsReadWithRepairsAndNotBackedUpUntilSaved) {
    const QString path = file("damaged.cue");
    RawRecord one = RawRecord::sound("One", "a.wav");
    RawRecord two = RawRecord::sound("Two", "a.wav");
    // The length byte of the file-name field claims 200 characters where the field holds 120.
    two.b[121] = char(200); // FileName says 200 characters in a room of 120
    // A NaN stop time at 384. It is read as 0.
    two.f64(384, std::nan(""));
    // Two records plus 100 trailing bytes, a record cut short.
    const QByteArray damaged = one.b + two.b + QByteArray(100, 'x');
    ASSERT_TRUE(test::writeFile(path, damaged));
    for (const char* old : {"damaged240101120000.cue", "damaged240102120000.cue"})
        ASSERT_TRUE(test::writeFile(file(old), one.b));

    // The cut file name names no file: that question comes as well.
    auto reports = [&] {
        // Collects only the repair reports; the Missing Sound File question is asked as well.
        std::vector<QString> texts;
        for (const Message& m : prompts.asked)
            if (m.title == QLatin1String("Cue file repaired"))
                texts.push_back(m.text);
        return texts;
    };
    read(path);
    ASSERT_TRUE(show.loaded());
    EXPECT_EQ(show.table().rowCount(), 2);
    EXPECT_EQ(show.table().cell(Col::StopTime, 1).toDouble(), 0.0);
    ASSERT_EQ(reports().size(), 1u);
    const QString report = reports()[0];
    EXPECT_TRUE(report.contains("Cue 2: FileName said 200 characters, room for 120; cut"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Cue 2: StopTime was no time")) << report.toStdString();
    EXPECT_TRUE(report.contains("The last 100 bytes (a cue cut short) were left out"))
        << report.toStdString();
    // While the show was read with repairs, no backup is made, even when forced.
    EXPECT_TRUE(show.readWithRepairs());
    // Not copied, however often asked; the earlier copies stay.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(show.backups().request(show, true));
    EXPECT_EQ(earlierBackups(path).size(), 2);
    EXPECT_EQ(test::readFile(path), damaged);
    // Read again (after an edit, say): no second report.
    read(path);
    EXPECT_EQ(reports().size(), 1u);

    // Another file, then this one again: the operator saves the repaired show.
    read(file("a.wav"));
    // Reading a.wav, which is not a show, unloads this one, so the next read of the damaged file
    // reports it again.
    prompts.asked.clear();
    // With Yes as the answer, the repaired show is written: the damaged bytes go to a ".damaged"
    // copy and the file becomes 2 × 416 = 832 bytes.
    prompts.answer(BtnYes);
    read(path);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_FALSE(show.readWithRepairs());
    EXPECT_EQ(test::readFile(path + ".damaged"), damaged);
    EXPECT_EQ(QFileInfo(path).size(), 2 * 416);
    read(path);
    EXPECT_FALSE(show.readWithRepairs());
    EXPECT_EQ(show.table().rowCount(), 2);
    // The saved file reads without repairs, so a forced backup now copies.
    EXPECT_TRUE(show.backups().request(show, true));
}

// Random bytes whose first record's start time looks like the earlier layout
// are not converted: they are read as they are, with repairs.
TEST_F(ReadCuesTest, JunkIsNotTakenForTheEarlierLayout) {
    const QString path = file("junk.cue");
    RawRecord first = RawRecord::sound("One", "a.wav");
    // A start time of 1e300 at 376 would match the earlier-layout check. The second record, all
    // 0xEE bytes, makes the file plain junk.
    first.f64(376, 1e300);
    QByteArray junk(416, '\xee');
    const QByteArray bytes = first.b + junk;
    ASSERT_TRUE(test::writeFile(path, bytes));
    read(path);
    // No conversion copy: the file is read as it stands, with repairs.
    EXPECT_FALSE(QFileInfo::exists(legacyCopyName(path)));
    EXPECT_TRUE(show.loaded());
    EXPECT_TRUE(show.readWithRepairs());
    EXPECT_EQ(show.table().rowCount(), 2);
    // Reading with repairs does not rewrite the file.
    EXPECT_EQ(test::readFile(path), bytes);
}
