// Moving a cue one place: the two records change places on disk and the first
// later cue that refers to either of them by number follows.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "show/CueMove.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using test::RawRecord;

namespace {

// Writes the code as text at byte 300, as EditorFixture's typed does.
RawRecord typed(RawRecord r, const QByteArray& code) {
    return r.text(300, code);
}
RawRecord sound(const char* name) {
    return RawRecord::sound(name, "a.wav");
}
// The target number goes in as text in the file field, with "3" at byte 342, as EditorFixture's
// controlCue builds it.
RawRecord control(const char* name, int target) {
    return RawRecord::sound(name, QByteArray::number(target)).text(342, "3");
}
// Sets byte 364 to 1 and writes the target as a 32-bit number at byte 368.
RawRecord timed(const char* name, int target) {
    return sound(name).byte(364, 1).i32(368, target);
}
// Writes "1" at byte 346 and the target as a 16-bit number at byte 394.
RawRecord crossFading(const char* name, int target) {
    return sound(name).text(346, "1").i16(394, static_cast<std::int16_t>(target));
}

class CueMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("show.cue");
    }
    // Writes `before`, runs the move and returns the file.
    QByteArray run(const std::vector<RawRecord>& before, bool up, int k) {
        EXPECT_TRUE(test::writeFile(path, test::joinRecords(before)));
        show::CueFile file;
        EXPECT_TRUE(file.open(path));
        QString error;
        EXPECT_TRUE(up ? show::moveCueUp(file, k, &error) : show::moveCueDown(file, k, &error))
            << error.toStdString();
        file.close();
        return test::readFile(path);
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(CueMoveTest, MovingCue3UpFixesTheFirstLaterActionCueOnly) {
    const std::vector<RawRecord> before = {sound("S1"), sound("S2"), sound("S3"),
                                           control("C on 2", 2), control("C2 on 2", 2)};
    // S2 is cue 2 and becomes cue 3, so the first control cue naming 2 is changed to name 3. The
    // second one still names 2, because only the first later reference is fixed.
    const QByteArray after = run(before, true, 2); // Movecueup(2): records 1 and 2
    const std::vector<RawRecord> expected = {sound("S1"), sound("S3"), sound("S2"),
                                             control("C on 2", 3), control("C2 on 2", 2)};
    EXPECT_EQ(after, test::joinRecords(expected));
}

TEST_F(CueMoveTest, ReferenceFixUpCases) {
    struct Case {
        const char* name;
        std::vector<RawRecord> before;
        int first; // records first and first + 1 change places (Movecuedown)
        std::vector<RawRecord> expected;
    };
    const std::vector<Case> cases = {
        {"control cue naming the upper cue gets the lower number",
         {sound("A"), sound("B"), control("C", 1)},
         0,
         {sound("B"), sound("A"), control("C", 2)}},
        {"a time line cue follows",
         {sound("A"), sound("B"), sound("X"), timed("T", 2)},
         0,
         {sound("B"), sound("A"), sound("X"), timed("T", 1)}},
        {"a cross-fade follows",
         {sound("A"), sound("B"), crossFading("F", 1)},
         0,
         {sound("B"), sound("A"), crossFading("F", 2)}},
        {"a control cue on another cue ends the scan",
         {sound("A"), sound("B"), sound("Z"), control("C", 3), timed("T", 1)},
         0,
         {sound("B"), sound("A"), sound("Z"), control("C", 3), timed("T", 1)}},
        {"a MIDI command that looks like a number is no reference",
         {sound("A"), sound("B"), typed(RawRecord::sound("M", "1"), "6"), control("C", 1)},
         0,
         {sound("B"), sound("A"), typed(RawRecord::sound("M", "1"), "6"), control("C", 2)}},
        {"the later cue of the pair matching ends the scan without a write",
         {sound("A"), control("B on 1", 1), control("C on 1", 1)},
         0,
         {control("B on 1", 1), sound("A"), control("C on 1", 1)}},
        {"the last cue cannot move down", {sound("A"), sound("B")}, 1, {sound("A"), sound("B")}},
    };
    // Every case writes over the same show.cue, and SCOPED_TRACE labels any failure with the
    // case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.before, false, c.first), test::joinRecords(c.expected));
    }
}

TEST_F(CueMoveTest, FirstCueCannotMoveUp) {
    const std::vector<RawRecord> before = {sound("A"), sound("B")};
    // run also checks that the call returns true, so moving the first cue up counts as success and
    // leaves every byte as it was.
    EXPECT_EQ(run(before, true, 0), test::joinRecords(before));
}

TEST_F(CueMoveTest, RecordsKeepTheirReservedBytes) {
    RawRecord a = sound("A");
    // After record 1 moves up, A is the second record, and its bytes from offset 416 must match
    // a.b exactly, including the two bytes set here.
    a.byte(400, 0x5a).byte(243, 0x11);
    const QByteArray after = run({a, sound("B")}, true, 1);
    EXPECT_EQ(after.mid(416), a.b);
}
