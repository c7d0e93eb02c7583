/*
 * Runs the clock area. A one-second QTimer drives tick, which advances the show timer while it
 * runs and samples processor load from /proc/stat. A press on the clock or the timer label, caught
 * by the event filter, opens the menu. Its items switch between wall clock and timer, and start,
 * pause or resume the timer. The load indicator compares each sample with the previous one held in
 * lastCpu_, and it is hidden when /proc/stat cannot be opened.
 */
#include "app/ShowTimer.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include "app/Colors.h"

namespace tessaly {

QString timerText(int seconds) {
    // Hours do not wrap: 3725 gives 01:02:05 and 360000 gives 100:00:00.
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

bool parseCpuLine(const QString& line, CpuSample& sample) {
    // simplified collapses the runs of spaces after "cpu", so the fields split on single spaces.
    const QStringList f = line.simplified().split(QLatin1Char(' '));
    if (f.size() < 5 || f[0] != QLatin1String("cpu"))
        return false;
    unsigned long long total = 0;
    unsigned long long idle = 0;
    // Example: "cpu 10 0 5 80 5 0 0 0 0 0" sums fields 1 to 8 into a total of 100 and an idle of
    // 80 + 5 = 85, so busy is 15. Fields beyond 8 are still checked as numbers.
    for (int i = 1; i < f.size(); ++i) {
        bool ok = false;
        const unsigned long long v = f[i].toULongLong(&ok);
        // Any non-numeric field rejects the whole line and leaves sample untouched.
        if (!ok)
            return false;
        // user nice system idle iowait irq softirq steal; guest time is
        // already counted in user.
        if (i <= 8)
            total += v;
        if (i == 4 || i == 5)
            idle += v;
    }
    sample.total = total;
    sample.busy = total - idle;
    return true;
}

int cpuPercent(const CpuSample& before, const CpuSample& after) {
    // A total that did not grow, or a busy count that went back, gives 0 instead of a negative
    // result or a division by zero.
    if (after.total <= before.total || after.busy < before.busy)
        return 0;
    // Example: busy 15 of total 100, then 45 of 200, gives 30 / 100 = 30 %. Adding 0.5 rounds to
    // the nearest percent.
    const double p = 100.0 * static_cast<double>(after.busy - before.busy) /
                     static_cast<double>(after.total - before.total);
    return std::clamp(static_cast<int>(p + 0.5), 0, 100);
}

// The bounds are inclusive: 50 falls in the first band and 51 in the second. The value returned is
// passed through colorOf together with the label's palette.
int cpuLoadColor(int percent) {
    if (percent <= 50)
        return 0x00FF00; // lime
    if (percent <= 70)
        return 0x00FFFF; // yellow
    if (percent <= 85)
        return 8421631; // salmon
    return 0x0000FF;    // red
}

ShowTimer::ShowTimer(QLabel* clock, QWidget* parent) : QObject(parent), clock_(clock) {
    timer_ = new QLabel(timerText(0), parent);
    timer_->setObjectName(QStringLiteral("ShowTimer"));
    timer_->setFont(clock->font());
    timer_->setPalette(clock->palette());
    timer_->hide();
    timer_->installEventFilter(this);
    clock_->installEventFilter(this);
    cpu_ = new QLabel(parent);
    cpu_->setObjectName(QStringLiteral("CpuUse"));
    cpu_->setFixedSize(14, 14);
    cpu_->setAutoFillBackground(true);

    focus_ = new QLabel(QStringLiteral("\u25cf"), parent);
    focus_->setObjectName(QStringLiteral("FocusIndicator"));
    focus_->setToolTip(QStringLiteral("Tessaly has focus"));
    QPalette fp = focus_->palette();
    fp.setColor(QPalette::WindowText, QColor(0x00, 0xc0, 0x00));
    focus_->setPalette(fp);
    // Visible only while the application is active. focus_ is the connection's context object, so
    // the connection ends with the label.
    focus_->setVisible(QGuiApplication::applicationState() == Qt::ApplicationActive);
    connect(
        qApp, &QGuiApplication::applicationStateChanged, focus_,
        [this](Qt::ApplicationState state) { focus_->setVisible(state == Qt::ApplicationActive); });

    menu_ = new QMenu(parent);
    menu_->addAction(QStringLiteral("Wall clock"), this, &ShowTimer::wallClock);
    menu_->addAction(QStringLiteral("Start Timer"), this, &ShowTimer::startTimer);
    pauseAction_ = menu_->addAction(QStringLiteral("Pause Timer"), this, &ShowTimer::pauseOrResume);
    // Pause stays disabled until Start Timer runs.
    pauseAction_->setEnabled(false);
    menu_->addAction(QStringLiteral("Show Timer"), this, &ShowTimer::showTimer);
    menu_->addSeparator();
    countDown_ = menu_->addAction(QStringLiteral("Timer Counts Down"));
    countDown_->setCheckable(true);
    connect(countDown_, &QAction::toggled, this, [this](bool on) {
        // The menu item only reports the change; what counting down does is left to the callback,
        // if one is set.
        if (directionChanged_)
            directionChanged_(on);
    });

    second_.setInterval(1000);
    connect(&second_, &QTimer::timeout, this, &ShowTimer::tick);
    second_.start();
    // The first sample is taken here, so the first tick already has a baseline. Without /proc/stat
    // the indicator is hidden, which also turns sampleCpu off.
    QFile stat(QStringLiteral("/proc/stat"));
    if (stat.open(QIODevice::ReadOnly))
        parseCpuLine(QString::fromLatin1(stat.readLine()), lastCpu_);
    else
        cpu_->hide(); // no load figures on this system
}

void ShowTimer::setTimerCountsDown(bool down) {
    countDown_->setChecked(down);
}

void ShowTimer::toggleTimerDirection() {
    countDown_->setChecked(!countDown_->isChecked());
}

void ShowTimer::wallClock() {
    clock_->show();
    timer_->hide();
}

void ShowTimer::startTimer() {
    // Restarts from zero each time and puts the timer label in place of the clock.
    seconds_ = 0;
    timer_->setText(timerText(0));
    clock_->hide();
    timer_->show();
    running_ = true;
    pauseAction_->setEnabled(true);
    pauseAction_->setText(QStringLiteral("Pause Timer"));
}

void ShowTimer::pauseOrResume() {
    // Only flips running_. The label keeps its count, and tick stops adding while the timer is
    // paused.
    running_ = !running_;
    pauseAction_->setText(running_ ? QStringLiteral("Pause Timer")
                                   : QStringLiteral("Resume Timer"));
}

void ShowTimer::showTimer() {
    // Shows the timer without resetting or starting it.
    timer_->show();
    clock_->hide();
}

void ShowTimer::tick() {
    if (running_) {
        ++seconds_;
        timer_->setText(timerText(seconds_));
    }
    sampleCpu();
}

void ShowTimer::sampleCpu() {
    // Hidden here means /proc/stat could not be opened at start-up.
    if (cpu_->isHidden())
        return;
    QFile stat(QStringLiteral("/proc/stat"));
    CpuSample now;
    // A failed read keeps the old sample, so the next good sample spans the gap.
    if (!stat.open(QIODevice::ReadOnly) || !parseCpuLine(QString::fromLatin1(stat.readLine()), now))
        return;
    const int percent = cpuPercent(lastCpu_, now);
    // The new sample becomes the baseline, so each figure covers about one second.
    lastCpu_ = now;
    QPalette p = cpu_->palette();
    p.setColor(QPalette::Window, colorOf(cpuLoadColor(percent), p));
    cpu_->setPalette(p);
    cpu_->setToolTip(QString::number(percent) + QLatin1Char('%'));
}

bool ShowTimer::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == clock_ || watched == timer_) && event->type() == QEvent::MouseButtonPress) {
        menu_->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // Returns true so the press does nothing beyond opening the menu.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaly
