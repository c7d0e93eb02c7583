// Records built byte by byte at the layout's offsets, read into the table and
// written back unchanged.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "show/CueFile.h"
#include "show/CueRecord.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using namespace tessaly::show;
using test::RawRecord;

namespace {
// Every field gets a distinct value at its offset, with texts written as a length byte followed by
// characters, so a misplaced or swapped column shows up as a wrong value.
RawRecord everyField() {
    RawRecord r;
    r.text(0, "S1-Intro music").text(121, "music\\intro.wav");
    r.i32(244, 70).i32(248, 60).i32(252, 50).i32(256, 40).i32(260, 25);
    r.text(264, "1").i32(268, -30);
    r.i32(272, -15).i32(276, -3).i32(280, 0).i32(284, 6).i32(288, 15);
    r.i32(292, -20).i32(296, 3000);
    r.text(300, "2").text(303, "1").text(306, "1");
    r.i32(308, 255).i32(312, -16777201).text(316, "3 2");
    r.i32(328, 33825).i32(332, 13).i32(336, 77);
    r.text(340, "2").text(342, "7").text(344, "0").text(346, "1");
    r.i32(348, 5).i32(352, 40);
    r.i16(356, 10).i16(358, 20).i16(360, 90).i16(362, 80);
    r.byte(364, 1).i32(368, 3).f32(372, 12.5f);
    r.f64(376, 1.25).f64(384, 183.456).i16(392, -25).i16(394, 7).byte(396, 9);
    // Padding and reserved bytes carry junk that must survive a rewrite.
    r.byte(242, 0xAB).byte(243, 0xCD).byte(327, 0xEE).byte(365, 0x11).byte(400, 0x5A).byte(415,
                                                                                           0x7F);
    return r;
}
} // namespace

TEST(CueRecord, EveryFieldLandsInItsColumn) {
    CueRecord rec;
    const RawRecord raw = everyField();
    std::memcpy(rec.bytes().data(), raw.b.constData(), kRecordSize);
    CueTable table;
    table.beginRebuild(1);
    // beginRebuild sizes the table for one row before that row is filled from the record.
    table.setRowFromRecord(0, rec, {"/shows", false});

    EXPECT_EQ(table.description(0), "S1-Intro music");
    // The stored order differs from the column names: the right level at 244 comes before the left
    // level at 248, and the end right level at 252 before the end left level at 256. FadeTime
    // shows the -30 stored at 268, flag bytes holding 1 or 9 show as -1, and 183.456 is shown with
    // two decimals.
    const std::pair<Col, const char*> expect[] = {
        {Col::FileName, "music\\intro.wav"},
        {Col::LeftLevel, "60"},
        {Col::RightLevel, "70"},
        {Col::EndLeftLevel, "40"},
        {Col::EndRightLevel, "50"},
        {Col::MixTime, "25"},
        {Col::LoopMode, "1"},
        {Col::Eq80, "-15"},
        {Col::Eq250, "-3"},
        {Col::Eq1000, "0"},
        {Col::Eq4000, "6"},
        {Col::Eq8000, "15"},
        {Col::ReverbMix, "-20"},
        {Col::ReverbTime, "3000"},
        {Col::FadeTime, "-30"},
        {Col::CueType, "2"},
        {Col::Advance, "1"},
        {Col::AutoPlay, "1"},
        {Col::TextColor, "255"},
        {Col::BgndColor, "-16777201"},
        {Col::PowerCue, "3 2"},
        {Col::Speakers, "33825"},
        {Col::CueKey, "13"},
        {Col::Device, "2"},
        {Col::CueAction, "7"},
        {Col::Stereo, "0"},
        {Col::XFade, "1"},
        {Col::NetVideoPorts, "5"},
        {Col::OutTime, "40"},
        {Col::VideoLeft, "10"},
        {Col::VideoTop, "20"},
        {Col::VideoRight, "90"},
        {Col::VideoBottom, "80"},
        {Col::TimeLine, "-1"},
        {Col::TriggerCue, "3"},
        {Col::TriggerTime, "12.5"},
        {Col::StartTime, "1.25"},
        {Col::StopTime, "183.46"},
        {Col::Speed, "-25"},
        {Col::XFadeCue, "7"},
        {Col::Mask, "-1"},
    };
    for (auto [col, text] : expect)
        EXPECT_EQ(table.cell(col, 0), QString::fromLatin1(text)) << "column " << col;
    // The first three columns carry no record data and stay empty.
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(table.cell(c, 0).isEmpty());
    // CueKey 13 makes row 0 the row for hot key 13, and the cue call is the description's part
    // before the dash, in lower case.
    EXPECT_EQ(table.hotKeyRow(13), 0);
    EXPECT_EQ(table.cueCall(0), "s1");
    EXPECT_TRUE(table.facts().hasPowerCues);
    // Master level has no table column, so it is read straight from the record.
    EXPECT_EQ(rec.integer(Field::MasterLevel), 77);
}

TEST(CueRecord, RewriteKeepsEveryByteAndFieldEditsTouchOnlyTheirBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("show.cue");
    const RawRecord raw = everyField();
    ASSERT_TRUE(test::writeFile(path, raw.b + RawRecord::sound("two", "b.wav").b));

    CueFile file;
    ASSERT_TRUE(file.open(path));
    ASSERT_EQ(file.count(), 2);
    CueRecord rec;
    ASSERT_TRUE(file.read(0, rec));
    // Reading a record and writing it back untouched must reproduce all 416 bytes.
    ASSERT_TRUE(file.write(0, rec));
    EXPECT_EQ(test::readFile(path).left(416), raw.b); // unchanged, padding included

    rec.setInteger(Field::LeftLevel, 99);
    rec.setText(Field::Description, "New");
    // setText writes only the length byte and the new characters, so the rest of the field keeps
    // the old description's bytes; setInteger changes only the four bytes at 248.
    ASSERT_TRUE(file.write(0, rec));
    const QByteArray after = test::readFile(path).left(416);
    RawRecord expected = raw;
    expected.i32(248, 99);
    expected.b[0] = 3;
    std::memcpy(expected.b.data() + 1, "New", 3); // bytes after the text keep their old content
    EXPECT_EQ(after, expected.b);

    // Append, then truncate back.
    ASSERT_TRUE(file.write(2, rec));
    // Writing at the row equal to the count grows the file by one record, and truncate cuts it
    // back to the given count.
    EXPECT_EQ(file.count(), 3);
    ASSERT_TRUE(file.truncate(2));
    EXPECT_EQ(file.count(), 2);
    EXPECT_FALSE(file.write(5, rec)); // beyond the end is refused
    EXPECT_FALSE(file.read(2, rec));
}

TEST(CueRecord, DamagedTextsAndNumbers) {
    CueRecord rec;
    RawRecord raw = RawRecord::sound("x", "y");
    raw.byte(0, 250); // length beyond the capacity: clamped to 120
    raw.byte(300, 9); // cue type claims 9 characters in a 2-character field
    std::memcpy(raw.b.data() + 301, "10", 2);
    raw.byte(5, 0xE9); // an 8-bit character inside the description
    raw.f64(376, std::numeric_limits<double>::quiet_NaN());
    std::memcpy(rec.bytes().data(), raw.b.constData(), kRecordSize);
    // The length of 250 is read as 120, and byte 5, the fifth character after the length byte,
    // comes back as U+00E9, one byte per character.
    EXPECT_EQ(rec.text(Field::Description).size(), 120);
    EXPECT_EQ(rec.text(Field::Description)[4], QChar(0xE9));
    // The length of 9 claims more than the field holds, so only its two characters, 10, are read.
    EXPECT_EQ(rec.text(Field::CueType), "10");

    CueTable table;
    table.beginRebuild(1);
    table.setRowFromRecord(0, rec, {});
    EXPECT_EQ(table.cell(Col::StartTime, 0), "0"); // not a number: "0"
    // Type 10 rows get the salmon line color, as in the row rules below.
    EXPECT_EQ(table.row(0).lineColor, LineColor::Salmon);

    // Texts longer than the field are cut and reported.
    EXPECT_FALSE(rec.setText(Field::CueType, "123"));
    EXPECT_EQ(rec.text(Field::CueType), "12");
    EXPECT_TRUE(rec.setText(Field::Description, QString::fromUtf8("Café")));
    // Café fits in one byte per character and is accepted; the Japanese text does not fit, and
    // setText returns false.
    EXPECT_FALSE(rec.setText(Field::Description, QString::fromUtf8("日本")));
}

TEST(CueTable, RowRules) {
    struct Case {
        const char* type;
        const char* file;
        const char* description;
        int cueKey;
        int triggerCue;
        float triggerTime;
        const char* wantType;
        int wantColor;
        const char* wantCall;
        const char* wantTrigger;
    };
    // Types 0 and 1 are both shown as 2, each with its own color. With trigger cue 0 the trigger
    // time is shown as minutes and seconds, so 1230 gives 20:30 and 5 gives 0:05; any other
    // trigger cue shows the plain number. The cue call is the lower-cased text before a dash, or
    // the whole description when there is no dash.
    const Case cases[] = {
        {"0", "a.wav", "Old sound", 0, 0, 1230.0f, "2", LineColor::Blue, "old sound", "20:30"},
        {"1", "0", "WAIT-x", 1, 0, 5.0f, "2", LineColor::Orange, "wait", "0:05"},
        {"3", "1,255", "DMX", 14, 2, 2.5f, "3", LineColor::Teal, "dmx", "2.5"},
        {"10", "1-4", "M-ute", -1, 1, 0.0f, "10", LineColor::Salmon, "m", "0"},
        {"9", "/a 1", "o", 40, -1, 1.0f, "9", LineColor::Aqua, "o", "1"},
        {"77", "x", "", 2, 0, 0.0f, "77", LineColor::Blue, "", "0:00"},
    };
    CueTable table;
    table.beginRebuild(static_cast<int>(std::size(cases)));
    int i = 0;
    for (const Case& c : cases) {
        RawRecord raw = RawRecord::sound(c.description, c.file);
        raw.text(300, c.type).i32(332, c.cueKey).i32(368, c.triggerCue).f32(372, c.triggerTime);
        CueRecord rec;
        std::memcpy(rec.bytes().data(), raw.b.constData(), kRecordSize);
        table.setRowFromRecord(i, rec, {});
        SCOPED_TRACE(i);
        EXPECT_EQ(table.cell(Col::CueType, i), c.wantType);
        EXPECT_EQ(table.row(i).lineColor, c.wantColor);
        EXPECT_EQ(table.cueCall(i), c.wantCall);
        EXPECT_EQ(table.cell(Col::TriggerTime, i), c.wantTrigger);
        ++i;
    }
    EXPECT_EQ(table.hotKeyRow(0), 0);
    EXPECT_EQ(table.hotKeyRow(1), 1);
    EXPECT_EQ(table.hotKeyRow(14), 2);
    EXPECT_EQ(table.hotKeyRow(2), 5); // the last row that claims an entry keeps it
    EXPECT_EQ(table.rowOfCueCall("m"), 3);
    EXPECT_EQ(hotKeyText(13), "k");
    EXPECT_EQ(hotKeyText(12), "F12");
    EXPECT_EQ(hotKeyText(0), "");
    // Code sets are compared as text.
    EXPECT_TRUE(isVideoCode("4"));
    EXPECT_FALSE(isVideoCode("10"));
    EXPECT_TRUE(isCommandCode("10"));
    EXPECT_FALSE(isCommandCode("1"));
    EXPECT_FALSE(needsFile("10"));
    EXPECT_TRUE(needsFile("2"));
}

// A rebuild to a larger size keeps the balance set on row 1; filling that row from a record then
// clears active and source but still leaves the balance.
TEST(CueTable, RebuildKeepsRuntimeOfSurvivingRowsButClearsPlayState) {
    CueTable table;
    table.beginRebuild(2);
    table.runtime(1).balance = 30;
    table.runtime(1).active = true;
    table.runtime(1).source = 9;
    table.beginRebuild(3);
    EXPECT_EQ(table.runtime(1).balance, 30);
    CueRecord rec;
    table.setRowFromRecord(1, rec, {});
    EXPECT_FALSE(table.runtime(1).active);
    EXPECT_EQ(table.runtime(1).source, 0u);
    EXPECT_EQ(table.runtime(1).balance, 30);
}

// Without either option the list has seven entries and each code is tied to its position, so
// position 5 is 10 and position 6 is 3. With both options, Midi Output takes position 5 with code
// 6, and position 6 has code 7.
TEST(CueTypes, TypeListOrderAndCodes) {
    const TypeList plain = buildTypeList(false, false);
    EXPECT_EQ(plain.items, QStringList({"Sound", "OSC Command", "Video", "Secondary Video",
                                        "Network Video", "Mixer Mute & Control", "DMX Command"}));
    EXPECT_EQ(plain.codeAt(5), "10");
    EXPECT_EQ(plain.codeAt(6), "3");
    const TypeList full = buildTypeList(true, true);
    EXPECT_EQ(full.items[5], "Midi Output");
    EXPECT_EQ(full.codeAt(5), "6");
    EXPECT_EQ(full.codeAt(6), "7");
    EXPECT_EQ(advanceShown(8), 2);
}
