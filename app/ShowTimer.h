#pragma once
// The show timer beside the wall clock, the clock's menu (a click on the
// clock opens it) and the processor-use indicator.
#include <functional>
#include <QObject>
#include <QString>
#include <QTimer>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace tessaly {

// "hh:nn:ss" of a count of seconds.
QString timerText(int seconds);

// Processor load between two samples of the "cpu" line of /proc/stat.
struct CpuSample {
    unsigned long long busy = 0;
    unsigned long long total = 0;
};
// Parses the first ("cpu") line of /proc/stat; false when it is not one.
bool parseCpuLine(const QString& line, CpuSample& sample);
// Percent 0..100 between two samples.
int cpuPercent(const CpuSample& before, const CpuSample& after);
// Colour value of the indicator: lime up to 50 %, yellow to 70 %, salmon to
// 85 %, red above.
int cpuLoadColor(int percent);

class ShowTimer : public QObject {
    Q_OBJECT
public:
    // `clock` is the wall-clock label; the timer label and the processor
    // indicator are made here, children of `parent`.
    ShowTimer(QLabel* clock, QWidget* parent);

    QLabel* timerLabel() const { return timer_; }
    QLabel* cpuIndicator() const { return cpu_; }
    // "Tessaly has focus": shown while the application is active.
    QLabel* focusIndicator() const { return focus_; }
    QMenu* menu() const { return menu_; }

    // "Timer Counts Down": the item's state and what it switches.
    void setTimerCountsDown(bool down);
    void onTimerDirectionChanged(std::function<void(bool)> f) { directionChanged_ = std::move(f); }
    void toggleTimerDirection();

    void wallClock();
    void startTimer();
    void pauseOrResume();
    void showTimer();
    // One clock second.
    void tick();

    bool running() const { return running_; }
    int seconds() const { return seconds_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sampleCpu();

    QLabel* clock_;
    QLabel* timer_;
    QLabel* cpu_;
    QLabel* focus_;
    QMenu* menu_;
    QAction* pauseAction_;
    QAction* countDown_;
    QTimer second_;
    std::function<void(bool)> directionChanged_;
    CpuSample lastCpu_;
    bool running_ = false;
    int seconds_ = 0;
};

} // namespace tessaly
