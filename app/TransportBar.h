#pragma once
// The transport controls under the cue list: the Play and Fade buttons, the
// left, right and pan level sliders, the cue time label.
#include <QWidget>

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
    QSlider* leftSlider() const { return left_; }
    QSlider* rightSlider() const { return right_; }
    QSlider* panSlider() const { return pan_; }
    QLabel* cueTimeLabel() const { return cueTime_; }

    // Sets the sliders without running their change handlers.
    void setLevels(int left, int right);
    void setPan(int pan);

private:
    QPushButton* play_;
    QPushButton* fade_;
    QSlider* left_;
    QSlider* right_;
    QSlider* pan_;
    QLabel* leftValue_;
    QLabel* rightValue_;
    QLabel* panValue_;
    QLabel* cueTime_;
};

} // namespace tessaly
