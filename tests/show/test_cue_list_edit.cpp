// Cue list editing on real cue files: the bytes on disk after each command,
// with the cue numbers held inside other cues following the moved records.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "show/CueListEdit.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using namespace tessaly::show;
using test::RawRecord;

namespace {

// Field offsets of the record layout.
constexpr int kDesc = 0, kFile = 121, kType = 300, kXFade = 346, kTimeLine = 364, kTrigger = 368,
              kXFadeCue = 394;

// Most tests only care about the description, so the file name defaults to a.wav.
RawRecord sound(const char* desc, const char* file = "a.wav") {
    return RawRecord::sound(desc, file);
}
// A control cue: a Sound cue whose FileName is another cue's number.
RawRecord control(const char* desc, const char* target) {
    return RawRecord::sound(desc, target);
}
// Overwrites the cue type text at offset 300; the file name defaults to x.
RawRecord typed(const char* desc, const char* type, const char* file = "x") {
    RawRecord r = RawRecord::sound(desc, file);
    r.text(kType, type);
    return r;
}
// Sets the time line flag byte and stores triggerCue, a 1-based cue number, as 32 bits; edits must
// keep it pointing at the same cue.
RawRecord timeLine(const char* desc, int triggerCue) {
    RawRecord r = RawRecord::sound(desc, "t.wav");
    r.byte(kTimeLine, 1).i32(kTrigger, triggerCue);
    return r;
}
// Marks the record as cross-fading and stores the 1-based cue number in the 16-bit field at 394.
RawRecord crossFade(const char* desc, int xfadeCue) {
    RawRecord r = RawRecord::sound(desc, "x.wav");
    r.text(kXFade, "1").i16(kXFadeCue, static_cast<std::int16_t>(xfadeCue));
    return r;
}
// Copies the raw bytes into a CueRecord so a test can hand it to CueFile::write.
CueRecord toRecord(const RawRecord& raw) {
    CueRecord r;
    std::memcpy(r.bytes().data(), raw.b.constData(), kRecordSize);
    return r;
}
// Takes r by value and returns the edited copy, so an expected record can be built inline from a
// helper's result.
RawRecord with(RawRecord r, int offset, const char* text) {
    return r.text(offset, text);
}
// XFadeCue is a 16-bit field and every other offset is written as 32 bits; with kTimeLine this
// zeroes the flag byte and the three bytes after it.
RawRecord withInt(RawRecord r, int offset, int v) {
    return offset == kXFadeCue ? r.i16(offset, static_cast<std::int16_t>(v)) : r.i32(offset, v);
}

// Each test works on show.cue in its own temporary folder. make can be called again within one
// test because expectFile closes file_ first.
class CueListEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("show.cue"));
    }
    // Writes the records back to back and opens the result through CueFile, failing the test with
    // the open error if that fails.
    void make(const std::vector<RawRecord>& records) {
        ASSERT_TRUE(test::writeFile(path_, test::joinRecords(records)));
        QString error;
        ASSERT_TRUE(file_.open(path_, &error)) << error.toStdString();
    }
    // Closes file_ before reading the bytes back, then compares the total length and each 416-byte
    // record separately, so a mismatch names the record.
    void expectFile(const std::vector<RawRecord>& records) {
        file_.close();
        const QByteArray actual = test::readFile(path_);
        const QByteArray expected = test::joinRecords(records);
        ASSERT_EQ(actual.size(), expected.size());
        for (int i = 0; i < expected.size() / 416; ++i)
            EXPECT_EQ(actual.mid(i * 416, 416), expected.mid(i * 416, 416)) << "record " << i;
    }

    QTemporaryDir dir_;
    QString path_;
    CueFile file_;
};

TEST_F(CueListEditTest, DeleteOneCueMovesLaterRecordsAndTheirReferences) {
    struct Case {
        const char* name;
        std::vector<RawRecord> before;
        int row;
        std::vector<RawRecord> after;
    };
    // Rows are 0-based and references are 1-based cue numbers: deleting row 2 removes cue 3, so a
    // reference to 4 drops to 3. References below the deleted cue stay. The file names of the type
    // 6 and 10 cues (5 and 4) are left alone even though they are above 2. A time line whose flag
    // is cleared keeps its trigger of 3.
    const std::vector<Case> cases = {
        {"control cue on 4 becomes cue 4 naming 3",
         {sound("S1-a"), sound("S2-b"), sound("S3-c"), sound("S4-d"), control("C1-stop", "4")},
         2,
         {sound("S1-a"), sound("S2-b"), sound("S4-d"), control("C1-stop", "3")}},
        {"a reference to the deleted cue itself becomes the cue before",
         {sound("S1-a"), sound("S2-b"), sound("S3-c"), sound("S4-d"), control("C1-stop", "3")},
         2,
         {sound("S1-a"), sound("S2-b"), sound("S4-d"), control("C1-stop", "2")}},
        {"references before the deleted cue and MIDI/mixer files stay; 10 becomes 9",
         {sound("S1-a"), sound("S2-b"), control("C1", "1"), typed("M1", "6", "5"),
          typed("X1", "10", "4"), control("C2", "10")},
         1,
         {sound("S1-a"), control("C1", "1"), typed("M1", "6", "5"), typed("X1", "10", "4"),
          with(control("C2", "10"), kFile, "9")}},
        {"time line and cross-fade references at or after the cue follow",
         {sound("S1"), sound("S2"), timeLine("T1", 2), timeLine("T2", 1), crossFade("X1", 2),
          crossFade("X2", 1), withInt(timeLine("T3", 3), kTimeLine, 0)},
         1,
         {sound("S1"), timeLine("T1", 1), timeLine("T2", 1), crossFade("X1", 1), crossFade("X2", 1),
          withInt(timeLine("T3", 3), kTimeLine, 0)}},
        {"the last cue is cut off",
         {sound("S1"), sound("S2"), control("C1", "2")},
         2,
         {sound("S1"), sound("S2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reopens the file through make, since expectFile closed it at the end of the
        // previous case.
        make(c.before);
        QString error;
        ASSERT_TRUE(deleteCue(file_, c.row, &error)) << error.toStdString();
        expectFile(c.after);
    }
}

// Removing the last remaining record leaves a zero-length file rather than being refused.
TEST_F(CueListEditTest, DeleteTheOnlyCueLeavesAnEmptyFile) {
    make({sound("S1")});
    ASSERT_TRUE(deleteCue(file_, 0));
    expectFile({});
}

TEST_F(CueListEditTest, DeleteRange) {
    // 4..5 of 5: cues 1..3 stay byte for byte.
    make({sound("S1"), control("C1", "2"), timeLine("T1", 1), sound("S4"), sound("S5")});
    ASSERT_TRUE(deleteCueRange(file_, 3, 4));
    expectFile({sound("S1"), control("C1", "2"), timeLine("T1", 1)});

    // 2..3 of 6: later references step down once per removed cue before
    // them.
    make({sound("S1"), sound("S2"), sound("S3"), control("C1", "5"), timeLine("T1", 4),
          crossFade("X1", 6)});
    // Rows 1..2 remove cues 2 and 3, so every reference above 3 drops by 2: 5 becomes 3, 4 becomes
    // 2 and 6 becomes 4.
    ASSERT_TRUE(deleteCueRange(file_, 1, 2));
    expectFile({sound("S1"), control("C1", "3"), timeLine("T1", 2), crossFade("X1", 4)});
}

TEST_F(CueListEditTest, InsertMakesRoomAndFixesReferences) {
    make({sound("S1"), sound("S2"), timeLine("T1", 2), crossFade("X1", 2), control("C1", "2"),
          control("C2", "1"), typed("L1", "7", "2")});
    QString error;
    // Row 1 becomes a free slot and cue numbers from 2 upward gain one. The time line, cross-fade
    // and control cues naming 2 now name 3. C2, which names 1, and the type 7 cue with file 2 keep
    // their values.
    ASSERT_TRUE(makeRoomForInsert(file_, 1, &error)) << error.toStdString();
    const RawRecord fresh = sound("S9-new", "new.wav");
    // The freed row is then filled with write, which replaces the record at that row.
    ASSERT_TRUE(file_.write(1, toRecord(fresh)));
    expectFile({sound("S1"), fresh, sound("S2"), timeLine("T1", 3), crossFade("X1", 3),
                control("C1", "3"), control("C2", "1"), typed("L1", "7", "2")});
}

TEST_F(CueListEditTest, InsertAtTheEndMovesNothing) {
    make({sound("S1"), sound("S2")});
    // A row equal to the count moves nothing; a row beyond it is refused with a message.
    ASSERT_TRUE(makeRoomForInsert(file_, 2));
    expectFile({sound("S1"), sound("S2")});
    make({sound("S1")});
    QString error;
    EXPECT_FALSE(makeRoomForInsert(file_, 3, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CueListEditTest, CopyAndPaste) {
    Scratchpad pad;
    QString error;
    make({sound("S1"), sound("S2"), control("C1", "2")});
    EXPECT_FALSE(pasteCues(file_, pad, 0, &error)) << "nothing copied yet";
    EXPECT_FALSE(error.isEmpty());

    // A single cue pasted after the last one is appended.
    ASSERT_TRUE(copyCues(file_, pad, 0, 0, false));
    // Pasting at row r puts the cues after row r, so with three cues row 2 appends.
    ASSERT_TRUE(pasteCues(file_, pad, 2, &error)) << error.toStdString();
    expectFile({sound("S1"), sound("S2"), control("C1", "2"), sound("S1")});

    // A range pasted in the middle keeps its order; references to cues
    // after the insertion point follow, cross-fades do not.
    make({sound("S1"), sound("S2"), sound("S3"), control("C1", "3"), timeLine("T1", 2),
          crossFade("X1", 3)});
    ASSERT_TRUE(copyCues(file_, pad, 0, 1, true));
    EXPECT_TRUE(pad.rangeCopied);
    // Pasting two cues after row 0 puts them at rows 1 and 2, so references to cues 3 and 2 move
    // up by two to 5 and 4, while the cross-fade keeps 3. A paste also clears rangeCopied.
    ASSERT_TRUE(pasteCues(file_, pad, 0, &error)) << error.toStdString();
    EXPECT_FALSE(pad.rangeCopied);
    expectFile({sound("S1"), sound("S1"), sound("S2"), sound("S2"), sound("S3"), control("C1", "5"),
                timeLine("T1", 4), crossFade("X1", 3)});
}

TEST_F(CueListEditTest, CopyOfMoreThanTheScratchpadHoldsIsRefused) {
    std::vector<RawRecord> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(sound(QByteArray("S" + QByteArray::number(i + 1)).constData()));
    make(many);
    Scratchpad pad;
    ASSERT_TRUE(copyCues(file_, pad, 3, 3, false));
    QString error;
    // Rows 0..16 are 17 cues, which is refused with the scratchpad's own message. The earlier
    // single copy survives the refusal, and rows 4..19 (16 cues) fit.
    EXPECT_FALSE(copyCues(file_, pad, 0, 16, true, &error));
    EXPECT_EQ(error, scratchpadTooSmallMessage(17));
    EXPECT_FALSE(pad.rangeCopied);
    EXPECT_TRUE(pad.hasSingle);
    ASSERT_TRUE(copyCues(file_, pad, 4, 19, true, &error)) << error.toStdString();
    EXPECT_EQ(pad.count, 16);
}

TEST_F(CueListEditTest, RenumberCueCalls) {
    make({sound("S1-Intro"), typed("V7-Film", "4"), typed("OSC cue", "9"), sound("Thunder-x"),
          control("stop-fade", "0"), typed("abcdef-long", "2")});
    // Each description gets a new call whose letter depends on the cue kind and which has its own
    // counter in steps of 10. Sound cues get S10, S20 and S30, the type 4 cue gets V10, and the
    // type 9 cue and the control cue get C10 and C20. Short calls before the dash (S1, V7, stop)
    // are replaced, while Thunder and abcdef are kept and the new call is put in front.
    ASSERT_TRUE(renumberCueCalls(file_, 10));
    expectFile({with(sound("S1-Intro"), kDesc, "S10-Intro"),
                with(typed("V7-Film", "4"), kDesc, "V10-Film"),
                with(typed("OSC cue", "9"), kDesc, "C10-OSC cue"),
                with(sound("Thunder-x"), kDesc, "S20-Thunder-x"),
                with(control("stop-fade", "0"), kDesc, "C20-fade"),
                with(typed("abcdef-long", "2"), kDesc, "S30-abcdef-long")});

    // The result is held to 120 characters, the description field's capacity.
    EXPECT_EQ(renumberedDescription(QString(130, QLatin1Char('z')), "S1").size(), 120);
    make({});
    // A file with no records renumbers without error.
    EXPECT_TRUE(renumberCueCalls(file_, 1));
    expectFile({});
}

TEST(CueCall, NextAutomaticCueCall) {
    struct Case {
        const char* last;
        int count;
        int step;
        const char* expected;
    };
    // The call is the part before the dash and is at most five characters long (Thund counts,
    // Thunder does not). step is added to its trailing number, so AB9 gives AB10, S4 with step 5
    // gives S9, and Q1.5 gives Q2. A call with no number (X) or with three letters (ABC3) comes
    // back unchanged. A count of 0 or 1 restarts at S1, and a description with no usable call
    // gives an empty string.
    const Case cases[] = {
        {"AB9-Door slam", 5, 1, "AB10"}, {"X-Door slam", 5, 1, "X"},
        {"S4-Rain", 5, 5, "S9"},         {"12-Rain", 5, 2, "14"},
        {"Q1.5-half", 3, 1, "Q2"},       {"ABC3-three letters", 3, 1, "ABC3"},
        {"S4-Rain", 1, 1, "S1"},         {"", 0, 1, "S1"},
        {"Rain on the roof", 3, 1, ""},  {"Thunder-x", 3, 1, ""},
        {"Thund-x", 3, 1, "Thund"},      {"-no call", 3, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextCueCall(c.last, c.count, c.step), c.expected) << c.last;
}

TEST_F(CueListEditTest, AutoCueCallReadsTheLastRecord) {
    make({sound("S1-a"), sound("AB9-b")});
    // The call is worked out from the description of the record at row 1, the last one here.
    EXPECT_EQ(autoCueCall(file_, 1), "AB10");
}

// With no file open, every command fails and sets error. Once the file is open, a row or range
// reaching past the single record fails and the file is left as it was.
TEST_F(CueListEditTest, CommandsOnAClosedFileFailWithAMessage) {
    Scratchpad pad;
    QString error;
    EXPECT_FALSE(deleteCue(file_, 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(renumberCueCalls(file_, 1, &error));
    EXPECT_FALSE(copyCues(file_, pad, 0, 0, false, &error));
    make({sound("S1")});
    EXPECT_FALSE(deleteCue(file_, 1, &error));
    EXPECT_FALSE(deleteCueRange(file_, 0, 1, &error));
    expectFile({sound("S1")});
}

} // namespace
