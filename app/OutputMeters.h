#pragma once
// The output meters on the main window: one bar per output channel of every
// running device, showing the RMS (solid), the peak (lighter, falling back at
// 20 dB a second) and the highest peak of the last two seconds (a line),
// from -60 to 0 dB of full scale. They read the engine's meters (filled on
// the audio thread without a lock) 20 times a second.
#include <QTimer>
#include <QWidget>
#include <vector>

namespace tessaly::audio {
class Engine;
}

namespace tessaly {

class OutputMeters : public QWidget {
    Q_OBJECT
public:
    explicit OutputMeters(QWidget* parent = nullptr);

    // The engine to read (null: nothing to show).
    void setEngine(audio::Engine* engine);
    void setVisible(bool visible) override;
    // Reads the engine now (the timer does it every 50 ms).
    void poll();

    struct Channel {
        int device = 0;
        int number = 0;       // 1-based on its device
        double rmsDb = -120;  // as shown
        double peakDb = -120; // as shown, falling back
        double holdDb = -120; // the highest of the last two seconds
        qint64 heldAt = 0;    // ms (steady clock) when the hold was set
    };
    const std::vector<Channel>& channels() const { return channels_; }

    static constexpr double kFloorDb = -60;
    static constexpr double kHoldMs = 2000;
    static constexpr double kFallDbPerSecond = 20;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int barHeight() const;

    audio::Engine* engine_ = nullptr;
    std::vector<Channel> channels_;
    QTimer timer_;
    qint64 lastPoll_ = 0;
};

} // namespace tessaly
