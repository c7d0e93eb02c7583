// The dialog's fields: how a cue loads into them, the input filters, the
// layout by type and the checks made as soon as something is chosen.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "editor/TypeLayout.h"
#include "EditorFixture.h"

using namespace tessaly;
using namespace tessaly::test;
using editor::EditMode;

TEST_F(EditorTest, TypeListHasSevenItemsWithoutMidiAndLighting) {
    open({RawRecord::sound("One", "a.wav")});
    auto* types = dialog->widgets().TypeComboBox;
    // Only the first and last type texts are pinned. The advance combo is expected to hold six
    // choices.
    ASSERT_EQ(types->count(), 7);
    EXPECT_EQ(types->itemText(0), "Sound");
    EXPECT_EQ(types->itemText(6), "DMX Command");
    EXPECT_EQ(dialog->widgets().autoadv->count(), 6);
}

// In "AB12-Opening" the dash is at index 4, inside the first six characters, so "AB12" goes to
// Edit3 and the rest to Edit1. In "ABCDEF-late dash" the dash is at index 6, so nothing is split
// and Edit3 stays empty.
TEST_F(EditorTest, DescriptionSplitsAtADashInTheFirstSixPlaces) {
    open(
        {RawRecord::sound("AB12-Opening", "a.wav"), RawRecord::sound("ABCDEF-late dash", "a.wav")});
    edit(0);
    EXPECT_EQ(dialog->widgets().Edit3->text(), "AB12");
    EXPECT_EQ(dialog->widgets().Edit1->text(), "Opening");
    edit(1);
    EXPECT_EQ(dialog->widgets().Edit3->text(), "");
    EXPECT_EQ(dialog->widgets().Edit1->text(), "ABCDEF-late dash");
}

TEST_F(EditorTest, LoadRulesForLevelsTimesAndTriggers) {
    RawRecord r = RawRecord::sound("Cue", "a.wav");
    r.i32(248, 70).i32(244, 60).i32(256, 50).i32(252, 50); // left/right start, end
    r.i32(268, -25);                                       // auto fade 2.5 s
    r.text(264, "1");                                      // loop
    r.byte(364, 1).i32(368, 0).f32(372, 12 * 60 + 5);      // clock 12:05
    r.text(303, "7");                                      // stored advance 7 shows as 1
    r.i16(392, -10);
    open({r});
    edit(0);
    auto& w = dialog->widgets();
    // The start levels, 70 and 60, differ, so the start link box is off. The end levels, 50 and
    // 50, are equal, so the end link box is on.
    EXPECT_EQ(w.RxSlider[0]->value(), 70);
    EXPECT_EQ(w.RxSlider[1]->value(), 60);
    EXPECT_FALSE(w.slinked->isChecked());
    EXPECT_TRUE(w.elinked->isChecked());
    // The stored -25 shows as 25 tenths in the fade field, and the sign is what ticks autofade.
    EXPECT_EQ(w.fadetime->text(), "25");
    EXPECT_TRUE(w.autofade->isChecked()); // loaded as stored, but a looping cue disables it
    EXPECT_FALSE(w.autofade->isEnabled());
    EXPECT_TRUE(w.loop->isChecked());
    EXPECT_TRUE(w.TriggerTime->isChecked());
    // With the time trigger the stored seconds, 12 * 60 + 5 = 725, show as 12:05, and the cue
    // field holds the stored 0.
    EXPECT_EQ(w.Stimecue->text(), "0");
    EXPECT_EQ(w.Stimespot->text(), "12:05");
    EXPECT_EQ(w.autoadv->currentIndex(), 1);
    EXPECT_EQ(w.temponew->value(), -10);
    // The tempo label shows the slider's value followed by a percent sign.
    EXPECT_EQ(w.temponow->text(), "-10%");
    EXPECT_EQ(w.Cuenum->text(), "1");
    EXPECT_FALSE(w.btnclone->isEnabled()); // no previous cue to copy
    EXPECT_FALSE(dialog->editModified());
}

TEST_F(EditorTest, InputFilters) {
    open({RawRecord::sound("One", "a.wav")});
    // keyClicks sends real key events, so each field's validator and length limit applies as it
    // would to typing.
    add(EditMode::Add, 1);
    auto& w = dialog->widgets();
    QTest::keyClicks(w.Edit3, "ab1234");
    // Letters are upper-cased and the sixth character is dropped.
    EXPECT_EQ(w.Edit3->text(), "AB123"); // upper case, five characters
    QTest::keyClicks(w.Stimespot, "1a2:3.4x");
    // Letters are dropped; digits, the colon and the point are kept.
    EXPECT_EQ(w.Stimespot->text(), "12:3.4");
    QTest::keyClicks(w.starttime, "1:2.5");
    // The start time takes digits and a point, but not the colon.
    EXPECT_EQ(w.starttime->text(), "12.5");
    QTest::keyClick(w.starttime, Qt::Key_Backspace);
    EXPECT_EQ(w.starttime->text(), "12.");
    w.MixTime->clear();
    QTest::keyClicks(w.MixTime, "12345");
    // The field is cleared first; past four characters nothing more is taken.
    EXPECT_EQ(w.MixTime->text(), "1234");
    QTest::keyClicks(w.xfadecue, "-3");
    // The minus sign is refused.
    EXPECT_EQ(w.xfadecue->text(), "3");
    // Typing in these fields counts as an edit, but never as a position change.
    EXPECT_TRUE(dialog->editModified());
    EXPECT_FALSE(dialog->positionEdited());
}

TEST_F(EditorTest, LayoutFollowsTheType) {
    open({RawRecord::sound("One", "a.wav")});
    add(EditMode::Add, 1);
    auto& w = dialog->widgets();
    EXPECT_TRUE(w.eqGroup->isVisible());
    EXPECT_FALSE(w.videoGroup->isVisible());
    EXPECT_EQ(w.Label2->text(), "Sound file name or Cue #");

    // typeIndexOf finds the combo index of a type code. Setting the index alone is not enough:
    // TypeComboBoxCloseUp applies the layout as closing the list would.
    w.TypeComboBox->setCurrentIndex(editor::typeIndexOf(dialog->options().types, "8"));
    dialog->TypeComboBoxCloseUp();
    EXPECT_FALSE(w.eqGroup->isVisible());
    EXPECT_FALSE(w.reverbGroup->isVisible());
    EXPECT_TRUE(w.videoGroup->isVisible());
    EXPECT_TRUE(w.netVideoGroup->isVisible());
    EXPECT_FALSE(w.xfadecue->isVisible());
    // Choosing type "8" sets the third slider to full video brightness and retitles its tooltip.
    EXPECT_EQ(w.RxSlider[2]->value(), 100);
    EXPECT_EQ(w.RxSlider[2]->toolTip(), "Video brightness level");
    EXPECT_TRUE(w.EndBlk->isChecked());
    EXPECT_EQ(w.Label2->text(), "Video file name or Cue #");
    EXPECT_TRUE(dialog->editModified());

    w.TypeComboBox->setCurrentIndex(editor::typeIndexOf(dialog->options().types, "10"));
    dialog->TypeComboBoxCloseUp();
    // In a Qt label, "&&" shows one literal "&", which matches the combo text "Mixer Mute &
    // Control" used further down.
    EXPECT_EQ(w.Label2->text(), "Mixer Mute && Control:");
    EXPECT_TRUE(w.eqGroup->isVisible());
    EXPECT_FALSE(w.netVideoGroup->isVisible());
}

TEST_F(EditorTest, ChoiceChecks) {
    open({RawRecord::sound("One", "a.wav")});
    add(EditMode::Add, 1);
    auto& w = dialog->widgets();
    const auto& types = dialog->options().types;
    // Each switch runs the close-up handler so that the type's layout and checks take effect.
    auto selectType = [&](const char* code) {
        w.TypeComboBox->setCurrentIndex(editor::typeIndexOf(types, QLatin1String(code)));
        dialog->TypeComboBoxCloseUp();
    };

    // Wait for End on an OSC cue with a cue number: only Sound and Video can wait.
    selectType("9");
    w.Edit2->setText("1");
    w.cueaction->setCurrentIndex(5);
    dialog->cueactionCloseUp();
    ASSERT_EQ(titles(), std::vector<QString>{"Cue type conflict"});
    EXPECT_FALSE(dialog->closeAllowed());
    EXPECT_TRUE(dialog->isVisible());
    // Pause needs a cue number.
    prompts.asked.clear();
    // "/go 1" is not a cue number, so choosing Pause (index 1) brings up exactly one message.
    w.Edit2->setText("/go 1");
    w.cueaction->setCurrentIndex(1);
    dialog->cueactionCloseUp();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Pause only works with a Cue #.");

    // Adv at Start on a DMX cue returns to Adv at End; on a Video cue it stays.
    prompts.asked.clear();
    selectType("3");
    // Advance index 2 is Adv at Start and index 1 is Adv at End.
    w.autoadv->setCurrentIndex(2);
    dialog->autoadvCloseUp();
    EXPECT_EQ(w.autoadv->currentIndex(), 1);
    EXPECT_EQ(titles(), std::vector<QString>{"Advance at End is set"});
    prompts.asked.clear();
    selectType("4");
    w.autoadv->setCurrentIndex(2);
    dialog->autoadvCloseUp();
    EXPECT_EQ(w.autoadv->currentIndex(), 2);
    EXPECT_TRUE(prompts.asked.empty());

    // F5 turns a Video cue into a Sound cue; a mixer cue keeps its type.
    w.cuekey->setCurrentIndex(5);
    dialog->cuekeyCloseUp();
    EXPECT_EQ(w.TypeComboBox->currentText(), "Sound");
    selectType("10");
    // The key check runs again with F5 still selected, but a mixer cue keeps its type.
    dialog->cuekeyCloseUp();
    EXPECT_EQ(w.TypeComboBox->currentText(), "Mixer Mute & Control");
}

TEST_F(EditorTest, TriggerGroupAndColours) {
    open({RawRecord::sound("One", "a.wav")});
    add(EditMode::Add, 1);
    auto& w = dialog->widgets();
    // Auto play and the play trigger exclude each other, and choosing the time trigger turns auto
    // play off.
    w.autoplay->click();
    EXPECT_FALSE(w.TriggerPlay->isChecked());
    w.TriggerTime->click();
    EXPECT_FALSE(w.autoplay->isChecked());

    // A text colour equal to the background is refused and the old one kept.
    w.textColorButton->click();
    EXPECT_TRUE(w.CueColor->isVisibleTo(dialog.get()));
    const int before = editor::CueEditWidgets::colorOf(w.CueColor);
    w.BkgColor->setCurrentIndex(w.BkgColor->findData(0xFFFFFF));
    w.CueColor->setCurrentIndex(w.CueColor->findData(0xFFFFFF));
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
    // dialog's check as a user pick would.
    emit w.CueColor->activated(w.CueColor->currentIndex());
    EXPECT_EQ(titles(), std::vector<QString>{"Invisible Setting"});
    EXPECT_EQ(editor::CueEditWidgets::colorOf(w.CueColor), before);
    EXPECT_FALSE(w.CueColor->isVisibleTo(dialog.get()));
}

TEST(TypeLayout, FileFieldCaptions) {
    // fileFieldText and layoutForType take the type code directly, with no dialog involved.
    EXPECT_EQ(editor::fileFieldText("3").caption, "DMX Channel @ Level");
    EXPECT_EQ(editor::fileFieldText("9").hint, "Open Sound Control message (/ to start)");
    EXPECT_EQ(editor::fileFieldText("5").caption, "Video file name or Cue #");
    EXPECT_FALSE(editor::layoutForType("4").netVideoGroup);
    EXPECT_TRUE(editor::layoutForType("8").netVideoGroup);
}

TEST_F(EditorTest, ACueOnADeviceThatIsNotListedFallsBackToTheFirst) {
    // The cue names a device that is not in the device list, so loading warns and selects the
    // first device.
    open({RawRecord::sound("One", "a.wav").text(340, "7")});
    edit(0);
    EXPECT_EQ(titles(), std::vector<QString>{"Missing Audio Device"});
    EXPECT_EQ(dialog->widgets().cardpick->currentIndex(), 0);
}

// The mix ("Fade") and fade-out times are typed in tenths of a second: the
// dialog says so beside each field, not only in a tooltip.
TEST_F(EditorTest, FadeFieldsShowTheirUnit) {
    open({RawRecord::sound("One", "a.wav")});
    edit(0);
    auto& w = dialog->widgets();
    // activate() lays out the widgets, so mapTo and size return real geometry even though the
    // dialog has not been shown.
    dialog->layout()->activate();
    for (QLineEdit* field : {w.MixTime, w.fadetime}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Each unit label is found by its field's object name with "Unit" appended.
        auto* unit = dialog->findChild<QLabel*>(field->objectName() + QStringLiteral("Unit"));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->text(), "tenths of a second");
        EXPECT_TRUE(unit->isVisibleTo(dialog.get()));
        // Beside the field, on its line.
        const QRect f(field->mapTo(dialog.get(), QPoint()), field->size());
        const QRect u(unit->mapTo(dialog.get(), QPoint()), unit->size());
        ASSERT_GT(f.width(), 0);
        // The label starts at or to the right of the field's right edge, and its centre lies
        // within one field height of the field's vertical centre, so the two sit on the same line.
        EXPECT_GE(u.left(), f.right());
        EXPECT_LT(std::abs(u.center().y() - f.center().y()), f.height());
    }
}
