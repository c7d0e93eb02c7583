#pragma once
// The "Plot" window: a Sound cue's waveform (left channel above the centre
// line, right below) with its start point, stop point, play position and a
// mark. The left mouse button sets the start, the right one the stop; the
// arrow buttons nudge them by a column. Test plays from the start to the stop
// point (looping with Loop ticked); Close writes the times, Loop and Vamp back.
//
// The cue edit dialog hands it the fields it reads (PlotFields) and takes the
// PlotOutcome back; the start and stop texts are also reported as they change.
// The waveform is computed on a ScanThread while the window is in use.
#include <cstdint>
#include <memory>
#include <QDialog>
#include <QString>
#include <vector>

#include "editor/plot/WaveformScan.h"

class QCheckBox;
class QPushButton;
class QTimer;

namespace tessaly::editor::plot {

class PlotCanvas;
class PlotPlayback;
class ScanThread;

// What the plot reads from the cue edit dialog when it opens.
struct PlotFields {
    QString fileName;  // the file field, as typed
    QString cueFolder; // folder of the open cue file: relative names resolve there
    QString startText; // start field (seconds); not a number reads as 0
    QString stopText;  // stop field (seconds); not a number or 0 means the end
    bool loop = false; // the dialog's Loop box
    bool vamp = false; // the cue's vamp flag
};

// What the plot gives back.
struct PlotOutcome {
    bool opened = false;         // the sound could be plotted (else a message was shown)
    bool closedWithSave = false; // left by "&Close"; Escape leaves Loop and Vamp alone
    bool changed = false;        // times, Loop or Vamp were changed: save before testing
    QString startText;           // the start field as the plot left it ("%4.2f")
    QString stopText;            // the stop field as the plot left it
    bool loop = false;           // with closedWithSave: the dialog's Loop box
    bool vamp = false;           // with closedWithSave: the vamp flag (and the "Vamp" label)
};

// Message texts.
inline const char* const kPlotTitle = "Plot";
inline const char* const kCantPlayFile = "Can't play file";
inline const char* const kNetworkStream = "A network stream has no waveform to plot.";
inline const char* const kTooShort = "The sound is too short to plot.";

class PlotWindow : public QDialog {
    Q_OBJECT
public:
    // Size of the waveform area; one column per pixel.
    static constexpr int kPlotWidth = 476;
    static constexpr int kPlotHeight = 201;

    explicit PlotWindow(QWidget* parent = nullptr);
    ~PlotWindow() override;

    // The playback used by Test, Mark and Stop (not owned). Without one those
    // buttons are disabled and the window only sets times.
    void setPlayback(PlotPlayback* playback) { playback_ = playback; }

    // Reads the fields, opens the sound and starts the scan; the window is not
    // shown. False after telling the operator why the sound cannot be plotted.
    bool prepare(const PlotFields& fields);
    // Modal use: prepare, then shown until closed. Returns the outcome.
    PlotOutcome runFor(const PlotFields& fields);
    const PlotOutcome& outcome() const { return outcome_; }

    // State, in frames at the engine rate.
    std::int64_t lengthFrames() const { return lengthFrames_; }
    std::int64_t framesPerColumn() const { return framesPerColumn_; }
    std::int64_t startFrame() const { return start_; }
    std::int64_t stopFrame() const { return stop_; }
    std::int64_t markFrame() const { return mark_; } // -1 when no mark
    std::int64_t positionFrame() const;
    const std::vector<ColumnPeaks>& peaks() const { return peaks_; }
    int scannedColumns() const { return scannedColumns_; }
    bool scanDone() const { return scanDone_; }
    bool scanRunning() const;

    // The operator's actions; the controls call these.
    void setStartAtX(int x);
    void setStopAtX(int x);
    void startLeftClick();
    void startRightClick();
    void stopLeftClick();
    void stopRightClick();
    void btnTestClick();
    void btnMarkClick();
    void btnStopClick();
    void btnCloseClick();

signals:
    void startTextChanged(const QString& text);
    void stopTextChanged(const QString& text);
    // The changed flag was set.
    void timesChanged();
    // The whole waveform is there.
    void scanFinished();

public slots:
    void done(int result) override;

private:
    void onScanned(const WaveformSnapshot& snapshot);
    void onTimer();
    friend class PlotCanvas;
    void buildControls();
    void setStart(std::int64_t frame);
    void setStop(std::int64_t frame);
    void markChanged();
    void updateStopPoint();
    void shutDown();

    PlotCanvas* canvas_ = nullptr;
    QPushButton* btnTest_ = nullptr;
    QPushButton* btnMark_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    QCheckBox* loopCheck_ = nullptr;
    QCheckBox* vampCheck_ = nullptr;
    QTimer* timer_ = nullptr;

    PlotPlayback* playback_ = nullptr;
    bool playbackOpen_ = false;
    std::unique_ptr<ScanThread> scan_;
    PlotOutcome outcome_;

    std::int64_t lengthFrames_ = 0;
    std::int64_t framesPerColumn_ = 0; // 0: nothing is drawn
    std::int64_t start_ = 0;
    std::int64_t stop_ = 0;
    std::int64_t mark_ = -1;
    int dragMode_ = 0; // 0 none, 1 start, 2 stop
    std::vector<ColumnPeaks> peaks_;
    int scannedColumns_ = 0;
    bool scanDone_ = false;
    int scanGeneration_ = 0;
};

} // namespace tessaly::editor::plot
