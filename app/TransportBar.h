#pragma once
// The transport controls under the cue list: the Play and Fade buttons, the
// left, right and pan level sliders, the cue time label.
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace tessaly {

class TransportBar : public QWidget {
    Q_OBJECT
public:
    explicit TransportBar(QWidget* parent = nullptr);

    QPushButton* playButton() const { return play_; }
    QPushButton* fadeButton() const { return fade_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* resumeButton() const { return resume_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* rewindButton() const { return rewind_; }
    QPushButton* fadeAllButton() const { return fadeAll_; }
    QPushButton* stopAllButton() const { return stopAll_; }
    QCheckBox* linkedBox() const { return linked_; }
    QSlider* leftSlider() const { return left_; }
    QSlider* rightSlider() const { return right_; }
    QSlider* panSlider() const { return pan_; }
    QLabel* cueTimeLabel() const { return cueTime_; }
    QLabel* timeLeftLabel() const { return timeLeft_; }

    // Sets the sliders without running their change handlers.
    void setLevels(int left, int right);
    void setPan(int pan);
    // The value labels alone (the value, or value - 100 with the logarithmic curve).
    void setLevelLabels(int left, int right);

private:
    QPushButton* play_;
    QPushButton* fade_;
    QPushButton* pause_;
    QPushButton* resume_;
    QPushButton* stop_;
    QPushButton* rewind_;
    QPushButton* fadeAll_;
    QPushButton* stopAll_;
    QCheckBox* linked_;
    QSlider* left_;
    QSlider* right_;
    QSlider* pan_;
    QLabel* leftValue_;
    QLabel* rightValue_;
    QLabel* panValue_;
    QLabel* cueTime_;
    QLabel* timeLeft_;
};

} // namespace tessaly
