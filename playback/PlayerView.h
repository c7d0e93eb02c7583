#pragma once
// Everything the running show makes visible, as the player sees it. The main
// window implements it (grid, Play button, sliders, labels, web remote,
// Stream Deck); tests implement it with a recorder.
#include <QString>

#include "playback/ArmedCue.h"

namespace tessaly::playback {

class PlayerView {
public:
    virtual ~PlayerView() = default;

    // Cue list grid.
    virtual void selectRow(int row) = 0; // select and scroll into view
    virtual void setLineColor(int row, int color) = 0;
    virtual void resetLineColor(int row) = 0; // back to the row's type colour
    virtual void recolorLines() = 0;
    virtual void setTimeCell(int row, int column, const QString& text) = 0; // columns 3, 4
    virtual void clearTimeCells(int row) = 0;

    // Transport.
    virtual void setPlayCaption(const QString& caption) = 0;
    virtual void setPlayEnabled(bool enabled) = 0;
    virtual void setFadeEnabled(bool enabled) = 0;
    virtual void setBusyCursor(bool busy) = 0;
    virtual void focusMain() = 0;

    // Level and pan sliders (set with their change handlers suppressed).
    virtual void setLevelSliders(int left, int right) = 0;
    virtual int leftSlider() const = 0;
    virtual int rightSlider() const = 0;
    virtual void setPanSlider(int value) = 0;

    // Labels and tool windows.
    virtual void clearCueTimes() = 0; // cue time and time-left labels
    virtual void clearTimeLeft() = 0;
    virtual void setCueTimeLabel(const QString& text) = 0;
    virtual void resetPositionWindow() = 0;
    virtual void setLoopingIndicator(bool on) = 0;
    // The cue edit dialog's working fields take the armed cue.
    virtual void showArmedCue(const ArmedCue& cue) = 0;

    // Run timer (its ticks belong to the main window).
    virtual void runTimerOn() = 0;
    virtual bool runTimerRunning() const = 0;

    // Outside world.
    virtual void webRemoteNext(int row) = 0; // "next" + row when the web remote is connected
    virtual void updateStreamDeck() = 0;
    virtual void timedisplay(int which) = 0; // DMX channel 0 display commands

    // Transport controls and sliders beyond the above; by default they do
    // nothing, so a view can take them up one by one.
    virtual void runTimerOff() {}
    // The selected row's description, column 3 and column 4 colours go back to normal.
    virtual void resetSelectedCellColors(int /*row*/) {}
    virtual void setFadePressed(bool /*pressed*/) {}
    virtual void focusCueList() {}
    // The "Linked" box of the level sliders.
    virtual bool linkedChecked() const { return false; }
    virtual void setLinked(bool /*checked*/) {}
    // The level sliders' value labels (the value, or value - 100 with the
    // logarithmic volume curve).
    virtual void setLevelLabels(int /*left*/, int /*right*/) {}
    // Run timer display: a time cell's font colour (colour value), the clock's
    // font colour, the time-left label and the cue editor's start and stop boxes.
    virtual void setTimeCellColor(int /*row*/, int /*column*/, int /*color*/) {}
    virtual int clockFontColor() const { return 0; }
    virtual void setTimeLeft(const QString& /*text*/) {}
    virtual void setCueEditorTimes(const QString& /*start*/, const QString& /*stop*/) {}
    // A notice that does not stop the show (no box, nothing to answer): it
    // shows for a while in the window.
    virtual void showNotice(const QString& /*title*/, const QString& /*text*/) {}
};

} // namespace tessaly::playback
