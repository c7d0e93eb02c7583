/*
 * Shows the running cues: the large countdown of the first cue after sorting by time left, then
 * one line per cue, with its number and name, a state, the time left and a progress bar. showCues
 * is the one entry point for each refresh. It sorts, resizes the pool of line widgets to the cue
 * count with setLineCount, and updates each label only when its text changes. The line list sits
 * in a scroll area of fixed height, so the panel keeps its size however many cues run.
 */
#include "app/PlayingPanel.h"

#include <cmath>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/AmberText.h"
#include "app/CountdownDisplay.h"
#include "app/Scale.h"
#include "core/TimeText.h"

namespace tessaly {

PlayingPanel::PlayingPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PlayingPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Scale(8), Scale(4), Scale(8), Scale(4));
    layout->setSpacing(Scale(2));
    countdown_ = new CountdownDisplay(this);
    layout->addWidget(countdown_);
    // The caption and how many run, on the large time's first line.
    auto* caption = new QLabel(QStringLiteral("Playing"), countdown_);
    caption->setObjectName(QStringLiteral("PlayingCaption"));
    count_ = new QLabel(countdown_);
    count_->setObjectName(QStringLiteral("PlayingCount"));
    countdown_->header()->addWidget(caption);
    countdown_->header()->addWidget(count_);
    countdown_->header()->addStretch(1);

    // The lines scroll beyond a few: the area never grows with the show.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("PlayingLines"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget(scroll_);
    rows_ = new QVBoxLayout(inner);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(Scale(2));
    // Shown only when no cue runs; showCues toggles it.
    idle_ = new QLabel(QStringLiteral("Nothing playing"), inner);
    idle_->setObjectName(QStringLiteral("PlayingIdle"));
    rows_->addWidget(idle_);
    rows_->addStretch(1);
    scroll_->setWidget(inner);
    layout->addWidget(scroll_);
    // A line: its text, a thin bar and the spacing.
    const int line = fontMetrics().height() + Scale(2) + Scale(5) + Scale(2);
    // The area shows kVisibleLines lines; more than that scroll rather than grow the panel.
    scroll_->setFixedHeight(kVisibleLines * line);
}

void PlayingPanel::followListFont(const QFont& listFont) {
    countdown_->followListFont(listFont);
}

QString PlayingPanel::stateOf(const RunningCue& cue) {
    // Checked in order: paused, then waiting, then fade text, then looping. A paused, looping cue
    // shows only "Paused".
    if (cue.paused)
        return QStringLiteral("Paused");
    if (cue.waiting)
        return QStringLiteral("Wait");
    const QString fade = CountdownDisplay::fadeTextOf(cue);
    if (!fade.isEmpty())
        return fade;
    if (cue.looping)
        return QStringLiteral("Loop ") + leftText(cue.length);
    return {};
}

QString PlayingPanel::timesOf(const RunningCue& cue) {
    // No times and not waiting gives an empty text, and showCues then hides the bar too.
    if (!cue.hasTimes && !cue.waiting)
        return {};
    return leftText(cue.remaining) + QStringLiteral(" left");
}

void PlayingPanel::setLineCount(int count) {
    while (static_cast<int>(lines_.size()) > count) {
        // Lines are removed from the end; deleting the box also takes it out of the layout.
        delete lines_.back().box;
        lines_.pop_back();
    }
    while (static_cast<int>(lines_.size()) < count) {
        Line l;
        l.box = new QWidget(rows_->parentWidget());
        auto* grid = new QGridLayout(l.box);
        grid->setContentsMargins(0, 0, Scale(2), 0);
        grid->setVerticalSpacing(Scale(2));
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
        l.bar->setFixedHeight(Scale(5));
        QSizePolicy keep = l.bar->sizePolicy();
        // A hidden bar keeps its space, so every line stays as tall as the next.
        keep.setRetainSizeWhenHidden(true); // every line as tall as the next
        l.bar->setSizePolicy(keep);
        grid->addWidget(l.name, 0, 0);
        grid->addWidget(l.state, 0, 1);
        grid->addWidget(l.times, 0, 2);
        grid->addWidget(l.bar, 1, 0, 1, 3);
        grid->setColumnStretch(0, 1);
        // Before the idle line and the stretch.
        rows_->insertWidget(static_cast<int>(lines_.size()), l.box);
        lines_.push_back(l);
    }
}

void PlayingPanel::showCues(std::vector<RunningCue> cues) {
    sortByTimeLeft(cues);
    setLineCount(static_cast<int>(cues.size()));
    idle_->setVisible(cues.empty());
    // The count appears only for two or more cues, as "(3)".
    const QString count = cues.size() > 1 ? QStringLiteral("(%1)").arg(cues.size()) : QString();
    // Each label is set only when its text differs, so an unchanged line is not set again on every
    // refresh.
    if (count_->text() != count)
        count_->setText(count);
    countdown_->showCue(cues.empty() ? nullptr : &cues.front());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const RunningCue& c = cues[i];
        const Line& l = lines_[i];
        // The row is shown 1-based: row 4 named "Intro" reads "5  Intro".
        const QString name = QStringLiteral("%1  %2").arg(c.row + 1).arg(c.name);
        if (l.name->text() != name)
            l.name->setText(name);
        const QString state = stateOf(c);
        if (l.state->text() != state)
            l.state->setText(state);
        showAmber(l.state, !CountdownDisplay::fadeTextOf(c).isEmpty());
        const QString times = timesOf(c);
        if (l.times->text() != times)
            l.times->setText(times);
        // Progress from 0 to 1 maps onto the bar's 0–1000 range; 0.25 gives 250.
        l.bar->setValue(static_cast<int>(std::lround(c.progress() * 1000)));
        l.bar->setVisible(c.hasTimes || c.waiting);
    }
}

} // namespace tessaly
