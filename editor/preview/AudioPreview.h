#pragma once
// The cue edit dialog's audio side: Test and Stop through the real player,
// the level, equaliser, reverb and tempo controls acting at once on the
// cue's loaded channel, the output device and speaker choices, the two level
// meters, the start/stop plot and the live levels shown on the main window.
// Nothing here writes the cue: the dialog's save does.
#include <memory>
#include <QObject>
#include <QString>
#include <QTimer>

#include "audio/engine/Engine.h"
#include "editor/preview/SoundSettings.h"

class QSlider;

namespace tessaly::editor {
class CueEditDialog;
struct CueEditWidgets;
namespace plot {
class EnginePlotPlayback;
}
namespace speakers {
class SpeakerDialog;
}
} // namespace tessaly::editor

namespace tessaly::editor::preview {

class LevelMeter;
class PreviewHost;

class AudioPreview : public QObject {
    Q_OBJECT
public:
    AudioPreview(CueEditDialog& dialog, CueEditWidgets& widgets);
    ~AudioPreview() override;

    // The player the preview plays through (not owned); null turns Test off.
    void setHost(PreviewHost* host);
    PreviewHost* host() const { return host_; }

    // "&Test", "&Stop", "Start/Stop", "Matrix".
    void btnTestClick();
    void btnStopClick();
    void btnPlotClick();
    void SMatrixClick();
    // Device selection for the chosen list entry; the speaker labels follow.
    void SetSpeakers();
    // The dialog is being shown: wheel reset, device, file channels, "Matrix".
    void dialogShown();
    // The dialog closes: a running test stops, the meters go off.
    void dialogClosing();
    // Run by the main window's run timer while the edit channel plays.
    void ShowVol(int mrow);

    // Handlers of the level pairs (after the dialog moved a linked partner).
    void startLevelsChanged();
    void endLevelsChanged(int slider);
    // True while the preview sets sliders itself: change handlers do nothing.
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }

    bool testRunning() const { return testRunning_; }
    int speakers() const { return speakers_; }
    int fileChannels() const { return fileChannels_; }
    QTimer& meterTimer() { return meterTimer_; }
    void meterTick();
    LevelMeter* meter(int i) const { return i == 0 ? led1_ : led2_; }
    WheelNotches& wheel() { return wheel_; }
    // One wheel notch over `slider` (up or down), by the dialog's wheel rules.
    void wheelNotch(QSlider* slider, bool up);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    audio::Engine* engine() const;
    int currentRow() const;
    audio::Handle loadedChannel() const;
    // Live changes act only on the channel loaded for the cue being edited.
    bool editsLoadedCue() const;
    bool loading() const;
    void applyLevels(int left, int right);
    void eqChanged(int band, int gain);
    void reverbChanged();
    void tempoChanged(int value, bool toSource);
    void metersOff();
    void applySpeakerChoices();

    CueEditDialog& dialog_;
    CueEditWidgets& w_;
    PreviewHost* host_ = nullptr;
    LevelMeter* led1_ = nullptr;
    LevelMeter* led2_ = nullptr;
    QTimer meterTimer_;
    WheelNotches wheel_;
    std::unique_ptr<plot::EnginePlotPlayback> plotPlayback_;
    std::unique_ptr<speakers::SpeakerDialog> speakerDialog_;
    int speakers_ = 2;
    int fileChannels_ = 0;
    bool busy_ = false;
    bool testRunning_ = false;
};

} // namespace tessaly::editor::preview
