#pragma once
// "Select Speaker Options": the routing value as a 4 x 4 grid of boxes
// (SpeakerGrid). The cue edit dialog's "Matrix" choice shows it modally; it
// closes itself half a second after the mouse has left it, keeping the ticked
// boxes. Loading a cue uses the same load and read-back steps through
// trimmedRouting() without showing anything.
#include <array>
#include <QDialog>

#include "editor/speakers/SpeakerGrid.h"

class QCheckBox;
class QLabel;
class QTimer;

namespace tessaly::editor::speakers {

class SpeakerDialog : public QDialog {
    Q_OBJECT
public:
    explicit SpeakerDialog(QWidget* parent = nullptr);

    // Modal use: heading, load step, shown until it closes; the routing value
    // read back from the grid.
    int runFor(int routing, int sourceChannels, int deviceOutputs);

    // The heading shows the source's channel count (other counts leave it).
    void setChannelHeading(int sourceChannels);
    // Load step: hides and clears every box, then shows the boxes the source
    // and the device have and ticks those whose bit is set.
    void loadBoxes(int routing, int sourceChannels, int deviceOutputs);
    // Read-back step: the sum of 2^i over the ticked boxes (hidden boxes are
    // never ticked).
    int readBack() const;

    // The cue edit dialog's Front, Center and Rear labels mirror into boxes 0..2.
    void setBox(int box, bool ticked);
    QCheckBox* box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }
    QString heading() const;
    // Closes the dialog after the mouse has left it.
    QTimer& closeTimer() { return *closeTimer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void closeTimerFired();

    std::array<QCheckBox*, kSpeakerBoxes> boxes_{};
    QLabel* heading_ = nullptr;
    QTimer* closeTimer_ = nullptr;
};

} // namespace tessaly::editor::speakers
