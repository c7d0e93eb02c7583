/*
 * Builds the Playing area's large countdown as a two-column grid. The left column holds the header
 * layout, the bold cue title, and a row with the caption and the fade line. The digits fill the
 * right column across all three rows. followListFont sizes the digits from the cue list's font.
 * showCue fills every label from one RunningCue, or blanks them and shows dashes when none runs.
 * The text getters read the labels back.
 */
#include "app/CountdownDisplay.h"

#include <algorithm>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "app/AmberText.h"
#include "app/RunningCues.h"
#include "app/Scale.h"
#include "core/TimeText.h"

namespace tessaly {
namespace {
// The digits' height on the screen: the ink of "0" in that font.
int digitsHeight(const QFont& font) {
    // tightBoundingRect measures the ink of the glyph, not the font's line height with its ascent
    // and descent.
    return QFontMetrics(font).tightBoundingRect(QStringLiteral("0")).height();
}
} // namespace

CountdownDisplay::CountdownDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CountdownDisplay"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("CountdownTitle"));
    title_->setTextFormat(Qt::PlainText);
    // A minimum width of 1 lets the title shrink, so a long cue name cannot widen the area.
    title_->setMinimumWidth(1);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("CountdownCaption"));
    fade_ = new QLabel(this);
    fade_->setObjectName(QStringLiteral("FadeCountdown"));
    QFont fadeFont = bold;
    fadeFont.setPointSizeF(bold.pointSizeF() * 1.25);
    fade_->setFont(fadeFont);
    digits_ = new QLabel(this);
    digits_->setObjectName(QStringLiteral("BigTimeLeft"));
    digits_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Beside the digits: a header line (the area's caption), the cue, and
    // what the digits are ("left") with the fade under way.
    header_ = new QHBoxLayout;
    header_->setContentsMargins(0, 0, 0, 0);
    header_->setSpacing(Scale(6));
    auto* last = new QHBoxLayout;
    last->setContentsMargins(0, 0, 0, 0);
    last->addWidget(caption_);
    // A stretch of 1 gives the fade label all the width the caption leaves.
    last->addWidget(fade_, 1);
    grid->addLayout(header_, 0, 0);
    grid->addWidget(title_, 1, 0);
    grid->addLayout(last, 2, 0);
    grid->addWidget(digits_, 0, 1, 3, 1);
    // Every line keeps its place, shown or empty: the area never changes height.
    for (QLabel* l : {title_, caption_, fade_})
        l->setMinimumHeight(QFontMetrics(l->font()).height());
    // Only column 0 stretches, so the digits column stays at its own width.
    grid->setColumnStretch(0, 1);
    // The widget's own font sizes the digits until the list's font is passed in. The empty showCue
    // then starts the area at "--:--".
    followListFont(font());
    showCue(nullptr);
}

void CountdownDisplay::followListFont(const QFont& listFont) {
    const int list = digitsHeight(listFont);
    // If the height has not changed, the search below is skipped.
    if (list == listDigitsHeight_)
        return;
    listDigitsHeight_ = list;
    // The smallest bold font whose digits stand three times as tall as the list's.
    QFont big = digits_->font();
    big.setBold(true);
    // The search starts at three times the list's ink height, but never below 8 px. A "0" inks
    // shorter than its pixel size, so the loop grows the font 1 px at a time until its ink reaches
    // 3 × list, up to 400 px. For example, with list digits 10 px tall the search starts at 30 px
    // and grows until a "0" inks 30 px.
    big.setPixelSize(std::max(8, list * 3));
    while (digitsHeight(big) < 3 * list && big.pixelSize() < 400)
        big.setPixelSize(big.pixelSize() + 1);
    digits_->setFont(big);
    // The width of "-00:00 " is kept as a floor, so a changing time does not resize the column.
    digits_->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("-00:00 ")));
}

QString CountdownDisplay::fadeTextOf(const RunningCue& cue) {
    // No fade text is shown when no fade time is left, or when the cue is paused.
    if (cue.fadeLeft <= 0 || cue.paused)
        return {};
    return (cue.fadingOut ? QStringLiteral("Fading out ") : QStringLiteral("Fading ")) +
           leftText(cue.fadeLeft);
}

void CountdownDisplay::showCue(const RunningCue* cue) {
    // A label's text is set only when it differs, so an unchanged value is not set again on each
    // update.
    auto set = [](QLabel* l, const QString& text) {
        if (l->text() != text)
            l->setText(text);
    };
    if (!cue) {
        set(title_, QString());
        set(caption_, QString());
        set(fade_, QString());
        set(digits_, QStringLiteral("--:--"));
        return;
    }
    set(title_, QStringLiteral("#%1 %2").arg(cue->row + 1).arg(cue->name));
    QString caption;
    // The first matching state wins: paused, then waiting, then looping. A cue with no times that
    // is not waiting gets an empty caption.
    if (cue->paused)
        caption = QStringLiteral("paused, left");
    else if (cue->waiting)
        caption = QStringLiteral("wait, left");
    else if (cue->looping)
        caption = QStringLiteral("left in this pass of the loop");
    else if (cue->hasTimes)
        caption = QStringLiteral("left");
    set(caption_, caption);
    set(fade_, fadeTextOf(*cue));
    showAmber(fade_, !fade_->text().isEmpty());
    set(digits_,
        cue->hasTimes || cue->waiting ? leftText(cue->remaining) : QStringLiteral("--:--"));
}

QString CountdownDisplay::digitsText() const {
    return digits_->text();
}
QString CountdownDisplay::captionText() const {
    return caption_->text();
}
QString CountdownDisplay::titleText() const {
    return title_->text();
}
QString CountdownDisplay::fadeText() const {
    return fade_->text();
}

} // namespace tessaly
