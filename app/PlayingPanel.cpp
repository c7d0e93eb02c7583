#include "app/PlayingPanel.h"

#include <cmath>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tessaly {

PlayingPanel::PlayingPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PlayingPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Playing"), this);
    caption->setObjectName(QStringLiteral("PlayingCaption"));
    layout->addWidget(caption);
    rows_ = new QVBoxLayout;
    layout->addLayout(rows_);
    idle_ = new QLabel(QStringLiteral("Nothing playing"), this);
    idle_->setObjectName(QStringLiteral("PlayingIdle"));
    layout->addWidget(idle_);
    layout->addStretch(1);
}

QString PlayingPanel::clock(double seconds) {
    const int s = static_cast<int>(std::floor(std::max(0.0, seconds)));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString PlayingPanel::stateOf(const RunningCue& cue) {
    if (cue.paused)
        return QStringLiteral("Paused");
    if (cue.waiting)
        return QStringLiteral("Wait");
    if (cue.looping)
        return QStringLiteral("Loop ") + clock(cue.loopLength);
    return {};
}

QString PlayingPanel::timesOf(const RunningCue& cue) {
    if (cue.waiting)
        return QStringLiteral("-") + clock(std::ceil(cue.remaining));
    if (!cue.hasTimes)
        return {};
    if (cue.looping)
        return clock(cue.elapsed);
    return clock(cue.elapsed) + QStringLiteral(" / -") + clock(std::ceil(cue.remaining));
}

void PlayingPanel::setLineCount(int count) {
    while (static_cast<int>(lines_.size()) > count) {
        delete lines_.back().box;
        lines_.pop_back();
    }
    while (static_cast<int>(lines_.size()) < count) {
        Line l;
        l.box = new QWidget(this);
        auto* grid = new QGridLayout(l.box);
        grid->setContentsMargins(0, 0, 0, 0);
        l.name = new QLabel(l.box);
        l.name->setTextFormat(Qt::PlainText);
        l.name->setMinimumWidth(1);
        QFont bold = l.name->font();
        bold.setBold(true);
        l.name->setFont(bold);
        l.times = new QLabel(l.box);
        l.state = new QLabel(l.box);
        l.state->setFont(bold);
        l.bar = new QProgressBar(l.box);
        l.bar->setRange(0, 1000);
        l.bar->setTextVisible(false);
        l.bar->setMaximumHeight(10);
        grid->addWidget(l.name, 0, 0);
        grid->addWidget(l.state, 0, 1);
        grid->addWidget(l.times, 0, 2);
        grid->addWidget(l.bar, 1, 0, 1, 3);
        grid->setColumnStretch(0, 1);
        rows_->addWidget(l.box);
        lines_.push_back(l);
    }
}

void PlayingPanel::showCues(const std::vector<RunningCue>& cues) {
    setLineCount(static_cast<int>(cues.size()));
    idle_->setVisible(cues.empty());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const RunningCue& c = cues[i];
        const Line& l = lines_[i];
        const QString name = QStringLiteral("%1  %2").arg(c.row + 1).arg(c.name);
        if (l.name->text() != name)
            l.name->setText(name);
        const QString state = stateOf(c);
        if (l.state->text() != state)
            l.state->setText(state);
        const QString times = timesOf(c);
        if (l.times->text() != times)
            l.times->setText(times);
        l.bar->setValue(static_cast<int>(std::lround(c.progress() * 1000)));
        l.bar->setVisible(c.hasTimes || c.waiting);
    }
}

} // namespace tessaly
