// The file tools on real files in a temporary folder: imports of the two
// earlier layouts, append, relocation, creation from files, the playlist of
// a folder and the exports, checked byte by byte or read back as a
// spreadsheet would.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "show/CueFile.h"
#include "show/CueTable.h"
#include "show/tools/AppendCueFile.h"
#include "show/tools/CreateFromFiles.h"
#include "show/tools/Exports.h"
#include "show/tools/ImportOldLayout.h"
#include "show/tools/PlaylistFromFolder.h"
#include "show/tools/Relocate.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using namespace tessaly::show;
using namespace tessaly::show::tools;
using test::RawRecord;

namespace {

// Defaults the import tools write into fields an old layout lacks. The expected records carry
// several of them: fadeDur 12 at offset 268, cueType "2" at 300 and advance "1" at 303, with
// textColor 255 at 308 and bgndColor at 312 in importedBase. If a value changes here, change the
// expectations to match.
RecordDefaults testDefaults() {
    RecordDefaults d;
    d.fadeDur = 12;
    d.cueType = "2";
    d.advance = "1";
    d.textColor = 255;
    d.bgndColor = -16777201;
    d.device = "3";
    d.speakers = 5;
    d.masterLevel = 70;
    return d;
}

// A raw record of an earlier layout.
struct OldRecord {
    // The record's bytes, sized for the layout under test (328 or 308) and zero-filled, so any
    // field a test leaves unset reads as zero or as an empty text.
    QByteArray b;
    explicit OldRecord(int size) : b(size, '\0') {}
    // Writes a length-prefixed text: the length byte at `at`, the characters from at + 1. Passing
    // lengthByte lets the byte disagree with the characters, e.g. 250 over 100 'd's, to model a
    // damaged record.
    OldRecord& text(int at, const QByteArray& s, int lengthByte = -1) {
        b[at] = static_cast<char>(lengthByte < 0 ? s.size() : lengthByte);
        std::memcpy(b.data() + at + 1, s.constData(), s.size());
        return *this;
    }
    // Little-endian, lowest byte first: -20 is written as EC FF FF FF.
    OldRecord& i32(int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
        return *this;
    }
};

// The fields every imported record shares, from testDefaults().
RawRecord importedBase() {
    // Bytes every record shares after an import with testDefaults(). Each test starts from this
    // and then sets the per-record fields it expects.
    RawRecord e;
    e.i32(292, -20).i32(308, 255).i32(312, -16777201);
    e.text(340, "3").text(342, "0").text(344, "1").text(346, "0");
    e.i16(360, 100).i16(362, 100);
    return e;
}

// EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT. A failed write
// is reported and the path is still returned.
QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(test::writeFile(path, bytes));
    return path;
}

// Checks the size first so the indexing below stays inside the file. It then stops at the first
// differing byte and names its record and offset.
void expectRecords(const QByteArray& file, const std::vector<RawRecord>& expected) {
    ASSERT_EQ(file.size(), static_cast<qsizetype>(expected.size()) * kRecordSize);
    for (size_t i = 0; i < expected.size(); ++i)
        for (int at = 0; at < kRecordSize; ++at)
            ASSERT_EQ(static_cast<unsigned char>(file[i * kRecordSize + at]),
                      static_cast<unsigned char>(expected[i].b[at]))
                << "record " << i << " byte " << at;
}

} // namespace

TEST(ImportOldLayout, ThreeRecordsOf328BytesGiveThePresentLayoutWithTheDefaults) {
    QTemporaryDir dir;
    QByteArray old;
    // The 328-byte layout: description at 0, file name at 101, the five level values at 204-220
    // and the loop code at 224. In the present layout these appear at 121, 244-260 and 264.
    old += OldRecord(328)
               .text(0, "S1-Intro")
               .text(101, "C:\\Show\\intro.wav")
               .i32(204, 70)
               .i32(208, 60)
               .i32(212, 50)
               .i32(216, 40)
               .i32(220, 15)
               .text(224, "1")
               .b;
    // Damaged: length bytes beyond the capacities, levels out of range, a
    // loop code of another kind.
    old += OldRecord(328)
               .text(0, QByteArray(100, 'd'), 250)
               .text(101, QByteArray(102, 'f'), 110)
               .i32(204, 500)
               .i32(208, -3)
               .i32(212, 100)
               .i32(216, 0)
               .i32(220, -7)
               .text(224, "9")
               .b;
    // Only names set: its zero values stay zero, and its empty loop code becomes "0".
    old += OldRecord(328).text(0, "third").text(101, "3").b;
    const QString from = writeTemp(dir, "old.cue", old);
    const QString to = dir.filePath("new.cue");

    ASSERT_TRUE(importOldLayout(OldLayout::Tessaly328, from, to, testDefaults()).done());

    // Every imported record gets the default fade (12), type "2" and advance "1" in the present
    // layout, plus "0" at 306.
    std::vector<RawRecord> expected(3, importedBase());
    for (RawRecord& e : expected)
        e.i32(268, 12).text(300, "2").text(303, "1").text(306, "0");
    expected[0].text(0, "S1-Intro").text(121, "C:\\Show\\intro.wav");
    expected[0].i32(244, 70).i32(248, 60).i32(252, 50).i32(256, 40).i32(260, 15).text(264, "1");
    // The damaged length bytes (250 and 110) are not kept: each text keeps the characters that
    // were written, 100 and 102.
    expected[1].text(0, QByteArray(100, 'd')).text(121, QByteArray(102, 'f'));
    // The levels are held to 0..100: 500 becomes 100 and -3 becomes 0. The loop code "9" and the
    // -7 at 220 both end as 0 ("0" for the code).
    expected[1].i32(244, 100).i32(248, 0).i32(252, 100).text(264, "0");
    expected[2].text(0, "third").text(121, "3").text(264, "0");
    const QByteArray result = test::readFile(to);
    // Three records of the present 416 bytes: 3 × 416 = 1248.
    EXPECT_EQ(result.size(), 1248);
    expectRecords(result, expected);
}

TEST(ImportOldLayout, A308ByteRecordKeepsItsEffectsTypeAndAdvance) {
    QTemporaryDir dir;
    // The 308-byte layout already puts the file name at 121 and most values at their present
    // offsets. Only the type and advance texts at 302 and 304 are moved.
    OldRecord r(308);
    r.text(0, "V2-Film").text(121, "film.mp4;0,100");
    r.i32(244, 90).i32(248, 80).i32(252, 70).i32(256, 60).i32(260, 5).text(264, "2");
    r.i32(268, -30); // auto fade
    for (int i = 0; i < 5; ++i)
        r.i32(272 + 4 * i, i - 2);
    r.i32(292, -10).i32(296, 1200);
    r.text(300, "4").text(302, "3").text(304, "1");
    // The second record is empty except for an unknown type "Z".
    const QString from = writeTemp(dir, "pro.cue", r.b + OldRecord(308).text(300, "Z").b);
    const QString to = dir.filePath("new.cue");

    ASSERT_TRUE(importOldLayout(OldLayout::TessalyPro308, from, to, testDefaults()).done());

    RawRecord e = importedBase();
    e.text(0, "V2-Film").text(121, "film.mp4;0,100");
    e.i32(244, 90).i32(248, 80).i32(252, 70).i32(256, 60).i32(260, 5).text(264, "2");
    e.i32(268, -30).i32(272, -2).i32(276, -1).i32(280, 0).i32(284, 1).i32(288, 2);
    // The 302 and 304 texts land at 303 and 306. Everything else is at the same offset as in the
    // old record.
    e.i32(292, -10).i32(296, 1200).text(300, "4").text(303, "3").text(306, "1");
    // A record of empty texts and an unknown type takes the defaults.
    RawRecord blank = importedBase();
    // The empty record takes the defaults for type and advance, a "0" loop code and 0 at 292,
    // overriding importedBase's -20.
    blank.text(264, "0").i32(292, 0).text(300, "2").text(303, "1").text(306, "0");
    expectRecords(test::readFile(to), {e, blank});
}

// That version's Sound cues were of two kinds, "0" and "1" (played alone or
// under the others): both are Sound cues now, whatever type new cues start
// with.
TEST(ImportOldLayout, TheOldSoundCueCodesBecomeSoundCues) {
    QTemporaryDir dir;
    const struct {
        const char* code;
        const char* imported;
    } cases[] = {{"0", "2"}, {"1", "2"}, {"2", "2"}, {"4", "4"}, {"9", "9"}, {"Z", "4"}};
    // Worked cases: "0" and "1" become "2", the present Sound code, even though new cues default
    // to "4". "2", "4" and "9" are kept. Only the unknown "Z" takes the default "4".
    QByteArray old;
    for (const auto& c : cases)
        old += OldRecord(308).text(0, "S").text(121, "song.wav").text(300, c.code).b;
    const QString from = writeTemp(dir, "pro.cue", old);
    const QString to = dir.filePath("new.cue");
    RecordDefaults d = testDefaults();
    d.cueType = "4"; // new cues start as Video cues
    ASSERT_TRUE(importOldLayout(OldLayout::TessalyPro308, from, to, d).done());
    std::vector<CueRecord> records;
    ASSERT_TRUE(readAllRecords(to, records, nullptr));
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].text(Field::CueType), QLatin1String(cases[i].imported))
            << "old code " << cases[i].code;
}

// Each failing case must also leave no output file behind.
TEST(ImportOldLayout, BadFilesAreRefusedAndNothingIsWritten) {
    QTemporaryDir dir;
    const QString to = dir.filePath("new.cue");
    // 327 bytes is one short of a record, and 416 bytes (one present record) is 328 + 88. Neither
    // divides by 328.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"empty", QByteArray(), "has no cues"},
        {"one byte short", QByteArray(327, '\0'), "not a whole number of 328-byte cues"},
        {"a present cue file", QByteArray(416, '\0'), "not a whole number of 328-byte cues"},
    };
    for (const auto& c : cases) {
        const QString from = writeTemp(dir, "old.cue", c.bytes);
        const ToolResult r = importOldLayout(OldLayout::Tessaly328, from, to, testDefaults());
        EXPECT_EQ(r.outcome, ToolResult::Outcome::Failed) << c.what;
        EXPECT_TRUE(r.message.contains(QLatin1String(c.says)))
            << c.what << ": " << r.message.toStdString();
        EXPECT_FALSE(QFile::exists(to)) << c.what;
    }
    const QString from = writeTemp(dir, "old.cue", OldRecord(328).b);
    // Importing a file onto itself is refused with a title, and the source bytes stay as they
    // were.
    const ToolResult same = importOldLayout(OldLayout::Tessaly328, from, from, testDefaults());
    EXPECT_EQ(same.title, "Unable to Import");
    EXPECT_EQ(test::readFile(from), OldRecord(328).b);
    // A source that does not exist fails as well.
    EXPECT_FALSE(
        importOldLayout(OldLayout::Tessaly328, dir.filePath("missing.cue"), to, testDefaults())
            .done());
}

// Cue references inside the appended file are shifted by the ten cues already in the show. Numbers
// that are not cue references are not shifted.
TEST(AppendCueFile, FiveCuesAfterTenKeepNamingTheirOwnCues) {
    QTemporaryDir dir;
    std::vector<RawRecord> first, added;
    for (int i = 0; i < 10; ++i)
        first.push_back(RawRecord::sound("A" + QByteArray::number(i + 1), "a.wav"));
    for (int i = 0; i < 5; ++i)
        added.push_back(RawRecord::sound("B" + QByteArray::number(i + 1), "b.wav"));
    added[1].text(121, "2").text(342, "3");           // control cue: fade cue 2
    added[2].text(346, "1").i16(394, 1);              // cross-fades cue 1 out
    added[3].byte(364, 1).i32(368, 3).f32(372, 2.5f); // starts 2.5 s into cue 3
    added[4].text(121, "40").text(300, "6");          // MIDI: its number is its own
    const QString showPath = writeTemp(dir, "show.cue", test::joinRecords(first));
    const QString addedPath = writeTemp(dir, "more.cue", test::joinRecords(added));

    // The worked shifts below: file-name reference 2 → 12, cross-fade target 1 → 11, start-in cue
    // 3 → 13. The MIDI "40" and the plain sound records are unchanged.
    ASSERT_TRUE(appendCueFile(showPath, addedPath).done());

    std::vector<RawRecord> expected = first;
    for (RawRecord r : added)
        expected.push_back(r);
    expected[11].text(121, "12");
    expected[12].i16(394, 11);
    expected[13].i32(368, 13);
    expectRecords(test::readFile(showPath), expected);
    // The appended file itself is read, not modified.
    EXPECT_EQ(test::readFile(addedPath), test::joinRecords(added));
}

// The appended show's relative media names name files beside that show: they
// are rewritten to be read from this show's folder, or made absolute when
// the file is not under it. Names that are no files stay as they are.
TEST(AppendCueFile, RelativeMediaNamesAreRewrittenForThisShowsFolder) {
    // Traced result: from show/more, "sounds\b.wav" becomes "more/sounds/b.wav" with a forward
    // slash. A ";0,120" suffix stays after the rewritten name. Absolute "/abs/c.wav" and DMX
    // "1@255" are untouched.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("show"));
    QDir().mkpath(dir.filePath("show/more/sounds"));
    QDir().mkpath(dir.filePath("elsewhere"));
    const QString showPath =
        writeTemp(dir, "show/show.cue", test::joinRecords({RawRecord::sound("A1", "a.wav")}));
    std::vector<RawRecord> added = {
        RawRecord::sound("B1", "sounds\\b.wav"), RawRecord::sound("B2", "film.mp4;0,120"),
        RawRecord::sound("B3", "/abs/c.wav"),    RawRecord::sound("B4", "7"),
        RawRecord::sound("B5", "1@255"),
    };
    added[1].text(300, "4");
    added[3].text(342, "3"); // a control cue: fade cue 7
    added[4].text(300, "3"); // DMX
    const QString inside = writeTemp(dir, "show/more/more.cue", test::joinRecords(added));
    const QString outside = writeTemp(dir, "elsewhere/other.cue", test::joinRecords(added));

    // The first append adds five cues after one, so the control cue's 7 becomes 8.
    ASSERT_TRUE(appendCueFile(showPath, inside).done());
    // The second append comes after six cues, so its 7 becomes 13. Its relative names become
    // absolute under "elsewhere", because that folder is not under the show's.
    ASSERT_TRUE(appendCueFile(showPath, outside).done());
    std::vector<CueRecord> records;
    ASSERT_TRUE(readAllRecords(showPath, records, nullptr));
    // 1 original + 5 + 5 appended.
    ASSERT_EQ(records.size(), 11u);
    const QString elsewhere = QDir(dir.filePath("elsewhere")).absolutePath();
    const QStringList expected = {
        "a.wav", "more/sounds/b.wav",         "more/film.mp4;0,120",         "/abs/c.wav", "8",
        "1@255", elsewhere + "/sounds/b.wav", elsewhere + "/film.mp4;0,120", "/abs/c.wav", "13",
        "1@255"};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].text(Field::FileName), expected[static_cast<qsizetype>(i)]) << i;
}

TEST(AppendCueFile, AnEarlierVersionOrEmptyFileLeavesTheShowAlone) {
    QTemporaryDir dir;
    const QByteArray show = RawRecord::sound("A1", "a.wav").b;
    const QString showPath = writeTemp(dir, "show.cue", show);
    // The power field at 316 holding "X12" marks the earlier version, as in the read test's
    // version check.
    RawRecord old = RawRecord::sound("X", "x.wav");
    old.text(316, "X12");
    // Both an earlier-version file and an empty one must fail with the show file byte-for-byte
    // unchanged.
    for (const QByteArray& bytes : {old.b, QByteArray()}) {
        const QString addedPath = writeTemp(dir, "other.cue", bytes);
        EXPECT_FALSE(appendCueFile(showPath, addedPath).done());
        EXPECT_EQ(test::readFile(showPath), show);
    }
}

// Each name is matched by its last path part anywhere under the media folder, ignoring letter
// case, and the name on disk is written back. The text after ';' is kept.
TEST(Relocate, WindowsPathsFindTheirFilesUnderALinuxFolder) {
    QTemporaryDir dir;
    const QString media = dir.filePath("media");
    QDir().mkpath(media + "/sub/deeper");
    QDir().mkpath(media + "/.hidden");
    test::writeFile(media + "/sub/song.mp3", "x");
    test::writeFile(media + "/sub/deeper/Film.MP4", "x");
    test::writeFile(media + "/.hidden/gone.wav", "x");
    test::writeFile(media + "/Intro.wav", "x");

    std::vector<RawRecord> recs = {
        RawRecord::sound("S1", "C:\\Shows\\Old\\song.mp3;2"),
        RawRecord::sound("S2", "D:\\film.mp4;0,100"), // other letter case on disk
        RawRecord::sound("S3", "intro.wav"),
        RawRecord::sound("S4", "C:\\x\\gone.wav"), // only in a hidden folder
        RawRecord::sound("C5", "2"),               // a command
    };
    recs[4].text(342, "3");
    const QString cue = writeTemp(dir, "show.cue", test::joinRecords(recs));

    // S4's file exists only under a hidden folder, so it is not found. The run still completes,
    // with the name listed in the message.
    const ToolResult r = relocateCueFile(cue, media);
    ASSERT_TRUE(r.done()) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains("gone.wav"));

    std::vector<RawRecord> expected = recs;
    // Clears the whole 121-byte file-name field (offsets 121-241) before writing the new name, so
    // no old characters remain after it.
    expected[0].b.replace(121, 121, QByteArray(121, '\0'));
    expected[0].text(121, (media + "/sub/song.mp3;2").toUtf8());
    expected[1].b.replace(121, 121, QByteArray(121, '\0'));
    expected[1].text(121, (media + "/sub/deeper/Film.MP4;0,100").toUtf8());
    expected[2].b.replace(121, 121, QByteArray(121, '\0'));
    expected[2].text(121, (media + "/Intro.wav").toUtf8());
    const QByteArray out = test::readFile(cue);
    // Relocation never adds or removes records: five in, five out.
    ASSERT_EQ(out.size(), 5 * kRecordSize);
    // Bytes beyond a text's length are not significant: compare the fields.
    std::vector<CueRecord> got;
    ASSERT_TRUE(readAllRecords(cue, got));
    for (size_t i = 0; i < recs.size(); ++i) {
        CueRecord want;
        std::memcpy(want.bytes().data(), expected[i].b.constData(), kRecordSize);
        EXPECT_EQ(got[i].text(Field::FileName), want.text(Field::FileName)) << i;
        // Bytes 242-415 (174 bytes) are everything after the file-name field. They must come
        // through unchanged.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got[i].bytes().data()) + 242, 174),
                  expected[i].b.mid(242))
            << i;
    }
}

// Two files named song.mp3 make the match ambiguous. The tool fails, quotes the name and a
// candidate path, and writes nothing.
TEST(Relocate, TwoFilesOfTheSameNameStopWithAMessageAndTheShowStaysWhole) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("m/a"));
    QDir().mkpath(dir.filePath("m/b"));
    test::writeFile(dir.filePath("m/a/song.mp3"), "1");
    test::writeFile(dir.filePath("m/b/song.mp3"), "2");
    const QByteArray show = RawRecord::sound("S1", "C:\\song.mp3").b;
    const QString cue = writeTemp(dir, "show.cue", show);

    const ToolResult r = relocateCueFile(cue, dir.filePath("m"));
    EXPECT_EQ(r.outcome, ToolResult::Outcome::Failed);
    // The message names one of the candidate paths, m/a/song.mp3.
    EXPECT_TRUE(r.message.contains("\"song.mp3\"")) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(dir.filePath("m/a/song.mp3")));
    EXPECT_EQ(test::readFile(cue), show);

    // Cancelled part way: unchanged as well.
    EXPECT_EQ(relocateCueFile(cue, dir.filePath("m"), [](int, int) { return false; }).outcome,
              ToolResult::Outcome::Cancelled);
    // A progress callback returning false cancels the run. The outcome is Cancelled, not Failed,
    // and the file is unchanged.
    EXPECT_EQ(test::readFile(cue), show);
}

namespace {

// Builds the table straight from raw records, without a file: beginRebuild sizes it, then each row
// is set from its record.
CueTable tableOf(const std::vector<RawRecord>& recs) {
    CueTable t;
    t.beginRebuild(static_cast<int>(recs.size()));
    for (size_t i = 0; i < recs.size(); ++i) {
        CueRecord r;
        std::memcpy(r.bytes().data(), recs[i].b.constData(), kRecordSize);
        t.setRowFromRecord(static_cast<int>(i), r, {});
    }
    return t;
}

// The rows of a CSV file as Python's csv module reads them, one JSON list a line.
QStringList readWithPythonCsv(const QString& path) {
    // No python3 gives an empty list. The caller skips the test before relying on the rows.
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        return {};
    QProcess p;
    // The file is decoded as cp1252, so bytes written as Latin-1 accents read back as "Été" and
    // "café.wav". Each row is printed as one JSON list.
    p.start(python, {"-c",
                     "import csv,json,sys\n"
                     "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                     "    for row in csv.reader(f):\n"
                     "        print(json.dumps(row, ensure_ascii=False))\n",
                     path});
    // Waits at most 30 seconds. Empty lines are dropped when the output is split.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(Exports, CsvReadsBackInASpreadsheetReader) {
    if (QStandardPaths::findExecutable("python3").isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    // A description with quotes and a comma, and a path with a comma. The export must quote both
    // for the reader to keep them as single fields.
    RawRecord sound = RawRecord::sound("S1-Say \"hi\", then go", "C:\\a,b\\x.wav");
    sound.i32(268, -25).text(264, "1").i32(332, 3).text(306, "1").i32(328, 2);
    RawRecord midi = RawRecord::sound("M1", "90 40 7F");
    midi.text(300, "6").text(303, "9");
    RawRecord dmx = RawRecord::sound("D1", "1@255,2@0");
    dmx.text(300, "3");
    RawRecord accented = RawRecord::sound("\xC9t\xE9", "caf\xE9.wav");
    const CueTable t = tableOf({sound, midi, dmx, accented});
    const QString path = dir.filePath("show.csv");
    ASSERT_TRUE(exportCsv(t, path).done());
    // Inner quotes are doubled and the field is wrapped in quotes.
    EXPECT_TRUE(test::readFile(path).contains("\"S1-Say \"\"hi\"\", then go\""));
    EXPECT_TRUE(test::readFile(path).endsWith("\r\n"));

    const QStringList rows = readWithPythonCsv(path);
    // The header plus one row for each of the four cues.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(
        rows[0],
        R"(["Cue Name", " Cue Sound File", " SVR", " SVL", " EVR", " EVL", " Cross", " Loop", )"
        R"(" EQ1", " EQ2", " EQ3", " EQ4", " EQ5", " RB1", " RB2", " Fade", " A-Fade", )"
        R"(" Type", " Advance", " A-Play", " Spkrs", " F key", " Output", " DMX"])");
    // The -25 at 268 prints as Fade 25 with A-Fade Yes: a negative fade is an auto fade, as in the
    // 308-byte import test. Loop code "1" shows as Yes.
    EXPECT_EQ(rows[1], R"(["S1-Say \"hi\", then go", "C:\\a,b\\x.wav", "80", "80", "80", "80", )"
                       R"("0", "Yes", "0", "0", "0", "0", "0", "0", "0", "25", "Yes", "Inde", )"
                       R"("None", "Yes", "Rear", "F3", "1"])");
    // A MIDI cue has no type field and an advance of its own no name.
    EXPECT_EQ(rows[2], R"(["M1", "90 40 7F", "80", "80", "80", "80", "0", "No", "0", "0", "0", )"
                       R"("0", "0", "0", "0", "0", "No", "No", "All", "", "1"])");
    // Rows are not padded to the header's 24 columns. The sound row has 23 and the MIDI row 21.
    // Only the DMX row fills the last column, repeating its file name.
    EXPECT_EQ(rows[3], R"(["D1", "1@255,2@0", "80", "80", "80", "80", "0", "No", "0", "0", "0", )"
                       R"("0", "0", "0", "0", "0", "No", "DVD", "None", "No", "All", "", "1", )"
                       R"("1@255,2@0"])");
    // The Latin-1 bytes C9 and E9 come back as É and é through the cp1252 reader.
    EXPECT_TRUE(rows[4].startsWith(QString::fromUtf8(R"(["Été", "café.wav")")))
        << rows[4].toStdString();
}

// The descriptions file is named after the show with ".txt" added.
TEST(Exports, DescriptionsListEachCueWithItsFileUnlessItIsACueNumber) {
    QTemporaryDir dir;
    RawRecord control = RawRecord::sound("C2-Fade intro", "1");
    control.text(342, "3");
    const CueTable t = tableOf({RawRecord::sound("S1-Intro", "intro.wav"), control});
    const QString path = descriptionsPath(dir.filePath("show.cue"));
    EXPECT_TRUE(path.endsWith("show.cue.txt"));
    const ToolResult r = exportDescriptions(t, path);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.message, "Cue descriptions saved to:\n\r" + path);
    // A "Next Track" line opens the file and every line ends in CRLF. A cue whose file name is a
    // cue number (the control cue) lists its description alone; the others list description, two
    // spaces, "--", two spaces, then the file.
    EXPECT_EQ(test::readFile(path), "Next Track\r\nS1-Intro  --  intro.wav\r\nC2-Fade intro\r\n");
}

// Both a folder without write permission and a path through a plain file must fail, naming the
// path in the message.
TEST(Exports, AFolderThatCannotBeWrittenFailsWithAMessage) {
    QTemporaryDir dir;
    // A read-only folder (root ignores its permissions) and a "folder" that
    // is a file: neither takes the export.
    QDir().mkpath(dir.filePath("ro"));
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
    test::writeFile(dir.filePath("plain"), "x");
    for (const QString& path : {dir.filePath("ro/show.csv"), dir.filePath("plain/show.csv")}) {
        // If the probe file can be written the permission is not enforced (as for root), so this
        // case is skipped instead of failing.
        if (path.contains("/ro/") && test::writeFile(path + ".probe", "probe"))
            continue;
        const ToolResult r = exportCsv(tableOf({RawRecord::sound("S1", "a.wav")}), path);
        EXPECT_EQ(r.outcome, ToolResult::Outcome::Failed) << path.toStdString();
        EXPECT_TRUE(r.message.contains(path));
    }
    // Gives the write permission back so QTemporaryDir can delete the folder.
    QFile::setPermissions(dir.filePath("ro"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
