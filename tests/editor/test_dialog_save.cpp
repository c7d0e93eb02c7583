// Saving through the dialog, checked on the cue file's bytes: edit in place,
// append (again before closing overwrites), the control cue of Add, insert
// with its renumbering, video times, and the 8-bit text round trip.
#include <QLineEdit>

#include "core/Ansi.h"
#include "EditorFixture.h"

using namespace tessaly;
using namespace tessaly::test;
using editor::EditMode;
using show::Field;

TEST_F(EditorTest, EditWritesInPlaceAndKeepsTheRestOfTheFile) {
    RawRecord second = RawRecord::sound("S2-Two", "b.wav");
    second.byte(400, 0x5a); // reserved bytes stay as they were
    second.f64(384, 12.5);  // stop time
    open({RawRecord::sound("One", "a.wav"), second, RawRecord::sound("Three", "c.wav")});
    // Records are 416 bytes: left(416) is record 0 and mid(832) is record 2, so only record 1 may
    // change.
    const QByteArray before = bytes();
    edit(1);
    change([](editor::CueForm& f) {
        f.description = "Two, louder";
        f.startLeft = f.startRight = 95;
        f.mixTime = "0";
        f.fadeTime = "10";
    });
    ASSERT_TRUE(dialog->SaveClicked());
    // gtest builds the streamed message only when the check fails, so asked[0] is read only when a
    // question exists.
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();

    const QByteArray after = bytes();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(416), before.left(416));
    EXPECT_EQ(after.mid(832), before.mid(832));
    const show::CueRecord r = recordAt(1);
    // The form's description holds only the text after the call "S2". Saving joins the two with a
    // dash again.
    EXPECT_EQ(r.text(Field::Description), "S2-Two, louder");
    EXPECT_EQ(r.integer(Field::LeftLevel), 95);
    EXPECT_EQ(r.integer(Field::EndLeftLevel), 95); // no mix time: end levels = start levels
    EXPECT_EQ(r.integer(Field::MasterLevel), 77);
    // The stop time was not in the form change, and its stored value survives the rewrite.
    EXPECT_DOUBLE_EQ(r.real(Field::StopTime), 12.5);
    // Byte 400 of record 1 lies at offset 416 + 400 in the file.
    EXPECT_EQ(static_cast<unsigned char>(after[416 + 400]), 0x5a);
    // The save re-read the show, asked for a backup and closed the dialog.
    EXPECT_EQ(host.show_.table().description(1), "S2-Two, louder");
    // Exactly one backup was requested, with the argument false.
    EXPECT_EQ(host.backups, std::vector<bool>{false});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(host.globalFadeMs, 1000);
}

TEST_F(EditorTest, AddAppendsAndASecondSaveOverwritesIt) {
    open({RawRecord::sound("One", "a.wav")});
    add(EditMode::Add, 1);
    // Add on row 1 numbers the new cue 2, since cue numbers start at 1.
    EXPECT_EQ(dialog->widgets().Cuenum->text(), "2");
    change([](editor::CueForm& f) {
        f.description = "New";
        f.fileField = "b.wav";
        f.stopTime = "3";
    });
    // Save-and-Add appends record 1 and leaves the dialog open.
    dialog->SaveAddClicked(); // saves and stays open
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
    EXPECT_EQ(bytes().size(), 2 * 416);
    EXPECT_TRUE(dialog->isVisible());
    // After that save the dialog edits the appended cue. The second Save therefore overwrites
    // record 1 rather than appending a third record.
    EXPECT_EQ(dialog->windowTitle(), "Edit an existing Cue");

    change([](editor::CueForm& f) { f.description = "New again"; });
    ASSERT_TRUE(dialog->SaveClicked());
    EXPECT_EQ(bytes().size(), 2 * 416);
    EXPECT_EQ(recordAt(1).text(Field::Description), "New again");
    EXPECT_EQ(recordAt(1).text(Field::FileName), "b.wav");
}

TEST_F(EditorTest, AddControlWritesAFadeOutCueOnceAndAutoColor) {
    // These fixture flags make Add write a control cue after the new cue and pick the new cue's
    // text colour from its trigger.
    addControl = true;
    autoColor = true;
    open({RawRecord::sound("One", "a.wav")});
    add(EditMode::Add, 1);
    change([this](editor::CueForm& f) {
        f.description = "Music";
        f.fileField = dir.filePath("b.wav"); // in the show's folder: kept as the bare name
        f.stopTime = "30";
        f.autoPlay = true;
    });
    ASSERT_TRUE(dialog->SaveClicked());
    // The file ends with three records: the original one, the new cue and its control cue.
    ASSERT_EQ(bytes().size(), 3 * 416);
    const show::CueRecord cue = recordAt(1), control = recordAt(2);
    EXPECT_EQ(cue.text(Field::FileName), "b.wav");
    // 65280 is 0x00FF00.
    EXPECT_EQ(cue.integer(Field::TextColor), 65280); // Auto Play: lime
    EXPECT_EQ(control.text(Field::Description), "Control cue for #2");
    // The control cue refers to the new cue by its number, 2, and copies its left level.
    EXPECT_EQ(control.text(Field::FileName), "2");
    EXPECT_EQ(control.text(Field::CueAction), "3");
    EXPECT_EQ(control.text(Field::Advance), "1");
    EXPECT_EQ(control.integer(Field::LeftLevel), cue.integer(Field::LeftLevel));
}

TEST_F(EditorTest, InsertMovesLaterCuesAndFixesTheirReferences) {
    // The MIDI record's file field "4" only looks like a cue number, and timedOn1 is timed on cue
    // 1. Both are there to show that insertion leaves such records alone.
    RawRecord midi = typed(RawRecord::sound("Midi", "4"), "6");
    RawRecord timedOn1 = RawRecord::sound("Timed", "a.wav").byte(364, 1).i32(368, 1);
    open({RawRecord::sound("One", "a.wav"), RawRecord::sound("Two", "b.wav"),
          RawRecord::sound("Three", "c.wav"), controlCue("Fade 3", 3), midi, timedOn1});
    const QByteArray before = bytes();
    editor::EditRequest req;
    req.mode = EditMode::Insert;
    req.row = 2;
    req.record = fromRaw(newDefaults());
    req.caption = "Inserting a new Cue";
    // Insert at row 2 numbers the new cue 3.
    EXPECT_FALSE(dialog->openCue(req)); // Insert is not modal: it returns at once
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->widgets().Cuenum->text(), "3");
    change([](editor::CueForm& f) {
        f.description = "Inserted";
        f.fileField = "c.wav";
        f.stopTime = "4";
    });
    ASSERT_TRUE(dialog->SaveClicked());
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
    const QByteArray after = bytes();
    ASSERT_EQ(after.size(), before.size() + 416);
    // Records before the insertion point keep their bytes. Record 2 onward moves one record later.
    EXPECT_EQ(after.left(2 * 416), before.left(2 * 416));
    EXPECT_EQ(recordAt(2).text(Field::Description), "Inserted");
    EXPECT_EQ(after.mid(3 * 416, 416), before.mid(2 * 416, 416)); // "Three" moved on
    // The control cue referred to cue 3, "Three", which is now cue 4.
    EXPECT_EQ(recordAt(4).text(Field::FileName), "4");            // the control cue follows
    EXPECT_EQ(after.mid(5 * 416, 416), before.mid(4 * 416, 416)); // MIDI text untouched
    EXPECT_EQ(after.mid(6 * 416, 416), before.mid(5 * 416, 416)); // timed on cue 1: untouched
    // Six records plus the inserted one.
    EXPECT_EQ(host.show_.table().rowCount(), 7);
}

TEST_F(EditorTest, VideoCuesCarryTheirTimesInTheFileName) {
    // The host reports this length for clip.mp4 when it is asked.
    host.lengths["clip.mp4"] = 12.0; // 120 tenths
    open({RawRecord::sound("One", "a.wav")});
    add(EditMode::Add, 1);
    const int video = editor::typeIndexOf(dialog->options().types, "4");
    change([&](editor::CueForm& f) {
        f.typeIndex = video;
        f.description = "Film";
        f.fileField = "clip.mp4";
        f.endLeft = 100;
        f.stopTime = "90";
        f.endsInImage = true;
        f.videoLeft = "250"; // out of range: held at 100
        f.videoBottom = "";  // empty: 0
    });
    ASSERT_TRUE(dialog->SaveClicked());
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
    // A video cue carries its times after a semicolon in the file name. The stop time, 90, is also
    // stored in the StopTime field.
    EXPECT_EQ(recordAt(1).text(Field::FileName), "clip.mp4;0,90,90");
    EXPECT_DOUBLE_EQ(recordAt(1).real(Field::StopTime), 90);
    // The value 250 is out of range and is held at 100; the empty bottom field is saved as 0.
    EXPECT_EQ(recordAt(1).integer(Field::VideoLeft), 100);
    EXPECT_EQ(recordAt(1).integer(Field::VideoBottom), 0);

    // A picture without a stop point stops at 99999.
    add(EditMode::Add, 2);
    change([&](editor::CueForm& f) {
        f.typeIndex = video;
        f.description = "Still";
        f.fileField = "still.jpg";
        f.endLeft = 100;
        f.startTime = "5";
    });
    ASSERT_TRUE(dialog->SaveClicked());
    // With no stop time, the picture's stop is written as 99999 both in the file name and in
    // StopTime.
    EXPECT_EQ(recordAt(2).text(Field::FileName), "still.jpg;5,99999");
    EXPECT_DOUBLE_EQ(recordAt(2).real(Field::StopTime), 99999);
}

TEST_F(EditorTest, EightBitTextRoundTrip) {
    open({RawRecord::sound("One", "a.wav")});
    add(EditMode::Add, 1);
    // Every character here has a byte in the cue file's code page.
    const QString text = QString::fromUtf8("Café – “Act 1” €5 ½ Œuvre ÿ");
    change([&](editor::CueForm& f) {
        f.description = text;
        f.fileField = "b.wav";
        f.stopTime = "2";
    });
    ASSERT_TRUE(dialog->SaveClicked());
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
    // A text field is a length byte followed by that many 8-bit characters, so r[0] gives the
    // description's length.
    const QByteArray r = record(1);
    const QByteArray expected = toAnsi(text);
    EXPECT_EQ(r.mid(1, static_cast<unsigned char>(r[0])), expected);
    EXPECT_TRUE(expected.contains('\x80')); // the euro sign's byte
    // Reading the file back turns those bytes into the same Unicode text, both in the table and in
    // the form.
    EXPECT_EQ(host.show_.table().description(1), text);
    edit(1);
    EXPECT_EQ(dialog->widgets().Edit1->text(), text);
}

TEST_F(EditorTest, CharactersTheCueFileCannotHoldAreRefusedByName) {
    open({RawRecord::sound("One", "a.wav")});
    const QByteArray before = bytes();
    add(EditMode::Add, 1);
    change([](editor::CueForm& f) {
        // The snowman ☃ appears twice; Ω and 🎵 appear once each.
        f.description = QString::fromUtf8("Snow ☃ and Ω, ☃ again, 🎵");
        f.fileField = "b.wav";
        f.stopTime = "2";
    });
    EXPECT_FALSE(dialog->SaveClicked());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Could not Save");
    // The message lists each character that cannot be encoded once, in the order first met, after
    // ": ".
    EXPECT_TRUE(prompts.asked[0].text.contains(QString::fromUtf8(": ☃Ω🎵\n")))
        << prompts.asked[0].text.toStdString();
    // The refused save writes nothing and keeps the dialog open.
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(EditorTest, AFolderBecomesAPlayList) {
    QDir(dir.path()).mkdir("music");
    // The folder holds two lower-case mp3 files, one upper-case MP3, a hidden mp3 and a text file.
    for (const char* name : {"b.mp3", "a.wav", ".hidden.mp3", "c.MP3", "notes.txt"})
        writeFile(dir.filePath(QStringLiteral("music/") + QLatin1String(name)), "data");
    open({RawRecord::sound("One", "a.wav")});
    add(EditMode::Add, 1);
    change([](editor::CueForm& f) {
        f.description = "All the music";
        f.fileField = "music/";
    });
    // A folder name raises "No Sound file selected", and Yes accepts turning the folder into a
    // play list.
    prompts.answer(BtnYes);
    ASSERT_TRUE(dialog->SaveClicked());
    EXPECT_EQ(titles(), std::vector<QString>{"No Sound file selected"});
    // The cue's file name points to playlist.m3u, written in the folder and given relative to the
    // show folder.
    EXPECT_EQ(recordAt(1).text(Field::FileName), "music/playlist.m3u");
    const QString folder = QDir(dir.filePath("music")).absolutePath();
    // The list holds absolute paths, one per line, and leaves out the hidden file and notes.txt;
    // the order shown is the one expected.
    EXPECT_EQ(QString::fromUtf8(readFile(dir.filePath("music/playlist.m3u"))),
              folder + "/b.mp3\n" + folder + "/c.MP3\n" + folder + "/a.wav\n");
}
