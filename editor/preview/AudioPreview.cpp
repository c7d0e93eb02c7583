/*
 * Lets the cue edit dialog audition a cue through the player and adjust it live. PlayerPreviewHost
 * arms and plays a table row through the Player; when the show must be left alone it arms the row
 * with quiet arming, no cross-fade and no move on at its start. AudioPreview wires the dialog's
 * Test, Stop, Plot, equaliser, reverb, tempo, wheel and speaker controls: Test saves pending
 * edits, loads the row and plays it with the level meters running, and the live handlers touch the
 * engine only while the dialog edits the loaded row and neither a load nor ShowVol is in progress.
 * The plot window's outcome is written back into the start, stop, Loop and Vamp fields.
 */
#include "editor/preview/AudioPreview.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "editor/CueEditDialog.h"
#include "editor/plot/PlotPlayback.h"
#include "editor/plot/PlotWindow.h"
#include "editor/preview/LevelMeter.h"
#include "editor/preview/PreviewHost.h"
#include "editor/speakers/SpeakerDialog.h"
#include "editor/video/VideoEditRun.h"
#include "playback/AudioDevices.h"
#include "playback/FileTypes.h"
#include "playback/Levels.h"
#include "playback/Player.h"
#include "playback/PlayerView.h"
#include "playback/Transport.h"
#include "show/CueTypes.h"
#include "show/MediaPath.h"
#include "show/Show.h"

namespace tessaly::editor::preview {
namespace {
// Meter refresh period in milliseconds while a Test plays.
constexpr int kMeterMs = 45;
const QString kSecondaryVideo = QStringLiteral("Secondary Video");
} // namespace

// With no video player linked the command is only logged, with the port mask added for network
// commands.
void PreviewHost::sendVideoCommand(const QString& text, bool network, int portMask) {
    Log(QStringLiteral("Video command not sent (no video player linked): ") + text +
        (network ? QStringLiteral(" ports ") + QString::number(portMask) : QString()));
}

// Without a table there is no cell to restore, so the plain show path is taken.
bool PlayerPreviewHost::leaveShowAlone() const {
    // A cue heard on the audition output never acts on the show's cues.
    return table_ && ((leaveShowAlone_ && leaveShowAlone_()) || audio_.auditionDevice() > 0);
}

void PlayerPreviewHost::selectAndLoad(int row) {
    view_.selectRow(row);
    player_.setSelectedRow(row);
    // Armed on the audition output when there is one.
    playback::AudioDevices::AuditionRoute route(audio_);
    // The route object lives until this function returns, so both arming paths run under it.
    if (!leaveShowAlone()) {
        player_.CueListClicked();
        return;
    }
    // Armed quietly and without its cross-fade; the table is the file's cache
    // and gets the cell back at once.
    playback::EngineState& st = player_.state();
    show::CueTable& table = *table_;
    // The cross-fade cell is set to "0" only for the arming call and then given back, e.g. "2.5"
    // before and after.
    const QString xfade = table.isRow(row) ? table.cell(show::Col::XFade, row) : QString();
    if (table.isRow(row))
        table.setCell(show::Col::XFade, row, QStringLiteral("0"));
    // The previous quietArming value is restored rather than false, so a caller already arming
    // quietly stays quiet.
    const bool quiet = st.quietArming;
    st.quietArming = true;
    player_.CueListClicked();
    st.quietArming = quiet;
    if (table.isRow(row))
        table.setCell(show::Col::XFade, row, xfade);
}

void PlayerPreviewHost::playSelected(const QString& callerTag) {
    if (!leaveShowAlone()) {
        player_.PlayaFile(callerTag, false);
        return;
    }
    playback::EngineState& st = player_.state();
    if (st.controlFlag)
        return;
    // No move on at its start ("Adv at Start").
    const bool check = st.cueCheck;
    // cueCheck is raised only around PlayaFile and then put back as it was.
    st.cueCheck = true;
    player_.PlayaFile(callerTag, false);
    st.cueCheck = check;
}

void PlayerPreviewHost::stop() {
    player_.btnStopClick();
}

AudioPreview::AudioPreview(CueEditDialog& dialog, CueEditWidgets& widgets)
    : QObject(&dialog), dialog_(dialog), w_(widgets) {
    // The meters stand beside the end level sliders.
    if (auto* grid = qobject_cast<QGridLayout*>(w_.levelGroup->layout())) {
        // The meters exist only when the level group uses a grid layout; otherwise led1_ and led2_
        // stay null.
        led1_ = new LevelMeter(w_.levelGroup);
        led2_ = new LevelMeter(w_.levelGroup);
        led1_->setObjectName(QStringLiteral("Led1"));
        led2_->setObjectName(QStringLiteral("Led2"));
        grid->addWidget(led1_, 2, 5);
        grid->addWidget(led2_, 2, 6);
    }
    meterTimer_.setInterval(kMeterMs);
    connect(&meterTimer_, &QTimer::timeout, this, &AudioPreview::meterTick);

    connect(w_.btnTest, &QPushButton::clicked, this, &AudioPreview::btnTestClick);
    connect(w_.btnStop, &QPushButton::clicked, this, &AudioPreview::btnStopClick);
    w_.btnTest->setToolTip(QStringLiteral("Play to set Volume"));
    // The Plot button is relabelled for audio use; btnPlotClick still sends video cues to their
    // timing dialog.
    w_.btnPlot->setText(QStringLiteral("Start/Stop"));
    w_.btnPlot->setToolTip(QStringLiteral("Set Start and Stop times"));
    w_.btnPlot->setEnabled(true);
    connect(w_.btnPlot, &QPushButton::clicked, this, &AudioPreview::btnPlotClick);
    w_.btnSetup->setEnabled(true);
    connect(w_.btnSetup, &QPushButton::clicked, this, [this] {
        if (video::runVideoShape(w_, dialog_.host_, &dialog_))
            dialog_.editModified_ = true;
    });
    connect(w_.SMatrix, &QCheckBox::clicked, this, [this] { SMatrixClick(); });

    // Slider i drives equaliser band i + 1, and eqChanged maps the band back to kEqCenters[band -
    // 1].
    for (int i = 0; i < 5; ++i)
        connect(w_.Slider[static_cast<std::size_t>(i)], &QSlider::valueChanged, this,
                [this, i](int v) {
                    w_.eqCaption[static_cast<std::size_t>(i)]->setText(QString::number(v));
                    eqChanged(i + 1, v);
                });
    connect(w_.Reverb1, &QSlider::valueChanged, this, [this](int v) {
        // The caption shows the slider value plus 20; reverbChanged reads the slider itself, not
        // the caption.
        w_.Reverb1Caption->setText(QString::number(v + 20));
        reverbChanged();
    });
    connect(w_.Reverb2, &QSlider::valueChanged, this, [this](int v) {
        w_.Reverb2Caption->setText(QString::number(v));
        reverbChanged();
    });
    w_.Reverb1Caption->setText(QString::number(w_.Reverb1->value() + 20));
    w_.Reverb2Caption->setText(QString::number(w_.Reverb2->value()));
    // While dragging, tempo goes to the playing mixer when there is one; on release it goes to the
    // source channel (see tempoChanged).
    connect(w_.temponew, &QSlider::valueChanged, this, [this](int v) { tempoChanged(v, false); });
    connect(w_.temponew, &QSlider::sliderReleased, this,
            [this] { tempoChanged(w_.temponew->value(), true); });

    // Front, Center and Rear mirror into the first three boxes of the matrix.
    const std::array<QCheckBox*, 3> mirrored{w_.Fspkr, w_.Rspkr, w_.Cspkr};
    // Box i of the speaker matrix follows the array's i-th checkbox, in the array's order.
    for (int i = 0; i < 3; ++i)
        connect(mirrored[static_cast<std::size_t>(i)], &QCheckBox::clicked, this,
                [this, i](bool on) {
                    if (speakerDialog_)
                        speakerDialog_->setBox(i, on);
                });
    connect(w_.cardpick, &QComboBox::activated, this, [this] { SetSpeakers(); });
    connect(w_.Monocardpick, &QComboBox::activated, this, [this] { SetSpeakers(); });

    // Wheel events on these sliders go through eventFilter instead of Qt's default stepping.
    for (QSlider* s : w_.RxSlider)
        s->installEventFilter(this);
    for (QSlider* s : w_.Slider)
        s->installEventFilter(this);
    for (QSlider* s : {w_.Reverb1, w_.Reverb2, w_.temponew, w_.vspeed})
        s->installEventFilter(this);
}

AudioPreview::~AudioPreview() = default;

void AudioPreview::setHost(PreviewHost* host) {
    // A running Test belongs to the old host, so it is stopped before the host changes.
    if (testRunning_)
        dialogClosing();
    plotPlayback_.reset();
    host_ = host;
    w_.btnTest->setEnabled(host_ != nullptr);
    w_.btnStop->setEnabled(host_ != nullptr);
    if (host_) {
        // The plot playback is rebuilt on the new host's engine; without a host it stays null and
        // Test and Stop are disabled.
        plotPlayback_ = std::make_unique<plot::EnginePlotPlayback>(host_->audioDevices().engine());
        SetSpeakers();
    }
}

audio::Engine* AudioPreview::engine() const {
    return host_ ? &host_->audioDevices().engine() : nullptr;
}

int AudioPreview::currentRow() const {
    return host_ ? host_->player().state().selectedRow : -1;
}

audio::Handle AudioPreview::loadedChannel() const {
    return host_ ? host_->player().loader().currentChannel() : 0;
}

bool AudioPreview::editsLoadedCue() const {
    if (!host_ || !loadedChannel())
        return false;
    const int row = currentRow();
    // Example: Cuenum "12" matches only when the player's selected row is 11 and that row exists
    // in the table.
    return row >= 0 && row == IntOf(w_.Cuenum->text()) - 1 &&
           dialog_.host_.show().table().isRow(row);
}

bool AudioPreview::loading() const {
    return dialog_.loading_;
}

// --- Test and Stop ---------------------------------------------------------

void AudioPreview::btnTestClick() {
    // keepOpen_ is set even when nothing ends up playing; btnStopClick clears it.
    dialog_.keepOpen_ = true;
    const QString file = w_.Edit2->text();
    // A leading '!' marks a raw video command; the rest of the text is sent.
    if (file.startsWith(QLatin1Char('!'))) {
        // A raw command for the video player(s); nothing is played.
        if (host_) {
            const CueForm f = dialog_.form();
            host_->sendVideoCommand(
                file.mid(1), dialog_.currentCode() == show::CueCode::NetworkVideo, portMaskOf(f));
        }
        return;
    }
    if (!host_)
        return;
    try {
        if (dialog_.editModified_) {
            // Unsaved edits are saved first so the player loads what the dialog shows; a failed or
            // refused save ends the Test.
            const bool saved = dialog_.SaveClicked();
            Wait(50);
            if (!saved || dialog_.saveFailed())
                return;
        }
        const int row = IntOf(w_.Cuenum->text()) - 1;
        // A missing row goes to the catch below, which shows the "Can't Test yet" message.
        if (!dialog_.host_.show().table().isRow(row))
            throw std::runtime_error("no row");
        // An audition output that cannot play: nothing goes to the show's.
        if (!host_->audioDevices().prepareAudition())
            return;
        host_->selectAndLoad(row);
        // A sound that could not be loaded (the loader has said why) is not
        // played: GO would only add "No Cue selected".
        const show::CueTable& table = dialog_.host_.show().table();
        // The selection must have moved to this row, and a sound row needs a mixer, before GO is
        // given.
        if (host_->player().state().selectedRow != row ||
            (playback::IsSound(table.cell(show::Col::FileName, row)) && !table.runtime(row).mixer))
            return;
        host_->playSelected(QStringLiteral("edit test"));
        // testRunning_ and the meters start only after playSelected has been called.
        testRunning_ = true;
        meterTimer_.start();
        dialog_.raise();
        dialog_.activateWindow();
    } catch (const std::exception&) {
        ask(QStringLiteral("Can't Test yet"),
            QStringLiteral("Somehow the cue was not saved first."), MsgKind::Error, BtnCancel,
            BtnCancel);
    }
}

void AudioPreview::btnStopClick() {
    if (host_)
        host_->stop();
    Wait(50);
    metersOff();
    testRunning_ = false;
    dialog_.keepOpen_ = false;
}

void AudioPreview::dialogClosing() {
    // Closing stops playback only for a running Test, and leaves keepOpen_ as it is.
    if (testRunning_ && host_)
        host_->stop();
    testRunning_ = false;
    metersOff();
}

void AudioPreview::metersOff() {
    meterTimer_.stop();
    if (led1_)
        led1_->setValue(0);
    if (led2_)
        led2_->setValue(0);
}

void AudioPreview::meterTick() {
    audio::Engine* e = engine();
    const int row = currentRow();
    const show::CueTable& table = dialog_.host_.show().table();
    // No engine or no row gives mixer 0, which switches the meters off.
    const audio::Handle mixer = e && table.isRow(row) ? table.runtime(row).mixer : 0;
    if (!mixer || e->state(mixer) != audio::PlayState::Playing) {
        metersOff();
        return;
    }
    float left = 0, right = 0;
    // When the level cannot be read the meters keep their last values.
    if (!e->level(mixer, left, right))
        return;
    // The peak as a 16-bit word, in steps of 328 (0..99).
    auto toLed = [](float peak) {
        // Example: peak 0.5 gives word 16384 and 16384 / 328 = 49; a full-scale peak gives 99.
        const int word = static_cast<int>(std::clamp(peak, 0.0f, 1.0f) * 32768.0f);
        return std::min(99, word / 328);
    };
    led1_->setValue(toLed(left));
    led2_->setValue(toLed(right));
}

// --- Live controls ---------------------------------------------------------

void AudioPreview::applyLevels(int left, int right) {
    // The levels become pan and volume on the loaded channel, and the pan is stored as the row's
    // balance, e.g. pan -0.25 becomes -25.
    const playback::PanVolume pv = playback::CalcPanAndVolume(left, right);
    audio::Engine& e = *engine();
    const audio::Handle channel = loadedChannel();
    e.setAttribute(channel, audio::Attribute::Pan, static_cast<float>(pv.pan));
    e.setAttribute(channel, audio::Attribute::Volume, static_cast<float>(pv.volume));
    host_->player().loader().setBalance(currentRow(),
                                        static_cast<int>(std::lround(pv.pan * 100.0)));
    QCoreApplication::processEvents();
}

void AudioPreview::startLevelsChanged() {
    // Start levels apply only while the dialog edits the loaded cue.
    if (loading() || busy_ || !editsLoadedCue())
        return;
    applyLevels(w_.RxSlider[0]->value(), w_.RxSlider[1]->value());
}

void AudioPreview::endLevelsChanged(int slider) {
    if (loading() || busy_)
        return;
    const QString code = dialog_.currentCode();
    // RxSlider[2] at 0 on a video cue with the first action selected warns and applies nothing.
    if (slider == 2 && w_.RxSlider[2]->value() == 0 && show::isVideoCode(code) &&
        w_.cueaction->currentIndex() == 0) {
        ask(QStringLiteral("Video brightness"),
            QStringLiteral("Brightness setting of 0 cannot be seen.\n\rDid you mean to Fade Out?"),
            MsgKind::Error, BtnOk, BtnOk);
        return;
    }
    // End levels apply only during a Test, when keepOpen_ is set.
    if (dialog_.keepOpen_ && editsLoadedCue())
        applyLevels(w_.RxSlider[2]->value(), w_.RxSlider[3]->value());
}

void AudioPreview::eqChanged(int band, int gain) {
    if (loading() || busy_ || !editsLoadedCue())
        return;
    host_->player().loader().SetEq(band, kEqCenters[static_cast<std::size_t>(band - 1)],
                                   static_cast<float>(gain));
}

void AudioPreview::reverbChanged() {
    if (loading() || busy_ || !editsLoadedCue())
        return;
    // effects[5] of the row holds the reverb; if its parameters cannot be read nothing is changed.
    const audio::Handle fx = dialog_.host_.show().table().runtime(currentRow()).effects[5];
    audio::ReverbParams p;
    if (!engine()->getReverb(fx, p))
        return;
    p.reverbMixDb = static_cast<float>(reverbMixDb(w_.Reverb1->value()));
    p.reverbTimeMs = static_cast<float>(w_.Reverb2->value());
    engine()->setReverb(fx, p);
}

void AudioPreview::tempoChanged(int value, bool toSource) {
    if (loading() || busy_ || !editsLoadedCue())
        return;
    const show::RowRuntime& rt = dialog_.host_.show().table().runtime(currentRow());
    // A release (toSource) or a row with no mixer sets tempo on the source channel; otherwise on
    // the mixer.
    const audio::Handle target = toSource || !rt.mixer ? loadedChannel() : rt.mixer;
    engine()->setAttribute(target, audio::Attribute::Tempo, static_cast<float>(value));
}

void AudioPreview::wheelNotch(QSlider* slider, bool up) {
    // Tempo and speed move by one per notch; the others share the accumulator.
    const bool direct = slider == w_.temponew || slider == w_.vspeed;
    // Other sliders move only when wheel_.notch() reports a full step of the accumulator.
    if (!direct && !wheel_.notch())
        return;
    slider->setValue(slider->value() + (up ? 1 : -1));
}

bool AudioPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel)
        if (auto* slider = qobject_cast<QSlider*>(watched)) {
            auto* wheelEvent = static_cast<QWheelEvent*>(event);
            const int delta = wheelEvent->angleDelta().y();
            // Example: delta 240 gives two notches and delta 60 gives one; any wheel event on a
            // filtered slider is consumed, even when disabled or zero.
            const int notches = std::max(1, std::abs(delta) / 120);
            if (delta != 0 && slider->isEnabled())
                for (int i = 0; i < notches; ++i)
                    wheelNotch(slider, delta > 0);
            return true;
        }
    return QObject::eventFilter(watched, event);
}

// --- Devices and speakers ----------------------------------------------------

void AudioPreview::SetSpeakers() {
    for (QComboBox* box : {w_.cardpick, w_.Monocardpick})
        box->setToolTip(box->currentText());
    // With "Secondary Video" picked no device is selected and speakers_ keeps its last count.
    if (host_ && w_.cardpick->currentText() != kSecondaryVideo) {
        QComboBox* list = w_.MonoSwitch->isChecked() ? w_.cardpick : w_.Monocardpick;
        playback::AudioDevices& devices = host_->audioDevices();
        // The chosen list's index is sent as a 1-based number, e.g. index 0 as "1"; no selection
        // (-1) also becomes "1".
        devices.selectForCue(QString::number(std::max(0, list->currentIndex()) + 1));
        speakers_ = devices.speakers();
    }
    applySpeakerChoices();
}

void AudioPreview::applySpeakerChoices() {
    w_.outputGroup->setTitle(QString::number(speakers_) + QStringLiteral(" Speakers"));
    const SpeakerChoices c = speakerChoices(speakers_);
    w_.AllSpkr->setEnabled(c.all);
    w_.Fspkr->setEnabled(c.front);
    const std::array<std::pair<QCheckBox*, bool>, 3> clearing{
        {{w_.Rspkr, c.center}, {w_.Cspkr, c.rear}, {w_.Sspkr, c.rear71}}};
    // Each box is enabled by its flag and unchecked when disabled, so a choice the speaker count
    // cannot take is not kept.
    for (const auto& [box, allowed] : clearing) {
        box->setEnabled(allowed);
        if (!allowed)
            box->setChecked(false);
    }
}

void AudioPreview::dialogShown() {
    // The wheel accumulator restarts at each showing, so leftover scroll from a previous use does
    // not move a slider.
    wheel_.accumulator = 0;
    // The wheel-scroll lines setting is the one the main window's sliders use.
    if (host_)
        wheel_.step = host_->player().transport().wheelStep;
    metersOff();
    // Only the part before the first ';' is the file; numeric or '!' entries have no sound file
    // and give an empty path.
    const QString file = w_.Edit2->text().section(QLatin1Char(';'), 0, 0);
    const QString path = IsNumeric(file) || file.startsWith(QLatin1Char('!'))
                             ? QString()
                             : show::resolveMediaFile(file, dialog_.host_.show().folder());
    fileChannels_ = soundFileChannels(path);
    w_.sourceChannels = fileChannels_;
    if (!host_)
        return;
    SetSpeakers();
    // The matrix box is disabled and cleared when the speaker count and file channels do not allow
    // it.
    const bool matrix = matrixAllowed(speakers_, fileChannels_);
    w_.SMatrix->setEnabled(matrix);
    if (!matrix)
        w_.SMatrix->setChecked(false);
}

void AudioPreview::SMatrixClick() {
    w_.AllSpkr->setChecked(false);
    // The speaker dialog is created on first use and reused afterwards.
    if (!speakerDialog_)
        speakerDialog_ = std::make_unique<speakers::SpeakerDialog>(&dialog_);
    w_.matrixMask = speakerDialog_->runFor(w_.matrixMask, fileChannels_, speakers_);
    w_.SMatrix->setChecked(true);
    dialog_.editModified_ = true;
}

// --- Start/stop plot ---------------------------------------------------------

void AudioPreview::btnPlotClick() {
    // Video cues open their timing dialog here; other cue codes than Sound do nothing.
    if (show::isVideoCode(dialog_.currentCode())) {
        if (video::runVideoTiming(w_, dialog_.host_, &dialog_, dialog_.videoDuration_))
            dialog_.editModified_ = true;
        return;
    }
    if (dialog_.currentCode() != show::CueCode::Sound)
        return;
    if (host_ && plotPlayback_) {
        playback::AudioDevices& devices = host_->audioDevices();
        // When the audition output cannot be prepared no plot is shown.
        if (!devices.prepareAudition())
            return;
        plotPlayback_->setDevice(devices.auditionDevice());
    }
    plot::PlotWindow window(&dialog_);
    window.setPlayback(plotPlayback_.get());
    window.move(dialog_.x() - 25, dialog_.y() + 200);
    plot::PlotFields f;
    f.fileName = w_.Edit2->text();
    f.cueFolder = dialog_.host_.show().folder();
    f.startText = w_.starttime->text();
    f.stopText = w_.Stoptime->text();
    f.loop = w_.loop->isChecked();
    // The vamp flag is read from whether the "Vamp" label is shown.
    f.vamp = w_.vampLabel->isVisibleTo(&dialog_);
    const plot::PlotOutcome out = window.runFor(f);
    // A sound that could not be plotted leaves every field as it was.
    if (!out.opened)
        return;
    w_.starttime->setText(out.startText);
    w_.Stoptime->setText(out.stopText);
    // Loop and Vamp are written back only when the window was left with Close; the times always
    // are.
    if (out.closedWithSave) {
        w_.loop->setChecked(out.loop);
        w_.vampLabel->setVisible(out.vamp);
    }
    // Changed times are saved before the next Test or at Exit.
    if (out.changed)
        dialog_.editModified_ = true;
}

// --- Live levels on the main window ----------------------------------------

void AudioPreview::ShowVol(int mrow) {
    if (!host_)
        return;
    // busy_ makes the live handlers return at once while the sliders are set here.
    busy_ = true;
    playback::Player& player = host_->player();
    playback::PlayerView& view = host_->playerView();
    show::CueTable& table = dialog_.host_.show().table();
    audio::Engine& e = *engine();
    const audio::Handle channel = loadedChannel();
    float volume = 0, pan = 0;
    if (channel && e.getAttribute(channel, audio::Attribute::Volume, volume) &&
        e.getAttribute(channel, audio::Attribute::Pan, pan)) {
        // The loaded channel's volume and pan are turned back into left and right levels for the
        // main window's sliders.
        const playback::LeftRight lr = playback::CalcLRFromPanAndVolume(pan, volume);
        view.setLevelSliders(lr.left, lr.right);
        if (table.isRow(mrow) && mrow != currentRow()) {
            int target = mrow;
            const QString file = table.cell(show::Col::FileName, mrow);
            // For a numeric file on a Lime row other than "0", the balance goes to the row that
            // number names, e.g. "5" sets row 4.
            if (IsNumeric(file) && table.row(mrow).lineColor == show::LineColor::Lime &&
                file != QLatin1String("0"))
                target = IntOf(file) - 1;
            player.loader().setBalance(target, static_cast<int>(std::lround(pan * 100.0)));
        }
    }
    if (table.isRow(mrow))
        view.setPanSlider(table.runtime(mrow).balance);
    // The counter is reset while the channel's volume is sliding and counts up otherwise.
    if (channel && e.isSliding(channel, static_cast<int>(audio::Attribute::Volume)))
        player.state().liveLevelCounter = 0;
    else
        player.state().liveLevelCounter += 1;
    busy_ = false;
}

} // namespace tessaly::editor::preview
