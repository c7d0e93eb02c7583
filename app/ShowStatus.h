#pragma once
// What the operator looks at during a show, beside the list: the "Next"
// panel (the cue the Play key will execute) and the "Playing" panel (every
// running cue with its times and a progress bar). Both follow the show
// several times a second; a paused cue also gets its own look in the list.
#include <functional>
#include <QFont>
#include <QTimer>
#include <QWidget>

namespace tessaly::audio {
class Engine;
}
namespace tessaly::show {
class CueTable;
}

namespace tessaly {

class CueListModel;
class NextPanel;
class PlayingPanel;

class ShowStatus : public QWidget {
    Q_OBJECT
public:
    // `selectedRow` tells the cue the Play key will execute; `engine` may
    // be null (no sound device): nothing then runs.
    ShowStatus(const show::CueTable& table, std::function<int()> selectedRow, CueListModel& model,
               QWidget* parent = nullptr);

    void setEngine(const audio::Engine* engine) { engine_ = engine; }
    // The cue list's font: the Playing area's large digits follow its size.
    void setListFont(std::function<QFont()> font) { listFont_ = std::move(font); }
    // Reads the show now (the timer does it every 100 ms).
    void refresh();

    NextPanel* nextPanel() const { return next_; }
    PlayingPanel* playingPanel() const { return playing_; }

private:
    const show::CueTable& table_;
    std::function<int()> selectedRow_;
    CueListModel& model_;
    const audio::Engine* engine_ = nullptr;
    std::function<QFont()> listFont_;
    NextPanel* next_ = nullptr;
    PlayingPanel* playing_ = nullptr;
    QTimer timer_;
};

} // namespace tessaly
