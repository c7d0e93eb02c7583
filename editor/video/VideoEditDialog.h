#pragma once
// The video edit dialog. "Set Timing": the video in a small preview, a
// timeline, start and end marks in tenths of a second, Test, Pause, Step and
// Loop. "Set Shape": four corner dots over a small picture of the player's
// screen; Test writes the placement back and plays the cue on the player.
// Close writes the results back into the cue edit dialog's fields; Escape
// leaves them as they were.
#include <functional>
#include <QDialog>
#include <QTimer>

#include "editor/video/ShapeDots.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace tessaly::mediaslot {
class MediaSlot;
}

namespace tessaly::editor::video {

class ShapePanel;
class VideoPreview;

enum class VideoEditMode { Timing, Shape };

struct VideoEditFields {
    QString fileField; // the cue's file field: path;start,stop
    QString mediaPath; // the file part resolved to a path on disk
    QString startText, stopText;
    bool loop = false;
    bool isVideo = true; // false for a picture: no Pause, Step or Loop
    ShapePercent shape;
    long long duration = 0; // the cue dialog's video length, tenths
};

struct VideoEditOutcome {
    bool closed = false; // Close (false: Escape)
    bool changed = false;
    QString fileField;
    int start = 0, stop = 0;
    bool loop = false;
    ShapePercent shape;
    long long duration = 0;
};

class VideoEditDialog : public QDialog {
    Q_OBJECT
public:
    VideoEditDialog(VideoEditMode mode, QWidget* parent = nullptr);
    ~VideoEditDialog() override;

    // Shape mode: commands to the video player, and the cue dialog's Test
    // with the placement written into its fields first.
    std::function<void(const QString&)> sendToPlayer;
    std::function<void(const ShapePercent&)> testShape;

    VideoEditOutcome runFor(const VideoEditFields& fields);

    ShapePanel* shapePanel() const { return dots_; }
    // The preview's player (its sound output is the caller's choice).
    mediaslot::MediaSlot* media() const { return media_; }

private:
    void build();
    void showFor(const VideoEditFields& fields);
    void goPosition(int tenths);
    void tick();
    void testClicked();
    void pauseClicked();
    void stepClicked();
    void showPositionSoon();
    void closeClicked();
    void setPlaying(bool playing);

    VideoEditMode mode_;
    VideoEditFields fields_;
    VideoEditOutcome outcome_;
    mediaslot::MediaSlot* media_ = nullptr;
    VideoPreview* preview_ = nullptr; // none without OpenGL
    ShapePanel* dots_ = nullptr;
    QSlider* vidposition_ = nullptr;
    QSlider* startTrackBar_ = nullptr;
    QSlider* endTrackBar_ = nullptr;
    QLabel* startL_ = nullptr;
    QLabel* endL_ = nullptr;
    QLabel* vidstart_ = nullptr;
    QLabel* viddur_ = nullptr;
    QLabel* vidnow_ = nullptr;
    QPushButton* btntest_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    QPushButton* btnMark_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    QCheckBox* loopcheck_ = nullptr;
    QList<QWidget*> timingOnly_;
    QTimer positionTimer_;
    bool playing_ = false;
    bool changed_ = false;
    bool loading_ = false;
};

} // namespace tessaly::editor::video
