// Field combinations that a save refuses, each with the message it raises;
// a refused save leaves the cue file byte for byte as it was.
#include <functional>

#include "editor/RecordBuild.h"
#include "EditorFixture.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// One refused save: set changes the form loaded from the edited cue, title must equal the first
// prompt's title exactly, and text need only appear somewhere in that prompt's message.
struct RefusalCase {
    const char* name;
    // Receives the dialog's options as well as the form, so a case can turn a type code into the
    // index that CueForm::typeIndex holds.
    std::function<void(editor::CueForm&, const editor::EditorOptions&)> set;
    QString title;
    QString text; // a part of the message
};

// Looks the code up in the options' type list through editor::typeIndexOf, so cases name types by
// code rather than by position in the list.
int typeOf(const editor::EditorOptions& o, const char* code) {
    return editor::typeIndexOf(o.types, QLatin1String(code));
}

} // namespace

TEST_F(EditorTest, RefusedSavesShowTheirMessageAndWriteNothing) {
    // 116 letters plus ".mp4" make a 120-letter name, at the limit; the refusal comes only after
    // the video start and stop are appended to it.
    const QString longName = QString(116, QLatin1Char('v')) + QStringLiteral(".mp4");
    // The file must exist, so the missing-file check passes and the length check is the one that
    // refuses.
    writeFile(dir.filePath(longName), "data");
    const std::vector<RefusalCase> cases = {
        {"no description",
         [](auto& f, auto& o) {
             // Comma operators chain the assignments into one statement inside the lambda.
             f.typeIndex = typeOf(o, "3"), f.fileField = "1@50", f.cueCall.clear(),
             f.description.clear();
         },
         "Could not Save", "You need both a Cue line and a File Name."},
        {"every field empty",
         [](auto& f, auto&) {
             // Starts from a default CueForm, then empties the text fields explicitly, so the case
             // does not depend on what those defaults hold.
             f = editor::CueForm{};
             f.cueCall.clear(), f.mixTime.clear(), f.videoLeft.clear(), f.videoTop.clear();
             f.videoRight.clear(), f.videoBottom.clear(), f.position = "2";
         },
         "Could not Save", "You need both a Cue line and a File Name."},
        {"no file", [](auto& f, auto&) { f.fileField.clear(); }, "Could not Save",
         "You need both a Cue line and a File Name."},
        {"missing sound file", [](auto& f, auto&) { f.fileField = "nothere.wav"; }, "Missing File",
         "Unable to find the entered file."},
        {"missing video file",
         [](auto& f, auto& o) { f.typeIndex = typeOf(o, "4"), f.fileField = "gone.mp4"; },
         "Missing File", "Unable to find the entered file."},
        {"action cue on a later cue", [](auto& f, auto&) { f.fileField = "7"; }, "Bad Sequence",
         "You really cannot have a Volume cue prior\n\rto it's Sound File cue."},
        {"action cue on itself", [](auto& f, auto&) { f.fileField = "2"; }, "Bad Sequence",
         "cannot act on itself"},
        {"cue number with a fraction", [](auto& f, auto&) { f.fileField = "1.5"; }, "Bad Sequence",
         "is not a cue number"},
        {"OSC without a slash",
         [](auto& f, auto& o) { f.typeIndex = typeOf(o, "9"), f.fileField = "go 1"; },
         "OSC message error", "An OSC message must begin with a \"/\""},
        {"OSC goto without an argument",
         [](auto& f, auto& o) { f.typeIndex = typeOf(o, "9"), f.fileField = "/goto"; },
         "OSC message error", "have a space before the argument"},
        {"DMX without a level",
         [](auto& f, auto& o) { f.typeIndex = typeOf(o, "3"), f.fileField = "12"; },
         "Bad DMX Command format", "xx@yyy"},
        {"time line on an action cue",
         [](auto& f, auto&) { f.timeLine = true, f.triggerCue = "3", f.triggerTime = "2"; },
         "Action cue selected", "Time Line cues only work with Playing cues."},
        {"time line on a cue past the end",
         [](auto& f, auto&) { f.timeLine = true, f.triggerCue = "9", f.triggerTime = "2"; },
         "Time Line problem", "Cue #9 does not exist."},
        {"clock time without a colon",
         [](auto& f, auto&) { f.timeLine = true, f.triggerCue = "0", f.triggerTime = "1230"; },
         "Clock time problem", "The format for clock time is hh:mm over 24 hours"},
        {"clock time past midnight",
         [](auto& f, auto&) { f.timeLine = true, f.triggerCue = "0", f.triggerTime = "25:00"; },
         "Clock time problem", "hh:mm"},
        {"auto fade longer than the file",
         [](auto& f, auto&) { f.autoFade = true, f.fadeTime = "500", f.stopTime = "10"; },
         "Autofade problem", "Autofade time is more than the time of the file."},
        {"stop time 0", [](auto& f, auto&) { f.stopTime.clear(); }, "Stop time is 0",
         "A Stoptime of 0 will not play."},
        {"cross-fade of a cue past the end",
         [](auto& f, auto&) { f.xfade = true, f.xfadeCue = "9", f.mixTime = "5"; }, "XFade problem",
         "Cue #9 does not exist."},
        {"video at brightness 0",
         [](auto& f, auto& o) {
             f.typeIndex = typeOf(o, "4"), f.fileField = "clip.mp4", f.endLeft = 0,
             f.stopTime = "100";
         },
         "Video brightness", "Brightness setting of 0 cannot be seen."},
        {"file field too long once the video times are added",
         [longName](auto& f, auto& o) {
             f.typeIndex = typeOf(o, "4"), f.fileField = longName, f.endLeft = 50,
             f.stopTime = "100";
         },
         "Could not Save", "Cue file path and name is too long (>120 letters)."},
        {"no type", [](auto& f, auto&) { f.typeIndex = -1; }, "Could not Save",
         "Please select a Cue Type. It can't be blank."},
        {"text in a number field", [](auto& f, auto&) { f.mixTime = "12a"; }, "Could not Save",
         "The fade (mix) time must be a whole number from 0 to 9999, not \"12a\"."},
        {"two points in a time", [](auto& f, auto&) { f.startTime = "1.2.3"; }, "Could not Save",
         "The start time must be a number of seconds"},
        {"cue line longer than 120 letters",
         [](auto& f, auto&) { f.cueCall = "S1", f.description = QString(120, QLatin1Char('x')); },
         "Could not Save", "has 123 letters; at most 120 fit."},
        {"eleventh output device", [](auto& f, auto&) { f.device = 9; }, "Could not Save",
         "device 10 cannot be stored"},
    };

    // Three cues, the third a control cue on the first; edit(1) opens the second cue, which is why
    // "2" is the edited cue itself and "7" lies past the end.
    open({RawRecord::sound("One", "a.wav"), RawRecord::sound("Two", "b.wav").f64(384, 10),
          controlCue("Fade one", 1)});
    // The cue file's bytes before any case; every refused save must leave them unchanged.
    const QByteArray before = bytes();
    // Each case reopens cue 1 and starts from a cleared prompt list, so one case's changes and
    // prompts never leak into the next.
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing here makes asked[0] the first prompt raised by this case's save.
        prompts.asked.clear();
        edit(1);
        editor::CueForm f = dialog->form();
        c.set(f, dialog->options());
        dialog->setForm(f);
        if (QString(c.name).startsWith("eleventh")) {
            // Only ten devices are listed here: the form is saved without the list.
            editor::BuildContext ctx{&dialog->options().types, 0, false, 0};
            editor::Refusal why;
            show::CueRecord r;
            // buildRecord reports the refusal through its return value and fills why.text with the
            // message.
            EXPECT_FALSE(editor::buildRecord(f, ctx, r, &why));
            EXPECT_TRUE(why.text.contains(c.text)) << why.text.toStdString();
            continue;
        }
        // Marks the form as edited so that SaveClicked goes through the save path.
        dialog->setEditModified(true);
        EXPECT_FALSE(dialog->SaveClicked());
        ASSERT_FALSE(prompts.asked.empty());
        EXPECT_EQ(prompts.asked[0].title, c.title);
        // The full message is printed only on failure, to show what the prompt said instead.
        EXPECT_TRUE(prompts.asked[0].text.contains(c.text)) << prompts.asked[0].text.toStdString();
        EXPECT_TRUE(dialog->saveFailed());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(bytes(), before);
    }
}

// A cross-fade with a mix time of 0 raises only a warning; the save still goes through and stores
// the cross-fade.
TEST_F(EditorTest, CrossFadeWithoutFadeTimeWarnsAndSaves) {
    open({RawRecord::sound("One", "a.wav"), RawRecord::sound("Two", "b.wav").f64(384, 10)});
    edit(1);
    change([](editor::CueForm& f) {
        f.xfade = true;
        f.xfadeCue = "1";
        f.mixTime = "0";
    });
    EXPECT_TRUE(dialog->SaveClicked());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Fade Time needed?");
    EXPECT_EQ(prompts.asked[0].kind, MsgKind::Warning);
    // The same setting is read back as text from XFade and as an integer from XFadeCue.
    EXPECT_EQ(recordAt(1).text(show::Field::XFade), "1");
    EXPECT_EQ(recordAt(1).integer(show::Field::XFadeCue), 1);
}

// Checks the reminder prompt when a cue that another cue acts on is saved, then checks that a new
// action cue copies its levels from the cue it acts on.
TEST_F(EditorTest, ActionCueTakesTheLevelsItActsOnAndRemindsOfOthers) {
    RawRecord source = RawRecord::sound("Music", "a.wav");
    // The values 40 and 15 written into the source record here are the ones the new action cue is
    // expected to carry at the end.
    source.i32(256, 40).i32(252, 40).i32(328, 15).f64(384, 20);
    open({source, RawRecord::sound("Two", "b.wav").f64(384, 10), controlCue("Fade two", 2)});
    edit(1);
    // The cue reminded: cue 3 acts on cue 2, the cue being saved.
    change([](editor::CueForm& f) { f.description = "Two again"; });
    EXPECT_TRUE(dialog->SaveClicked());
    ASSERT_EQ(prompts.asked.size(), 1u);
    // Saving cue 2 prompts because the control cue 3 acts on it.
    EXPECT_EQ(prompts.asked[0].title, "Check other cues");

    prompts.asked.clear();
    // Adds a new cue at 3 whose file field "1" points it at the source cue "Music".
    add(editor::EditMode::Add, 3);
    change([](editor::CueForm& f) {
        f.description = "Fade music";
        f.fileField = "1";
        f.cueAction = 3;
    });
    EXPECT_TRUE(dialog->SaveClicked());
    // The stream after the check is built only on failure, which happens only when the list is
    // non-empty, so asked[0] exists whenever it is read.
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
    const show::CueRecord r = recordAt(3);
    // Taken from the source's stored levels rather than from the form, which never set them.
    EXPECT_EQ(r.integer(show::Field::LeftLevel), 40); // the source's end level
    EXPECT_EQ(r.integer(show::Field::Speakers), 15);
    EXPECT_EQ(r.text(show::Field::CueAction), "3");
}
