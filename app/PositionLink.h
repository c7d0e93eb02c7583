#pragma once
// The main window's end of the "Position" window: the time display at the
// bottom right is the time button; resting the mouse on it (or clicking it)
// pops the window up over it while a sound plays (or a video cue's player is
// a second in), and the slider there shows and moves the play position of
// the last sound row, or of the current video.
#include <memory>
#include <QObject>

class QLabel;
class QWidget;

namespace tessaly::editor::speakers {
class HotSlide;
class PositionWindow;
} // namespace tessaly::editor::speakers

namespace tessaly::playback {
class AudioDevices;
class Player;
} // namespace tessaly::playback

namespace tessaly::show {
class CueTable;
}

namespace tessaly::video {
class VideoLink;
}

namespace tessaly {

class PositionLink : public QObject {
    Q_OBJECT
public:
    // `timeButton`: the widget the mouse rests on; `focusBack`: the cue list;
    // `timeLeft`: the label that repeats the slider's time.
    PositionLink(QWidget& timeButton, QWidget& focusBack, QLabel* timeLeft,
                 QObject* parent = nullptr);
    ~PositionLink() override;

    // Null pointers detach it (the player goes before the window).
    void setPlayer(playback::Player* player, playback::AudioDevices* audio,
                   const show::CueTable* table);
    // The video link (null: none, or it is gone).
    void setVideo(video::VideoLink* link);
    // Arming and the cue time display put the slider back to 0.
    void reset();

    editor::speakers::PositionWindow& window() { return *window_; }
    editor::speakers::HotSlide& hotSlide() { return *hot_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class SoundSource;
    QWidget& button_;
    std::unique_ptr<SoundSource> source_;
    std::unique_ptr<editor::speakers::PositionWindow> window_;
    editor::speakers::HotSlide* hot_ = nullptr;
};

} // namespace tessaly
