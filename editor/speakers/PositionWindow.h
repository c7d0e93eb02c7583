#pragma once
// The "Position" window: a small borderless slider that pops up over the main
// window's time button and shows and moves the play position of the last
// sound (or of the running video). What it shows and moves comes through
// PositionSource, which the main window connects to the player.
//
// HotSlide is the main window's half of it: the hover flag and the 500 ms
// "hotslide" event that shows the window when the mouse rests on the time
// button and hides it when the mouse has left both.
#include <functional>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class QTimer;

namespace tessaly::editor::speakers {

class PositionSource {
public:
    virtual ~PositionSource() = default;
    // A video cue is current: its player's length and position, plain seconds.
    virtual bool isVideo() const = 0;
    // Length and play position in seconds of the last sound row's channel, or of the video.
    virtual double lengthSeconds() const = 0;
    virtual double positionSeconds() const = 0;
    // Moves the sound to that second, or sends the video player there.
    virtual void seekSeconds(int seconds) = 0;
};

// "%2.2d:%2.2d" of whole seconds: minutes and seconds.
QString minutesSecondsText(int seconds);

class PositionWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 203;
    static constexpr int kHeight = 58;

    explicit PositionWindow(QWidget* parent = nullptr);

    void setSource(PositionSource* source) { source_ = source; }
    // Shows the window with its top-left corner there, reading the length and
    // position from the source.
    void popUpAt(const QPoint& topLeft);
    // Hides it again (clicking the window does this too).
    void hideWindow();
    // Arming and the cue time display: slider 0, label "00:00".
    void reset();

    bool shownFlag() const { return shown_; }
    QSlider* slider() const { return slider_; }
    QString labelText() const;

signals:
    // The text the main window's time-left label shows as well.
    void timeTextChanged(const QString& text);
    // The mouse is on the window: the hot slide must not hide it.
    void hoverEntered();
    // The mouse has left the window: clear the hover flag and start the hot slide.
    void hoverLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showValue(int value);
    void seek(int value);

    QSlider* slider_ = nullptr;
    QLabel* label_ = nullptr;
    PositionSource* source_ = nullptr;
    bool shown_ = false;
    bool video_ = false;
    bool setting_ = false; // the window itself moves the slider
};

class HotSlide : public QObject {
    Q_OBJECT
public:
    explicit HotSlide(PositionWindow& window, QObject* parent = nullptr);

    // May the window open: the current channel plays, or a video cue is
    // current and its player has reported at least 1 s.
    std::function<bool()> canShow;
    // The current channel is paused or stalled: a click does not open it.
    std::function<bool()> pausedOrStalled;
    // The time button's left edge and the time group's top, on the screen;
    // the window is centred on that left edge.
    std::function<QPoint()> anchor;
    // Gives the focus back to the cue list after hiding.
    std::function<void()> focusBack;

    // The mouse entered the time button: hover flag set, hot slide started.
    void buttonEntered();
    // The mouse left the time button or its group: hot slide stopped.
    void buttonLeft();
    // The time button was clicked (sliderClick).
    void buttonClicked();
    // The hot slide fired.
    void fire();

    bool hover() const { return hover_; }
    QTimer& timer() { return *timer_; }

private:
    QPoint windowPlace() const;

    PositionWindow& window_;
    QTimer* timer_ = nullptr;
    bool hover_ = false;
};

} // namespace tessaly::editor::speakers
