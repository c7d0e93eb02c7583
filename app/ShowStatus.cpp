/*
 * Keeps the Next and Playing panels and the list's paused look current by polling every 100 ms.
 * refresh is the single path: it takes the running cues, then feeds the Next panel, the Playing
 * panel and the model, in that order.
 */
#include "app/ShowStatus.h"

#include <QHBoxLayout>

#include "app/CueListModel.h"
#include "app/NextPanel.h"
#include "app/PlayingPanel.h"
#include "app/RunningCues.h"
#include "show/CueTable.h"

namespace tessaly {

ShowStatus::ShowStatus(const show::CueTable& table, std::function<int()> selectedRow,
                       CueListModel& model, QWidget* parent)
    : QWidget(parent), table_(table), selectedRow_(std::move(selectedRow)), model_(model) {
    setObjectName(QStringLiteral("ShowStatus"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    next_ = new NextPanel(this);
    playing_ = new PlayingPanel(this);
    // Stretch factors 3 and 2 give the Next panel three fifths of the width.
    layout->addWidget(next_, 3);
    layout->addWidget(playing_, 2);
    // As tall as its contents, whatever runs: the list takes the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &ShowStatus::refresh);
    timer_.start();
}

void ShowStatus::refresh() {
    // Without an engine the list is empty, so nothing shows as playing and no row keeps a paused
    // look.
    const std::vector<RunningCue> cues =
        engine_ ? runningCues(table_, *engine_) : std::vector<RunningCue>{};
    // The Play key does nothing on a sound that plays now: the panel says why.
    const int selected = selectedRow_ ? selectedRow_() : -1;
    bool selectedPlays = false;
    for (const RunningCue& c : cues)
        selectedPlays |= c.row == selected && c.hasTimes && !c.paused;
    next_->showCue(table_, selected, selectedPlays);
    if (listFont_)
        playing_->followListFont(listFont_());
    playing_->showCues(cues);
    std::vector<int> paused;
    for (const RunningCue& c : cues)
        if (c.paused)
            paused.push_back(c.row);
    // Sent on every tick, even when empty, so a resumed or finished cue loses its paused look.
    model_.setPausedRows(paused);
}

} // namespace tessaly
