/*
 * Links the main window's time button to the Position window. SoundSource answers the window's
 * length, position and seek requests. For a video cue it reads the video link; otherwise it reads
 * the audio engine channel of the player's last sound row. The HotSlide gets callbacks that decide
 * when the window may show, whether play is stalled, where it is anchored and where focus returns.
 * The event filter passes the button's enter, leave and release events on to the HotSlide.
 * setPlayer and setVideo may swap or null the sources at any time, so every query checks its
 * pointers first.
 */
#include "app/PositionLink.h"

#include <cmath>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include "editor/speakers/PositionWindow.h"
#include "playback/AudioDevices.h"
#include "playback/Levels.h"
#include "playback/Player.h"
#include "video/VideoLink.h"

namespace tessaly {

using editor::speakers::HotSlide;
using editor::speakers::PositionWindow;

// The last sound row's source channel through the player's engine, or,
// while a video cue is current, what its player last reported.
class PositionLink::SoundSource final : public editor::speakers::PositionSource {
public:
    playback::Player* player = nullptr;
    playback::AudioDevices* audio = nullptr;
    const show::CueTable* table = nullptr;
    video::VideoLink* video = nullptr;

    // Video takes over only when a link and a player both exist and the player's selected row is a
    // video cue. Any other case uses the sound path.
    bool isVideo() const override { return video && player && video->isVideoCue(selected()); }
    double lengthSeconds() const override {
        if (isVideo())
            return video->lengthSeconds(selected());
        const std::uint32_t ch = channel();
        // Channel 0 means no usable row, player, devices or table, and the length is then 0.
        return ch ? playback::fixfilelength(engine(), ch) : 0;
    }
    double positionSeconds() const override {
        if (isVideo())
            return video->positionSeconds(selected());
        const std::uint32_t ch = channel();
        if (!ch)
            return 0;
        const audio::Engine& e = engine();
        const std::int64_t bytes = e.position(ch);
        // A negative byte position from the engine is reported as 0 seconds.
        return bytes < 0 ? 0 : e.bytesToSeconds(ch, bytes);
    }
    void seekSeconds(int seconds) override {
        if (isVideo()) {
            video->gotoPosition(seconds * 10); // the player counts in tenths
        } else if (const std::uint32_t ch = channel()) {
            audio::Engine& e = engine();
            // For sound, whole seconds become a byte offset of this channel. Without a channel the
            // seek does nothing.
            e.setPosition(ch, e.secondsToBytes(ch, seconds));
        }
    }
    // A video whose player is at least a second in.
    bool videoUnderWay() const { return isVideo() && positionSeconds() >= 1.0; }
    // The current sound plays (its mixer is running).
    bool playing() const { return mixerState() == audio::PlayState::Playing; }
    bool paused() const { return mixerState() == audio::PlayState::Paused; }

private:
    // Without a player no row is selected (-1), so isVideo() stays false.
    int selected() const { return player ? player->state().selectedRow : -1; }
    // The last sound row, when the player and its devices are there.
    int row() const {
        if (!player || !audio || !table)
            return -1;
        const int r = player->state().lastSoundRow;
        // lastSoundRow is used only while the table still has that row. A stale row after edits
        // gives -1 instead of a lookup out of range.
        return table->isRow(r) ? r : -1;
    }
    std::uint32_t channel() const {
        const int r = row();
        return r < 0 ? 0 : table->runtime(r).source;
    }
    audio::PlayState mixerState() const {
        const int r = row();
        // A row without a mixer counts as Stopped, so playing() and paused() are then both false.
        if (r < 0 || !table->runtime(r).mixer)
            return audio::PlayState::Stopped;
        return engine().state(table->runtime(r).mixer);
    }
    audio::Engine& engine() const { return audio->engine(); }
};

PositionLink::PositionLink(QWidget& timeButton, QWidget& focusBack, QLabel* timeLeft,
                           QObject* parent)
    : QObject(parent), button_(timeButton), source_(std::make_unique<SoundSource>()),
      window_(std::make_unique<PositionWindow>()) {
    window_->setSource(source_.get());
    hot_ = new HotSlide(*window_, this);
    // The window may appear while the sound's mixer plays, or once a video is at least a second
    // in.
    hot_->canShow = [this] { return source_->playing() || source_->videoUnderWay(); };
    hot_->pausedOrStalled = [this] {
        // For sound, "stalled" covers both a stopped and a paused mixer. A video never counts as
        // stalled here.
        return !source_->isVideo() && (!source_->playing() || source_->paused());
    };
    hot_->anchor = [this] {
        // The x position comes from the button's left edge and the y position from the top of its
        // parent (the button itself if it has none). The window therefore lines up with the top of
        // the button's group.
        const QPoint left = button_.mapToGlobal(QPoint(0, 0));
        const QWidget* group = button_.parentWidget() ? button_.parentWidget() : &button_;
        return QPoint(left.x(), group->mapToGlobal(QPoint(0, 0)).y());
    };
    hot_->focusBack = [&focusBack] { focusBack.setFocus(); };
    if (timeLeft)
        connect(window_.get(), &PositionWindow::timeTextChanged, timeLeft, &QLabel::setText);
    button_.setToolTip(QStringLiteral("Rest the mouse here to see or move the play position"));
    // The filter sees the button's events first. eventFilter returns the base result, so the
    // events still reach the button.
    button_.installEventFilter(this);
}

PositionLink::~PositionLink() = default;

void PositionLink::setPlayer(playback::Player* player, playback::AudioDevices* audio,
                             const show::CueTable* table) {
    source_->player = player;
    source_->audio = audio;
    source_->table = table;
}

void PositionLink::setVideo(video::VideoLink* link) {
    source_->video = link;
}

void PositionLink::reset() {
    window_->reset();
}

bool PositionLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &button_) {
        switch (event->type()) {
        case QEvent::Enter:
            hot_->buttonEntered();
            break;
        case QEvent::Leave:
            hot_->buttonLeft();
            break;
        case QEvent::MouseButtonRelease:
            hot_->buttonClicked();
            break;
        default:
            break;
        }
    }
    // The base QObject::eventFilter returns false, so no event is swallowed.
    return QObject::eventFilter(watched, event);
}

} // namespace tessaly
