#pragma once
// A player view for tests that shows nothing: every call is taken and
// dropped. A test's view derives from it and keeps only what it looks at.
#include <QString>

#include "playback/PlayerView.h"

namespace tessaly::test {

class QuietPlayerView : public playback::PlayerView {
public:
    void selectRow(int) override {}
    void setLineColor(int, int) override {}
    void resetLineColor(int) override {}
    void recolorLines() override {}
    void setTimeCell(int, int, const QString&) override {}
    void clearTimeCells(int) override {}
    void setPlayCaption(const QString&) override {}
    void setPlayEnabled(bool) override {}
    void setFadeEnabled(bool) override {}
    void setBusyCursor(bool) override {}
    void focusMain() override {}
    void setLevelSliders(int, int) override {}
    int leftSlider() const override { return 0; }
    int rightSlider() const override { return 0; }
    void setPanSlider(int) override {}
    void clearCueTimes() override {}
    void clearTimeLeft() override {}
    void setCueTimeLabel(const QString&) override {}
    void resetPositionWindow() override {}
    void setLoopingIndicator(bool) override {}
    void showArmedCue(const playback::ArmedCue&) override {}
    void runTimerOn() override {}
    bool runTimerRunning() const override { return false; }
    void webRemoteNext(int) override {}
    void updateStreamDeck() override {}
    void timedisplay(int) override {}
};

} // namespace tessaly::test
