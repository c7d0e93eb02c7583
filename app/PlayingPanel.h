#pragma once
// The "Playing" area: every running cue, the nearest to its end first. Its
// height is bounded, so that the cue list and the transport keep their
// place however many cues run: the large time of the cue nearest its end
// (CountdownDisplay) on top, then one line per cue (name, state, time left,
// a progress bar) in a list that scrolls beyond a few lines. A paused cue
// says so, a looping one shows its loop, a fading one its fade, a wait cue
// counts its wait down. Times follow the one rule of core/TimeText.h.
#include <QFrame>
#include <vector>

#include "app/RunningCues.h"

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace tessaly {

class CountdownDisplay;

class PlayingPanel : public QFrame {
    Q_OBJECT
public:
    explicit PlayingPanel(QWidget* parent = nullptr);

    // Shows `cues` (in any order: the panel puts the nearest to its end first).
    void showCues(std::vector<RunningCue> cues);
    // The large digits follow the cue list's font.
    void followListFont(const QFont& listFont);

    // What one line shows, for the operator and for tests.
    struct Line {
        QLabel* name = nullptr;
        QLabel* times = nullptr;
        QLabel* state = nullptr;
        QProgressBar* bar = nullptr;
        QWidget* box = nullptr;
    };
    const std::vector<Line>& lines() const { return lines_; }
    CountdownDisplay* countdown() const { return countdown_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The lines shown without scrolling.
    static constexpr int kVisibleLines = 3;

    // The state word of a line: "Paused", "Wait", "Loop 00:12", "Fading out
    // 00:03", or empty.
    static QString stateOf(const RunningCue& cue);
    // "00:45 left" (of this pass for a loop), or the wait left; empty
    // without times.
    static QString timesOf(const RunningCue& cue);

private:
    void setLineCount(int count);

    QLabel* count_ = nullptr;
    CountdownDisplay* countdown_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLabel* idle_ = nullptr;
    std::vector<Line> lines_;
};

} // namespace tessaly
