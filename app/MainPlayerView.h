/*
 * Declares the main window's implementation of the player's view. Calls the window does not show
 * (looping indicator, armed cue, timedisplay) do nothing; the run-timer flag and clock colour live
 * in fields that the player reads back. Position-window, notice, web-remote and button-panel calls
 * go through public std::function hooks the window assigns after construction, and each such call
 * does nothing while its hook is empty. The model and transport bar are held by reference and must
 * outlive the view.
 */
#pragma once
// What the player shows, on the main window's widgets.
#include <functional>

#include "playback/PlayerView.h"

namespace tessaly {

class CueListModel;
class TransportBar;

class MainPlayerView final : public playback::PlayerView {
public:
    // Both callbacks are stored and later called without checks, so neither may be empty.
    MainPlayerView(CueListModel& model, TransportBar& transport,
                   std::function<void(int)> selectRowInGrid, std::function<void()> focusMain);

    void selectRow(int row) override;
    void setLineColor(int row, int color) override;
    void resetLineColor(int row) override;
    void recolorLines() override;
    void setTimeCell(int row, int column, const QString& text) override;
    void clearTimeCells(int row) override;

    void setPlayCaption(const QString& caption) override;
    void setPlayEnabled(bool enabled) override;
    void setFadeEnabled(bool enabled) override;
    void setBusyCursor(bool busy) override;
    void focusMain() override;

    void setLevelSliders(int left, int right) override;
    int leftSlider() const override;
    int rightSlider() const override;
    void setPanSlider(int value) override;

    void clearCueTimes() override;
    void clearTimeLeft() override;
    void setCueTimeLabel(const QString& text) override;
    // The window assigns this hook once the position link exists; until then the call is ignored.
    void resetPositionWindow() override {
        if (onResetPositionWindow)
            onResetPositionWindow();
    }
    void setLoopingIndicator(bool) override {}
    void showArmedCue(const playback::ArmedCue&) override {}

    // Only a flag: no timer starts here, and runTimerRunning reports it back to the player.
    void runTimerOn() override { runTimerRunning_ = true; }
    void runTimerOff() override { runTimerRunning_ = false; }
    void setFadePressed(bool pressed) override;
    // Same callback as focusMain: both put the focus on the cue list.
    void focusCueList() override { focusMain_(); }
    bool linkedChecked() const override;
    void setLinked(bool checked) override;
    void setLevelLabels(int left, int right) override;
    void setTimeCellColor(int row, int column, int color) override;
    // Returns the last value given to setClockFontColor, or the initial value of clockColor_
    // before any call.
    int clockFontColor() const override { return clockColor_; }
    void setTimeLeft(const QString& text) override;
    void setClockFontColor(int color) { clockColor_ = color; }
    bool runTimerRunning() const override { return runTimerRunning_; }

    // The web remote's "next" message and the Stream Deck file (the remote endpoints).
    std::function<void(int)> onWebRemoteNext;
    std::function<void()> onUpdateStreamDeck;
    std::function<void()> onResetPositionWindow;
    // Notices of the running show (a playlist entry passed over): the window's notice line.
    std::function<void(const QString&, const QString&)> onNotice;
    void showNotice(const QString& title, const QString& text) override {
        if (onNotice)
            onNotice(title, text);
    }
    void webRemoteNext(int row) override {
        if (onWebRemoteNext)
            onWebRemoteNext(row);
    }
    void updateStreamDeck() override {
        if (onUpdateStreamDeck)
            onUpdateStreamDeck();
    }
    // The links these belong to arrive with their own issues.
    void timedisplay(int) override {}

private:
    CueListModel& model_;
    TransportBar& transport_;
    std::function<void(int)> selectRowInGrid_;
    std::function<void()> focusMain_;
    // True while this view has an override cursor pushed.
    bool busy_ = false;
    bool runTimerRunning_ = false;
    int clockColor_ = 65535;
};

} // namespace tessaly
