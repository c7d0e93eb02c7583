// Riding the current cue's level and balance on the main window's sliders,
// and storing the ridden levels in the cue.
#include <algorithm>
#include <cmath>
#include <QCoreApplication>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "playback/Transport.h"
#include "show/CueTypes.h"

namespace tessaly::playback {

using show::Col;

namespace {
// RAII lock of the slider handlers: whatever the handlers set meanwhile does
// not run them again.
class SliderLock {
public:
    // Saves both flags before setting them, so a lock taken while another is held leaves them set
    // when it ends. While they are set, Pan1Change returns at once and levelSliderChanged skips
    // NewVol, so slider moves made by code are not handled again.
    SliderLock(bool& level, bool& pan) : level_(level), pan_(pan), oldLevel_(level), oldPan_(pan) {
        level_ = true;
        pan_ = true;
    }
    ~SliderLock() {
        level_ = oldLevel_;
        pan_ = oldPan_;
    }
    SliderLock(const SliderLock&) = delete;
    SliderLock& operator=(const SliderLock&) = delete;

private:
    bool& level_;
    bool& pan_;
    bool oldLevel_;
    bool oldPan_;
};
} // namespace

// Setting the volume ends a running slide without its end notification: a
// fade would never end and its row would stay active. A fade frozen by a pause
// takes the new level (and resumes from it); a running fade keeps its course.
void Player::rideVolume(audio::Handle channel, float volume) {
    TransportState& ts = transport();
    if (!engine().isSliding(channel, static_cast<int>(audio::Attribute::Volume))) {
        engine().setAttribute(channel, audio::Attribute::Volume, volume);
    } else if (ts.frozenSource == channel) {
        engine().setAttribute(channel, audio::Attribute::Volume, volume);
        engine().slideAttribute(channel, audio::Attribute::Volume, 0.0f, kFreezeSlideMs,
                                audio::SlideCurve::Logarithmic);
        state_.savedVolume = volume;
    } else if (logLevel() > 0) {
        Log(QStringLiteral("Level not changed: a fade is running"));
    }
}

void Player::NewVol(bool /*left*/) {
    TransportState& ts = transport();
    {
        // The lock covers every setter below and the processEvents call. Pan1Change, raised by the
        // pan slider, then returns instead of recomputing the levels from the pan.
        SliderLock lock(ts.levelLock, ts.panLock);
        // Left 100 and right 50 give volume 1.0 and pan -0.5, so the pan slider goes to -50.
        const PanVolume pv = CalcPanAndVolume(view_.leftSlider(), view_.rightSlider());
        const int pan = static_cast<int>(std::lround(pv.pan * 100));
        view_.setPanSlider(pan);
        const QString& type = state_.cueType;
        // Cue types outside "012" touch no audio channel. The two video types pass the left slider
        // to the video callback when one is set; any other type changes only the pan slider and
        // the row's balance.
        if (!show::codeIn(type, QStringLiteral("012"))) {
            if ((type == show::CueCode::Video || type == show::CueCode::SecondaryVideo) &&
                ts.video.setVolume)
                ts.video.setVolume(IntOf(type), view_.leftSlider());
        } else if (const audio::Handle ch = loader_.currentChannel()) {
            engine().setAttribute(ch, audio::Attribute::Pan, static_cast<float>(pv.pan));
            rideVolume(ch, static_cast<float>(pv.volume));
        }
        // Runs pending events while the flags are still set, so handlers raised by the setters
        // above find them set.
        QCoreApplication::processEvents();
        loader_.setBalance(state_.selectedRow, pan);
    }
}

namespace {
// With the logarithmic curve, a slider at 70 reads -30 and one at 100 reads 0; the linear curve
// shows the raw 0..100 value.
int levelLabel(int value, VolumeCurveChoice curve) {
    return curve == VolumeCurveChoice::Logarithmic ? value - 100 : value;
}
} // namespace

// One level slider moved (1 left, 2 right).
static void levelSliderChanged(Player& player, PlayerView& view, VolumeCurveChoice curve,
                               int slider) {
    Player::TransportState& ts = player.transport();
    const int value = slider == 1 ? view.leftSlider() : view.rightSlider();
    // Linking copies the moved slider to the other under the lock, so the other slider's handler
    // neither copies back nor calls NewVol. When the lock is already held, the change came from
    // code and nothing is copied.
    if (view.linkedChecked() && !ts.levelLock) {
        SliderLock lock(ts.levelLock, ts.panLock);
        view.setLevelSliders(value, value);
    }
    view.setLevelLabels(levelLabel(view.leftSlider(), curve),
                        levelLabel(view.rightSlider(), curve));
    // Only moves made outside a lock reach the engine; moves by NewVol, Pan1Change or the copy
    // above stop here.
    if (!ts.levelLock)
        player.NewVol(slider == 1);
}

void Player::RxSlider1Change() {
    levelSliderChanged(*this, view_, audio_.volumeCurve(), 1);
}

void Player::RxSlider2Change() {
    levelSliderChanged(*this, view_, audio_.volumeCurve(), 2);
}

void Player::Pan1Change(int value) {
    TransportState& ts = transport();
    if (ts.panLock)
        return;
    view_.setLinked(false);
    // The louder slider is the volume and keeps its value. Pan -50 with sliders 100/100 gives left
    // 100 and right lround(0.5 × 100) = 50, so only the pan changes on the channel.
    const int v = std::max(view_.leftSlider(), view_.rightSlider());
    const LeftRight lr = CalcLRFromPanAndVolume(value / 100.0, v / 100.0);
    {
        SliderLock lock(ts.levelLock, ts.panLock);
        view_.setPanSlider(value); // its label: the absolute value
        view_.setLevelSliders(lr.left, lr.right);
        view_.setLevelLabels(levelLabel(lr.left, audio_.volumeCurve()),
                             levelLabel(lr.right, audio_.volumeCurve()));
    }
    // The balance is the channel's pan: the cue's channel takes it.
    if (show::codeIn(state_.cueType, QStringLiteral("012")))
        if (const audio::Handle ch = loader_.currentChannel())
            engine().setAttribute(ch, audio::Attribute::Pan, static_cast<float>(value / 100.0));
    loader_.setBalance(state_.selectedRow, value);
}

void Player::RxSliderMouseWheel(int slider, bool up) {
    TransportState& ts = transport();
    // Each wheel notch adds wheelStep, and the slider moves one step only once the sum reaches
    // 0.99, so three steps of 0.33 count. With a step of 0.25, every fourth notch moves it, and
    // the value stays within 0..100.
    ts.wheelAccumulator += ts.wheelStep;
    if (ts.wheelAccumulator < 0.99)
        return;
    ts.wheelAccumulator = 0;
    int left = view_.leftSlider();
    int right = view_.rightSlider();
    int& v = slider == 1 ? left : right;
    v = up ? std::min(100, v + 1) : std::max(0, v - 1);
    view_.setLevelSliders(left, right);
    if (slider == 1)
        RxSlider1Change();
    else
        RxSlider2Change();
}

void Player::RxSliderMouseUp(bool rightButton) {
    if (rightButton && !transport().theatreRunMode)
        SaveVol();
}

void Player::SaveVol() {
    TransportState& ts = transport();
    const int sel = state_.selectedRow;
    auto refuse = [] {
        tell(QStringLiteral("Volume Change Request"),
             QStringLiteral("Please select the Cue line of or affecting a playing cue."),
             MsgKind::Warning);
    };
    if (!table_.isRow(sel)) {
        refuse();
        return;
    }
    // A control row's FileName holds the 1-based number of the cue it affects, so FileName 3
    // points at row 2. A control row whose action is play keeps the levels itself, and row goes
    // back to sel after the checks.
    int row = sel;
    const bool control = isControlRow(sel);
    if (control)
        row = IntOf(table_.cell(Col::FileName, sel)) - 1;
    if (!table_.isRow(row)) {
        refuse(); // no cue to store into: no row is touched
        return;
    }
    // A sound target must be playing (its runtime active) for its levels to be stored; other types
    // pass this check at any time.
    if (show::codeIn(table_.cell(Col::CueType, row).trimmed(), QStringLiteral("012")) &&
        !table_.runtime(row).active) {
        refuse();
        return;
    }
    if (control && IntOf(table_.cell(Col::CueAction, sel)) == ActPlay)
        row = sel;
    if (ask(QStringLiteral("Volume Change"),
            QStringLiteral("Save new volume setting for Cue ") + QString::number(row + 1) +
                QStringLiteral("?"),
            MsgKind::Question, BtnYes | BtnNo) != BtnYes)
        return;

    // Only sound types store a left level; for the rest, the right slider is the one level stored.
    const bool sound =
        show::codeIn(table_.cell(Col::CueType, row).trimmed(), QStringLiteral("012"));
    const int left = view_.leftSlider();
    const int right = view_.rightSlider();
    show::CueRecord rec;
    QString error;
    if (!ts.cueFile || !ts.cueFile->isOpen() || !ts.cueFile->read(row, rec, &error)) {
        tell(QStringLiteral("Volume Change"),
             QStringLiteral("The new volume setting could not be saved: ") +
                 (error.isEmpty() ? QStringLiteral("no cue file is open.") : error),
             MsgKind::Error);
        return;
    }
    using show::Field;
    if (sound)
        rec.setInteger(Field::EndLeftLevel, left);
    rec.setInteger(Field::EndRightLevel, right);
    // A cue with no mix time starts at its end levels, so its start levels take the same values.
    const bool startLevels = rec.integer(Field::MixTime) == 0;
    if (startLevels) {
        if (sound)
            rec.setInteger(Field::LeftLevel, left);
        rec.setInteger(Field::RightLevel, right);
    }
    // The table cells change only after the record is written, so a failed write leaves the table
    // as it was.
    if (!ts.cueFile->write(row, rec, &error)) {
        tell(QStringLiteral("Volume Change"),
             QStringLiteral("The new volume setting could not be saved: ") + error, MsgKind::Error);
        return;
    }
    if (sound)
        table_.setCell(Col::EndLeftLevel, row, QString::number(left));
    table_.setCell(Col::EndRightLevel, row, QString::number(right));
    if (startLevels) {
        if (sound)
            table_.setCell(Col::LeftLevel, row, QString::number(left));
        table_.setCell(Col::RightLevel, row, QString::number(right));
    }
    Wait(50);
}

} // namespace tessaly::playback
