#pragma once
// The "Playing" panel: one line for every running cue, with its name, the
// time played and left, and a progress bar; a paused cue says so, a looping
// one shows the length of its loop, a wait cue counts its wait down.
#include <QFrame>
#include <vector>

#include "app/RunningCues.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace tessaly {

class PlayingPanel : public QFrame {
    Q_OBJECT
public:
    explicit PlayingPanel(QWidget* parent = nullptr);

    void showCues(const std::vector<RunningCue>& cues);

    // What one line shows, for the operator and for tests.
    struct Line {
        QLabel* name = nullptr;
        QLabel* times = nullptr;
        QLabel* state = nullptr;
        QProgressBar* bar = nullptr;
        QWidget* box = nullptr;
    };
    const std::vector<Line>& lines() const { return lines_; }

    // "m:ss"
    static QString clock(double seconds);
    // The state word of a line: "Paused", "Loop 0:12", "Wait", or empty.
    static QString stateOf(const RunningCue& cue);
    // "0:12 / -0:45" (played, left), or the wait left.
    static QString timesOf(const RunningCue& cue);

private:
    void setLineCount(int count);

    QVBoxLayout* rows_ = nullptr;
    QLabel* idle_ = nullptr;
    std::vector<Line> lines_;
};

} // namespace tessaly
