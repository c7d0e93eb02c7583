// The cue edit dialog's audio preview on the real player: a show in a
// temporary folder, the engine on a WAV capture device clocked in real time,
// and the dialog's controls acting on the channel the player loaded.
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>

#include <cmath>
#include <iostream>

#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "editor/plot/PlotWindow.h"
#include "editor/preview/AudioPreview.h"
#include "editor/preview/LevelMeter.h"
#include "editor/preview/PreviewHost.h"
#include "editor/preview/SoundSettings.h"
#include "editor/speakers/SpeakerDialog.h"
#include "EditorFixture.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "playback/Transport.h"
#include "support/QuietPlayerView.h"

namespace tessaly::test {
namespace {

using editor::preview::AudioPreview;

// Drives the cue edit dialog against a live Player and engine, then checks what the engine, the
// row's runtime and the saved record hold. PreviewTest builds the chain in one order: capture
// device, then show and dialog, then Player, then RecordingPreviewHost, then setPlayback. TearDown
// and heard() take it down in reverse, because the host borrows the player and device and the
// dialog holds the host. SliderView and RecordingPreviewHost keep what they are sent in plain
// fields, so tests read selections, slider positions and video commands directly. Tests that need
// a fresh device rebuild the fixture by calling TearDown and SetUp inside their loop.
constexpr int kRate = audio::kEngineRate;

// Keeps the row selection and the main level and pan slider positions pushed to the view, and
// hands the stored levels back when asked, so a test can check ShowVol's results as numbers.
class SliderView final : public tessaly::test::QuietPlayerView {
public:
    void selectRow(int row) override { selected = row; }
    void setLevelSliders(int l, int r) override {
        left = l;
        right = r;
    }
    int leftSlider() const override { return left; }
    int rightSlider() const override { return right; }
    void setPanSlider(int value) override { pan = value; }

    // Stays -1 until selectRow is called; the raw-command test relies on that to show no row was
    // selected.
    int selected = -1;
    int left = 0, right = 0, pan = 0;
};

// Records the raw video commands instead of logging them.
class RecordingPreviewHost final : public editor::preview::PlayerPreviewHost {
public:
    using PlayerPreviewHost::PlayerPreviewHost;
    // Commands are kept in the order sent; the count rises only for those flagged for the network,
    // so a test can tell local from network delivery. The third argument is ignored.
    void sendVideoCommand(const QString& text, bool network, int) override {
        videoCommands.push_back(text);
        networkCommands += network ? 1 : 0;
    }
    std::vector<QString> videoCommands;
    int networkCommands = 0;
};

// preview(), engine(), attribute() and editLoaded() dereference the dialog, player or device, so
// they only work after start() has run on the current fixture.
class PreviewTest : public EditorTest {
protected:
    // A show of `records`, the engine on a capture device of `speakers`
    // outputs, the dialog wired to the player.
    void start(const std::vector<RawRecord>& records, int speakers = 2) {
        // The device string names the capture file and the output count; the engine's output lands
        // in capture.wav, which heard() reads back once everything is shut down.
        capture = dir.filePath(QStringLiteral("capture.wav"));
        audio = std::make_unique<playback::AudioDevices>(
            "wav:" + capture.toStdString() + "," + std::to_string(speakers), 2);
        playback::AudioStartSettings s;
        s.setMVol = false;
        audio->startup(s);
        // open() runs after the device has started, and the Player is built only after it because
        // it takes the table of the show open() set up.
        open(records);
        ASSERT_TRUE(dialog);
        player = std::make_unique<playback::Player>(*audio, host.show_.table(), view);
        player->setCueFolder(dir.path());
        previewHost = std::make_unique<RecordingPreviewHost>(*player, *audio, view);
        // The dialog gets the host last, once the player and device it forwards to exist.
        dialog->setPlayback(previewHost.get());
    }
    void TearDown() override {
        // The boxes asked, to read a failure by.
        if (HasFailure())
            for (const auto& m : prompts.asked)
                std::cerr << "asked: " << m.title.toStdString() << " / " << m.text.toStdString()
                          << "\n";
        // Reverse of start(): the dialog goes before the host it points at, and the host before
        // the player and device it was given.
        dialog.reset();
        previewHost.reset();
        player.reset();
        audio.reset();
        EditorTest::TearDown();
    }
    void tone(const QString& name, int channels, float level, double seconds) {
        audio::WavData d;
        d.channels = channels;
        d.sampleRate = kRate;
        // Every sample holds the same value, so each channel is a constant `level` and playedLevel
        // over any stretch gives `level` times the applied gain; 0.6 s gives 0.6 × kRate frames,
        // truncated.
        d.samples.assign(static_cast<std::size_t>(seconds * kRate) * channels, level);
        ASSERT_TRUE(
            audio::writeWav(dir.filePath(name).toStdString(), d, audio::WavSampleFormat::Float32));
    }
    // Edits `row` with its cue loaded by the player, as selecting it would.
    void editLoaded(int row) {
        // The row is loaded before the dialog opens, so the dialog finds the player's current
        // channel already set and its live controls act on it; the assertion catches a load that
        // made no channel.
        previewHost->selectAndLoad(row);
        edit(row);
        ASSERT_NE(player->loader().currentChannel(), 0u);
    }
    AudioPreview& preview() { return dialog->preview(); }
    audio::Engine& engine() { return audio->engine(); }
    const show::RowRuntime& runtime(int row) { return host.show_.table().runtime(row); }
    float attribute(audio::Attribute a) {
        // Preset to -999, outside any volume or pan these tests expect; the result of getAttribute
        // is not checked here.
        float v = -999;
        engine().getAttribute(player->loader().currentChannel(), a, v);
        return v;
    }
    editor::CueEditWidgets& w() { return dialog->widgets(); }
    audio::WavData heard() {
        // Releases the dialog, host and player and shuts the engine down before reading
        // capture.wav, so the fixture is unusable afterwards; each use is the last step of a test
        // or loop pass.
        dialog.reset();
        previewHost.reset();
        player.reset();
        audio->shutdown();
        audio::WavData d;
        EXPECT_TRUE(audio::readWav(capture.toStdString(), d));
        return d;
    }
    // Mean absolute level of channel c over the frames that are not silent.
    static double playedLevel(const audio::WavData& d, int c, std::size_t* frames = nullptr) {
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t f = 0; f < d.frames(); ++f) {
            const float v = std::fabs(d.samples[f * static_cast<std::size_t>(d.channels) + c]);
            // Samples at or below 1e-4 count as silence, so frames before a test starts and after
            // it stops do not pull the mean down, and the returned frame count measures how long
            // sound was heard.
            if (v > 1e-4f) {
                sum += v;
                ++n;
            }
        }
        if (frames)
            *frames = n;
        // Zero when nothing was heard, instead of dividing by zero.
        return n ? sum / static_cast<double>(n) : 0;
    }

    QString capture;
    SliderView view;
    std::unique_ptr<playback::AudioDevices> audio;
    std::unique_ptr<playback::Player> player;
    std::unique_ptr<RecordingPreviewHost> previewHost;
};

// Builds a sound record for `file` and writes the four 32-bit fields at offsets 244 to 256,
// alternating right and left; with the default 80 a loaded channel sits at volume 0.8, as the
// live-controls test expects.
RawRecord soundCue(const QByteArray& file, int left = 80, int right = 80) {
    RawRecord r = RawRecord::sound("Tone", file);
    r.i32(244, right).i32(248, left).i32(252, right).i32(256, left);
    return r;
}

TEST_F(PreviewTest, SlidersActOnTheLoadedChannelByTheirFormulas) {
    tone(QStringLiteral("tone.wav"), 2, 0.3f, 4);
    start({soundCue("tone.wav")});
    editLoaded(0);
    // Unlinked so each start slider moves alone and the two levels can differ.
    w().slinked->setChecked(false);

    // The cases run in order on the same channel, so each starts from the state the previous one
    // left; SCOPED_TRACE tags any failure with `what`.
    struct Case {
        const char* what;
        std::function<void()> move;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"start levels 100/50 -> volume 1, pan -0.5, balance -50",
         [&] {
             w().RxSlider[0]->setValue(100);
             w().RxSlider[1]->setValue(50);
         },
         [&] {
             // The expectations fit volume = larger level / 100 and pan = (right − left) / larger
             // level: 100/50 gives 1 and (50 − 100) / 100 = −0.5, and the balance is the pan times
             // 100.
             EXPECT_FLOAT_EQ(attribute(audio::Attribute::Volume), 1.0f);
             EXPECT_FLOAT_EQ(attribute(audio::Attribute::Pan), -0.5f);
             EXPECT_EQ(runtime(0).balance, -50);
         }},
        {"start levels 30/60 -> volume 0.6, pan 0.5",
         [&] {
             w().RxSlider[0]->setValue(30);
             w().RxSlider[1]->setValue(60);
         },
         [&] {
             // Same rule: larger level 60 gives 0.6, and (60 − 30) / 60 = 0.5, balance 50.
             EXPECT_NEAR(attribute(audio::Attribute::Volume), 0.6f, 1e-6);
             EXPECT_NEAR(attribute(audio::Attribute::Pan), 0.5f, 1e-6);
             EXPECT_EQ(runtime(0).balance, 50);
         }},
        {"EQ bands at their centres",
         [&] {
             // Gains −7, −4, −1, 2 and 5 dB on the five bands, all different so a mixed-up band
             // shows.
             for (int i = 0; i < 5; ++i)
                 w().Slider[static_cast<std::size_t>(i)]->setValue(i * 3 - 7);
         },
         [&] {
             const float centres[] = {80, 250, 1000, 4000, 8000};
             for (int i = 0; i < 5; ++i) {
                 audio::EqParams p;
                 // The first five runtime effects are the EQ bands in slider order; the sixth,
                 // used below, is the reverb.
                 ASSERT_TRUE(engine().getEq(runtime(0).effects[static_cast<std::size_t>(i)], p));
                 EXPECT_FLOAT_EQ(p.centerHz, centres[i]);
                 EXPECT_FLOAT_EQ(p.gainDb, static_cast<float>(i * 3 - 7));
                 EXPECT_EQ(w().eqCaption[static_cast<std::size_t>(i)]->text(),
                           QString::number(i * 3 - 7));
             }
         }},
        {"reverb mix -10 -> -12 dB, time 1500 ms",
         [&] {
             w().Reverb1->setValue(-10);
             w().Reverb2->setValue(1500);
         },
         [&] {
             audio::ReverbParams p;
             ASSERT_TRUE(engine().getReverb(runtime(0).effects[5], p));
             EXPECT_NEAR(p.reverbMixDb, -12.0f, 1e-4);
             EXPECT_FLOAT_EQ(p.reverbTimeMs, 1500.0f);
             // The caption shows the slider value without its sign.
             EXPECT_EQ(w().Reverb1Caption->text(), QStringLiteral("10"));
             EXPECT_EQ(w().Reverb2Caption->text(), QStringLiteral("1500"));
         }},
        {"reverb mix -20 -> -96 dB, 0 -> 0 dB", [&] { w().Reverb1->setValue(-20); },
         [&] {
             audio::ReverbParams p;
             ASSERT_TRUE(engine().getReverb(runtime(0).effects[5], p));
             EXPECT_NEAR(p.reverbMixDb, -96.0f, 1e-3);
             // Setting 0 inside this case also leaves the mix at 0 dB for the next case.
             w().Reverb1->setValue(0);
             ASSERT_TRUE(engine().getReverb(runtime(0).effects[5], p));
             EXPECT_NEAR(p.reverbMixDb, 0.0f, 1e-6);
         }},
        {"tempo 12 on the cue mixer", [&] { w().temponew->setValue(12); },
         [&] {
             float t = 0;
             // Tempo goes on the row's mixer, not on the loaded channel that volume and pan use.
             ASSERT_TRUE(engine().getAttribute(runtime(0).mixer, audio::Attribute::Tempo, t));
             EXPECT_FLOAT_EQ(t, 12.0f);
             EXPECT_EQ(w().temponow->text(), QStringLiteral("12%"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.move();
        c.check();
    }
    EXPECT_TRUE(dialog->editModified());
    // Nothing was written: the record still holds its levels.
    EXPECT_EQ(recordAt(0).integer(show::Field::LeftLevel), 80);
}

TEST_F(PreviewTest, StartStopOpensThePlotAndTakesItsTimesBack) {
    tone(QStringLiteral("tone.wav"), 2, 0.3f, 4);
    start({soundCue("tone.wav")});
    edit(0);
    // The dialog is put at a known spot so the plot's position can be checked against it.
    dialog->move(300, 100);
    w().Stoptime->setText(QStringLiteral("4"));
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "Close" : "Escape");
        edit(0);
        // Hidden before each pass so its visibility afterwards shows only what this pass's plot
        // returned.
        w().vampLabel->hide();
        QPoint at;
        bool seen = false;
        double startSeconds = 0;
        // Queued before the click: btnPlot opens the plot as a modal window and this runs from
        // inside its event loop; if no PlotWindow is active it returns and `seen` stays false,
        // failing the assertion below.
        QTimer::singleShot(0, [&] {
            auto* plot = qobject_cast<editor::plot::PlotWindow*>(QApplication::activeModalWidget());
            if (!plot)
                return;
            seen = true;
            at = plot->pos();
            plot->setStartAtX(editor::plot::PlotWindow::kPlotWidth / 4);
            // Read from the plot in frames and turned into seconds, to compare with the start time
            // the dialog shows afterwards.
            startSeconds = static_cast<double>(plot->startFrame()) / kRate;
            plot->findChild<QCheckBox*>(QStringLiteral("vampcheck"))->click();
            if (save)
                plot->btnCloseClick();
            else
                plot->reject();
        });
        w().btnPlot->click();
        ASSERT_TRUE(seen);
        // The plot opens 25 px left of and 200 px below the dialog's corner.
        EXPECT_EQ(at, QPoint(dialog->x() - 25, dialog->y() + 200));
        // The start time comes back either way; Vamp only through Close.
        EXPECT_GT(startSeconds, 0.5);
        EXPECT_NEAR(w().starttime->text().toDouble(), startSeconds, 0.01);
        EXPECT_EQ(w().vampLabel->isVisibleTo(dialog.get()), save);
        EXPECT_TRUE(dialog->editModified()); // Test or Exit saves it first
    }
    EXPECT_EQ(recordAt(0).real(show::Field::StartTime), 0.0); // nothing written yet
}

TEST_F(PreviewTest, MatrixChoiceIsSavedAsTheGridsMask) {
    tone(QStringLiteral("six.wav"), 6, 0.2f, 1);
    start({soundCue("six.wav")}, 8);
    edit(0);
    w().Stoptime->setText(QStringLiteral("1"));
    ASSERT_TRUE(w().SMatrix->isEnabled());
    int routing = -1;
    QTimer::singleShot(0, [&] {
        auto* grid =
            qobject_cast<editor::speakers::SpeakerDialog*>(QApplication::activeModalWidget());
        if (!grid)
            return;
        // Only boxes shown for this device are touched; ticking 0 and 5 clears the rest.
        for (int i = 0; i < editor::speakers::kSpeakerBoxes; ++i)
            if (grid->box(i)->isVisible())
                grid->box(i)->setChecked(i == 0 || i == 5);
        routing = grid->readBack();
        grid->accept();
    });
    w().SMatrix->click();
    // Bit i of the result stands for box i, so boxes 0 and 5 give 1 | 32 = 33, the value saved
    // below.
    ASSERT_EQ(routing, 1 | 32);
    EXPECT_TRUE(w().SMatrix->isChecked());
    EXPECT_FALSE(w().AllSpkr->isChecked());
    ASSERT_TRUE(dialog->SaveClicked());
    EXPECT_EQ(recordAt(0).integer(show::Field::Speakers), 33);
}

TEST_F(PreviewTest, ShowVolPutsTheChannelOnTheMainSliders) {
    tone(QStringLiteral("tone.wav"), 2, 0.3f, 4);
    start({soundCue("tone.wav"), soundCue("tone.wav")});
    editLoaded(0);
    const audio::Handle channel = player->loader().currentChannel();
    // Worked example for ShowVol: volume 0.8 and pan 0.25 give the louder right slider 80 and the
    // left 80 × (1 − 0.25) = 60.
    engine().setAttribute(channel, audio::Attribute::Volume, 0.8f);
    engine().setAttribute(channel, audio::Attribute::Pan, 0.25f);
    // Set to a known count so the step ShowVol adds can be seen.
    player->state().liveLevelCounter = 5;
    dialog->ShowVol(0);
    EXPECT_EQ(view.left, 60);
    EXPECT_EQ(view.right, 80);
    EXPECT_EQ(player->state().liveLevelCounter, 6);
    // Another row keeps the pan as its balance and shows it.
    dialog->ShowVol(1);
    // The pan 0.25 is kept on row 1 as balance 25, and the pan slider shows 25.
    EXPECT_EQ(runtime(1).balance, 25);
    EXPECT_EQ(view.pan, 25);
    // A volume slide restarts the count.
    engine().slideAttribute(channel, audio::Attribute::Volume, 0.2f, 2000);
    dialog->ShowVol(0);
    EXPECT_EQ(player->state().liveLevelCounter, 0);
}

TEST_F(PreviewTest, LinkedSlidersFollowAndEndLevelsWaitForATest) {
    tone(QStringLiteral("tone.wav"), 2, 0.3f, 4);
    start({soundCue("tone.wav")});
    editLoaded(0);
    w().slinked->setChecked(true);
    // With start levels linked, the right slider copies the left and pan is 0; volume 0.6 is 60 /
    // 100.
    w().RxSlider[0]->setValue(60);
    EXPECT_EQ(w().RxSlider[1]->value(), 60);
    EXPECT_NEAR(attribute(audio::Attribute::Volume), 0.6f, 1e-6);
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::Pan), 0.0f);
    EXPECT_EQ(runtime(0).balance, 0);

    // End levels leave the channel alone until a test runs.
    w().elinked->setChecked(true);
    w().RxSlider[2]->setValue(20);
    EXPECT_EQ(w().RxSlider[3]->value(), 20);
    // Still the 0.6 from the start levels: the end levels were copied between sliders but not sent
    // to the engine.
    EXPECT_NEAR(attribute(audio::Attribute::Volume), 0.6f, 1e-6);
}

TEST_F(PreviewTest, LiveControlsLeaveAnotherCuesChannelAlone) {
    tone(QStringLiteral("tone.wav"), 2, 0.3f, 4);
    start({soundCue("tone.wav"), soundCue("tone.wav")});
    previewHost->selectAndLoad(1); // the show has row 2 loaded
    edit(0);
    w().slinked->setChecked(true);
    w().RxSlider[0]->setValue(10);
    // The loaded channel keeps row 1's default volume 0.8 although row 0's slider moved to 10.
    EXPECT_NEAR(attribute(audio::Attribute::Volume), 0.8f, 1e-6);
}

TEST_F(PreviewTest, WheelWithThreeLinesMovesEverySecondNotch) {
    tone(QStringLiteral("tone.wav"), 2, 0.3f, 4);
    start({soundCue("tone.wav")});
    player->transport().setWheelScrollLines(3); // the main window's setting
    edit(0);
    // Sends one wheel step of 120 angle units, Qt's unit for one notch, at a point inside the
    // slider.
    auto notch = [](QSlider* s, bool up) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, up ? 120 : -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s, &e);
    };
    QSlider* level = w().RxSlider[0];
    const int before = level->value();
    for (int i = 0; i < 4; ++i)
        notch(level, true);
    // With three lines per notch, four notches move the level slider twice.
    EXPECT_EQ(level->value(), before + 2);
    // The accumulator is shared: one notch on an EQ slider and one on the
    // reverb slider make one step, on the second.
    notch(w().Slider[0], false);
    notch(w().Reverb1, false);
    // The EQ notch only fills the shared accumulator; the reverb notch completes the step, so the
    // EQ slider stays at 0 and the reverb moves to −1.
    EXPECT_EQ(w().Slider[0]->value(), 0);
    EXPECT_EQ(w().Reverb1->value(), -1);
    // Tempo moves by one per notch, within its bounds.
    w().temponew->setValue(24);
    for (int i = 0; i < 3; ++i)
        notch(w().temponew, true);
    // Three notches from 24 end at 25, so 25 is where the tempo slider stops.
    EXPECT_EQ(w().temponew->value(), 25);
    // Showing the dialog again resets the accumulator.
    notch(level, true);
    // The notch just sent left the accumulator half full; after edit(0) one more notch again moves
    // nothing.
    edit(0);
    const int shown = level->value();
    notch(level, true);
    EXPECT_EQ(level->value(), shown);
}

TEST_F(PreviewTest, SpeakerChoicesFollowTheDeviceAndTheFile) {
    struct Case {
        int speakers;
        int fileChannels;
        bool front, center, rear, rear71, matrix;
    };
    // Each row gives device outputs, file channels, then whether front, center, rear, 7.1 rear and
    // matrix are enabled; a two-output device enables only front, whatever the file.
    const Case cases[] = {
        {2, 2, true, false, false, false, false}, {2, 6, true, false, false, false, false},
        {4, 2, true, true, false, false, false},  {6, 6, true, true, true, false, true},
        {8, 6, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speakers) + " speakers, file of " +
                     std::to_string(c.fileChannels));
        // The fixture is rebuilt per case so device, show and dialog start fresh; prompts are
        // cleared so a failing pass's TearDown lists only its own boxes.
        TearDown();
        prompts.asked.clear();
        SetUp();
        tone(QStringLiteral("tone.wav"), c.fileChannels, 0.2f, 1);
        RawRecord cue = soundCue("tone.wav");
        cue.i32(328, 2 | 4 | 8); // Center, Rear and 7.1 Rear ticked
        start({cue}, c.speakers);
        edit(0);
        EXPECT_EQ(w().outputGroup->title(), QString::number(c.speakers) + " Speakers");
        EXPECT_TRUE(w().AllSpkr->isEnabled());
        EXPECT_EQ(w().Fspkr->isEnabled(), c.front);
        EXPECT_EQ(w().Rspkr->isEnabled(), c.center);
        EXPECT_EQ(w().Cspkr->isEnabled(), c.rear);
        EXPECT_EQ(w().Sspkr->isEnabled(), c.rear71);
        EXPECT_EQ(w().SMatrix->isEnabled(), c.matrix);
        // A label the device cannot use is cleared.
        EXPECT_EQ(w().Rspkr->isChecked(), c.center);
        EXPECT_EQ(w().Sspkr->isChecked(), c.rear71);
        EXPECT_EQ(preview().fileChannels(), c.fileChannels);
    }
}

TEST_F(PreviewTest, AllNormalSavesTheIdentityMatrixForAFileOfOtherThanTwoChannels) {
    for (int channels : {2, 1, 6}) {
        SCOPED_TRACE(channels);
        TearDown();
        prompts.asked.clear();
        SetUp();
        tone(QStringLiteral("tone.wav"), channels, 0.2f, 1);
        start({soundCue("tone.wav")}, 8);
        edit(0);
        w().AllSpkr->click();
        w().Stoptime->setText(QStringLiteral("1"));
        // Marked modified so SaveClicked writes the record even if the clicks alone did not.
        dialog->setEditModified(true);
        ASSERT_TRUE(dialog->SaveClicked());
        // A two-channel file saves 15 = 1 | 2 | 4 | 8; any other count saves 33825 = 1 | 32 | 1024
        // | 32768, which by the bit-per-box rule of the matrix test is boxes 0, 5, 10 and 15.
        EXPECT_EQ(recordAt(0).integer(show::Field::Speakers), channels == 2 ? 15 : 33825);
    }
}

TEST_F(PreviewTest, TestSavesFirstThenPlaysTheCueThroughThePlayer) {
    tone(QStringLiteral("tone.wav"), 2, 0.4f, 3);
    start({soundCue("tone.wav", 100, 100)});
    edit(0);
    // A change not yet saved: Test saves it first, then plays what was saved.
    w().slinked->setChecked(true);
    // Linked, so both start levels become 50 and the saved LeftLevel below is 50.
    w().RxSlider[0]->setValue(50);
    w().Stoptime->setText(QStringLiteral("3"));
    ASSERT_TRUE(dialog->editModified());
    w().btnTest->click();
    EXPECT_TRUE(dialog->isVisible()); // a save during a test keeps the dialog open
    EXPECT_EQ(recordAt(0).integer(show::Field::LeftLevel), 50);
    // The cue plays by selecting its row on the player, which the view records as row 0.
    EXPECT_EQ(view.selected, 0);
    ASSERT_NE(runtime(0).mixer, 0u);
    EXPECT_EQ(engine().state(runtime(0).mixer), audio::PlayState::Playing);
    EXPECT_TRUE(preview().meterTimer().isActive());
    // The meters show the tone: 0.5 x 0.4 = 0.2 peak -> 0.2 x 32768 / 328 = 19.
    ASSERT_TRUE(WaitUntil([&] { return preview().meter(0)->value() > 0; }, 3000));
    EXPECT_NEAR(preview().meter(0)->value(), 19, 1);
    EXPECT_NEAR(preview().meter(1)->value(), 19, 1);
    // The tone runs about 0.3 s before Stop, so the capture holds a stretch far shorter than the 3
    // s file.
    Wait(300);
    w().btnStop->click();
    EXPECT_FALSE(preview().meterTimer().isActive());
    EXPECT_EQ(preview().meter(0)->value(), 0);
    EXPECT_FALSE(preview().testRunning());
    // The message indexes asked[0] but is built only when the expectation fails, that is when the
    // list is not empty.
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();

    std::size_t frames = 0;
    const audio::WavData d = heard();
    // Both channels carry the 0.2 level, heard for more than a quarter second and less than two
    // seconds.
    EXPECT_NEAR(playedLevel(d, 0, &frames), 0.2, 0.01);
    EXPECT_NEAR(playedLevel(d, 1), 0.2, 0.01);
    EXPECT_GT(frames, static_cast<std::size_t>(kRate / 4));
    EXPECT_LT(frames, static_cast<std::size_t>(2 * kRate)); // stopped well before the end
}

TEST_F(PreviewTest, EndLevelsRideTheChannelDuringATestAndMetersStopAtTheEnd) {
    // 0.6 s long, so the sound ends by itself well within the 3 s wait below.
    tone(QStringLiteral("short.wav"), 2, 0.4f, 0.6);
    start({soundCue("short.wav", 100, 100)});
    edit(0);
    w().btnTest->click();
    ASSERT_TRUE(preview().testRunning());
    w().elinked->setChecked(false);
    // During a running test the end levels reach the channel: 100 and 25 unlinked give pan (25 −
    // 100) / 100 = −0.75, by the same rule as the start levels.
    w().RxSlider[2]->setValue(100);
    w().RxSlider[3]->setValue(25);
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::Pan), -0.75f);
    // The sound ends on its own: the meters go off.
    ASSERT_TRUE(WaitUntil([&] { return !preview().meterTimer().isActive(); }, 3000));
    EXPECT_EQ(preview().meter(0)->value(), 0);
}

TEST_F(PreviewTest, ClosingTheDialogDuringATestStopsIt) {
    tone(QStringLiteral("tone.wav"), 2, 0.4f, 5);
    start({soundCue("tone.wav", 100, 100)});
    edit(0);
    w().btnTest->click();
    // Kept before closing so the mixer's state can still be asked once the dialog has stopped the
    // test.
    const audio::Handle mixer = runtime(0).mixer;
    ASSERT_NE(mixer, 0u);
    ASSERT_EQ(engine().state(mixer), audio::PlayState::Playing);
    Wait(200);
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(preview().testRunning());
    EXPECT_FALSE(preview().meterTimer().isActive());
    EXPECT_NE(engine().state(mixer), audio::PlayState::Playing);
    std::size_t frames = 0;
    const audio::WavData d = heard();
    playedLevel(d, 0, &frames);
    // A 5 s tone cut after about 0.2 s leaves far fewer than two seconds of sound.
    EXPECT_LT(frames, static_cast<std::size_t>(2 * kRate));
}

TEST_F(PreviewTest, RawCommandGoesToTheVideoHookAndPlaysNothing) {
    tone(QStringLiteral("tone.wav"), 2, 0.4f, 2);
    // Row 1 is a raw command with the text "!go"; the host receives it without the leading "!".
    start({soundCue("tone.wav"), typed(soundCue("!go"), "4")});
    edit(1);
    w().btnTest->click();
    ASSERT_EQ(previewHost->videoCommands.size(), 1u);
    EXPECT_EQ(previewHost->videoCommands[0], QStringLiteral("go"));
    EXPECT_EQ(previewHost->networkCommands, 0);
    // No row is selected or mixed, and the capture below holds no sound.
    EXPECT_EQ(view.selected, -1);
    EXPECT_EQ(runtime(0).mixer, 0u);
    EXPECT_EQ(runtime(1).mixer, 0u);
    EXPECT_FALSE(preview().meterTimer().isActive());
    std::size_t frames = 0;
    playedLevel(heard(), 0, &frames);
    EXPECT_EQ(frames, 0u);
}

TEST_F(PreviewTest, MissingOrUnreadableFileIsReportedAndNothingPlays) {
    // Unreadable first, then missing; each pass rebuilds the fixture and clears earlier prompts so
    // the count below sees one pass only.
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "unreadable");
        TearDown();
        prompts.asked.clear();
        SetUp();
        // a.wav holds four bytes of text; b.wav is deleted once the show is read.
        start({soundCue(missing ? "b.wav" : "a.wav")});
        if (missing) {
            ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("b.wav"))));
        }
        edit(0);
        const QByteArray before = bytes();
        w().btnTest->click();
        // One box for the one problem.
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].title, missing ? QStringLiteral("Missing Sound File")
                                                  : QStringLiteral("Sound File problem"));
        // The show's bytes match those before the click, so the failed Test saved nothing.
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(runtime(0).mixer, 0u);
        // Waits for the meter timer to be off rather than checking at once.
        ASSERT_TRUE(WaitUntil([&] { return !preview().meterTimer().isActive(); }, 1000));
        std::size_t frames = 0;
        playedLevel(heard(), 0, &frames);
        EXPECT_EQ(frames, 0u);
    }
}

TEST_F(PreviewTest, RefusedSaveDoesNotPlay) {
    tone(QStringLiteral("tone.wav"), 2, 0.4f, 2);
    start({soundCue("tone.wav")});
    edit(0);
    const QByteArray before = bytes();
    w().Edit1->clear(); // a cue needs a description
    w().Edit2->clear();
    dialog->setEditModified(true);
    w().btnTest->click();
    EXPECT_FALSE(prompts.asked.empty());
    // The refused save leaves the show's bytes as they were, and no mixer was made for the row.
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(runtime(0).mixer, 0u);
}

TEST_F(PreviewTest, DeviceThatCannotStartIsReported) {
    tone(QStringLiteral("tone.wav"), 2, 0.4f, 2);
    // Only open() is used: this device is built by hand, with no output count after the path and
    // no startup(), toward a file in a folder that does not exist.
    open({soundCue("tone.wav")});
    audio = std::make_unique<playback::AudioDevices>(
        "wav:" + dir.filePath("no/such/dir/c.wav").toStdString(), 2);
    player = std::make_unique<playback::Player>(*audio, host.show_.table(), view);
    previewHost = std::make_unique<RecordingPreviewHost>(*player, *audio, view);
    dialog->setPlayback(previewHost.get());
    // The report is already among the prompts once setPlayback returns.
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_EQ(prompts.asked.back().title, QStringLiteral("Hardware Initialize problem"));
    EXPECT_TRUE(prompts.asked.back().text.startsWith(QStringLiteral("Can't initialize ")));
    EXPECT_TRUE(prompts.asked.back().text.endsWith(QStringLiteral("!")));
}

} // namespace
} // namespace tessaly::test
