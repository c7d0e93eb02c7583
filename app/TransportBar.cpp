/*
 * Builds the row of transport controls: eight push buttons, a grid of left, right and pan sliders
 * with value labels and a Linked box, and two time labels stacked at the right. Other code reaches
 * every widget through the getters and connects them itself. setLevels() and setPan() move the
 * sliders with their signals blocked and set the value labels by hand, while setLevelLabels()
 * changes only the labels.
 */
#include "app/TransportBar.h"

#include <cstdlib>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "app/Scale.h"

namespace tessaly {
namespace {
// Horizontal slider from lo to hi with a minimum width passed through Scale(), named by object
// name.
QSlider* levelSlider(QWidget* parent, const char* name, int lo, int hi) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setMinimumWidth(Scale(100));
    return s;
}
} // namespace

TransportBar::TransportBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    play_ = new QPushButton(QStringLiteral("&Play"), this);
    play_->setObjectName(QStringLiteral("btnPlay"));
    play_->setMinimumSize(Scale(120), Scale(56));
    // NoFocus keeps clicks on the buttons from taking keyboard focus.
    play_->setFocusPolicy(Qt::NoFocus);
    QFont big = play_->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    play_->setFont(big);
    fade_ = new QPushButton(QStringLiteral("&Fade"), this);
    fade_->setObjectName(QStringLiteral("btnFade"));
    fade_->setMinimumSize(Scale(80), Scale(56));
    fade_->setFocusPolicy(Qt::NoFocus);
    fade_->setEnabled(false);
    row->addWidget(play_);
    row->addWidget(fade_);
    // Each button gets the same scaled size and no focus, and is appended to the row in call
    // order, which is its order on screen.
    auto button = [this, row](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(Scale(66), Scale(56));
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    pause_ = button(QStringLiteral("P&ause"), "btnPause");
    pause_->setToolTip(QStringLiteral("L pause sound, R pause fade"));
    resume_ = button(QStringLiteral("R&esume"), "btnNot");
    stop_ = button(QStringLiteral("S&top"), "btnStop");
    rewind_ = button(QStringLiteral("Re&wind"), "btnRewind");
    fadeAll_ = button(QStringLiteral("Fade A&ll"), "FadeAll");
    stopAll_ = button(QStringLiteral("Stop All"), "btnStopAll");

    auto* grid = new QGridLayout;
    left_ = levelSlider(this, "RxSlider1", 0, 100);
    right_ = levelSlider(this, "RxSlider2", 0, 100);
    pan_ = levelSlider(this, "Pan1", -100, 100);
    leftValue_ = new QLabel(this);
    rightValue_ = new QLabel(this);
    panValue_ = new QLabel(this);
    // Each entry fills one grid row: caption in column 0, slider in column 1, value label in
    // column 2.
    const std::pair<const char*, std::pair<QSlider*, QLabel*>> rows[] = {
        {"Left", {left_, leftValue_}},
        {"Right", {right_, rightValue_}},
        {"Pan", {pan_, panValue_}}};
    int r = 0;
    for (const auto& [caption, pair] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), r, 0);
        grid->addWidget(pair.first, r, 1);
        grid->addWidget(pair.second, r, 2);
        ++r;
    }
    linked_ = new QCheckBox(QStringLiteral("Linked"), this);
    linked_->setObjectName(QStringLiteral("Linked"));
    linked_->setFocusPolicy(Qt::NoFocus);
    // Linked sits in column 3 of the first row, beside the left slider.
    grid->addWidget(linked_, 0, 3);
    row->addLayout(grid);
    row->addStretch(1);
    cueTime_ = new QLabel(QStringLiteral("00:00"), this);
    cueTime_->setObjectName(QStringLiteral("CueTime"));
    QFont timeFont = cueTime_->font();
    timeFont.setPointSize(timeFont.pointSize() + 8);
    cueTime_->setFont(timeFont);
    timeLeft_ = new QLabel(this);
    timeLeft_->setObjectName(QStringLiteral("TimeLeft"));
    timeLeft_->setFont(timeFont);
    auto* times = new QVBoxLayout;
    times->addWidget(cueTime_);
    times->addWidget(timeLeft_);
    row->addLayout(times);

    // Dragging a slider updates its label directly; pan shows only its magnitude, so -30 and 30
    // both read 30.
    connect(left_, &QSlider::valueChanged, leftValue_, qOverload<int>(&QLabel::setNum));
    connect(right_, &QSlider::valueChanged, rightValue_, qOverload<int>(&QLabel::setNum));
    connect(pan_, &QSlider::valueChanged, this, [this](int v) { panValue_->setNum(std::abs(v)); });
    // Centres all three sliders and fills the labels, which are empty until set.
    setLevels(0, 0);
    setPan(0);
}

void TransportBar::setLevels(int left, int right) {
    // The blockers hold back valueChanged, both to the label connections and to any outside
    // handler, until the function returns; the labels are therefore set by hand.
    const QSignalBlocker a(left_), b(right_);
    left_->setValue(left);
    right_->setValue(right);
    leftValue_->setNum(left);
    rightValue_->setNum(right);
}

// Leaves the sliders where they are; only the text changes.
void TransportBar::setLevelLabels(int left, int right) {
    leftValue_->setNum(left);
    rightValue_->setNum(right);
}

void TransportBar::setPan(int pan) {
    const QSignalBlocker a(pan_);
    pan_->setValue(pan);
    panValue_->setNum(std::abs(pan));
}

} // namespace tessaly
