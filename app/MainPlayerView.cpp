/*
 * Implements the player's view by forwarding each call to the cue list model, the transport bar's
 * widgets, or one of two callbacks from the main window. Row colours and time cells go to the
 * model; the play caption, buttons, sliders and labels go to the transport bar; row selection and
 * focus go to the callbacks. Only the busy cursor keeps state here, and slider values are read
 * straight from the widgets rather than cached.
 */
#include "app/MainPlayerView.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/CueListModel.h"
#include "app/TransportBar.h"

namespace tessaly {

MainPlayerView::MainPlayerView(CueListModel& model, TransportBar& transport,
                               std::function<void(int)> selectRowInGrid,
                               std::function<void()> focusMain)
    : model_(model), transport_(transport), selectRowInGrid_(std::move(selectRowInGrid)),
      focusMain_(std::move(focusMain)) {}

void MainPlayerView::selectRow(int row) {
    // Called without a check: the constructor must have been given a non-empty function.
    selectRowInGrid_(row);
}
void MainPlayerView::setLineColor(int row, int color) {
    model_.setLineColor(row, color);
}
void MainPlayerView::resetLineColor(int row) {
    model_.Setrowcolor(row); // type colour back, columns 3 and 4 cleared
}
void MainPlayerView::recolorLines() {
    model_.refresh();
}
void MainPlayerView::setTimeCell(int row, int column, const QString& text) {
    model_.setTimeCell(row, column, text);
}
void MainPlayerView::clearTimeCells(int row) {
    model_.clearTimeCells(row);
}

void MainPlayerView::setPlayCaption(const QString& caption) {
    transport_.playButton()->setText(caption);
}
void MainPlayerView::setPlayEnabled(bool enabled) {
    transport_.playButton()->setEnabled(enabled);
}
void MainPlayerView::setFadeEnabled(bool enabled) {
    transport_.fadeButton()->setEnabled(enabled);
}

void MainPlayerView::setBusyCursor(bool busy) {
    // Qt's override cursors stack, so busy_ pushes one at most: setBusyCursor(true) twice then
    // false once still restores the normal cursor.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MainPlayerView::focusMain() {
    // Same precondition as selectRow: the callback must be set.
    focusMain_();
}

void MainPlayerView::setLevelSliders(int left, int right) {
    transport_.setLevels(left, right);
}
int MainPlayerView::leftSlider() const {
    // Read from the widget each time, so the value includes any drag by the operator.
    return transport_.leftSlider()->value();
}
int MainPlayerView::rightSlider() const {
    return transport_.rightSlider()->value();
}
void MainPlayerView::setPanSlider(int value) {
    transport_.setPan(value);
}

void MainPlayerView::clearCueTimes() {
    // Only the cue time label; the time-left label is cleared separately by clearTimeLeft.
    transport_.cueTimeLabel()->setText(QString());
}
void MainPlayerView::setCueTimeLabel(const QString& text) {
    transport_.cueTimeLabel()->setText(text);
}

void MainPlayerView::setFadePressed(bool pressed) {
    // setDown only draws the button as pressed; it does not emit clicked, so no fade starts.
    transport_.fadeButton()->setDown(pressed);
}
bool MainPlayerView::linkedChecked() const {
    return transport_.linkedBox()->isChecked();
}
void MainPlayerView::setLinked(bool checked) {
    transport_.linkedBox()->setChecked(checked);
}
void MainPlayerView::setLevelLabels(int left, int right) {
    transport_.setLevelLabels(left, right);
}

void MainPlayerView::setTimeCellColor(int row, int column, int color) {
    model_.setTimeCellColor(row, column, color);
}
void MainPlayerView::setTimeLeft(const QString& text) {
    transport_.timeLeftLabel()->setText(text);
}
void MainPlayerView::clearTimeLeft() {
    transport_.timeLeftLabel()->clear();
}

} // namespace tessaly
