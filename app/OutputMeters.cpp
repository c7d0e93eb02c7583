/*
 * Polls the audio engine's output meters every 50 ms while visible and turns the readings into one
 * horizontal bar per channel. poll builds a new channel list, carrying each channel's falling peak
 * and two-second hold over from the last poll by device and channel number. paintEvent then draws
 * that list. The timer runs only while an engine is set and the widget is shown; setEngine and
 * setVisible both keep that rule.
 */
#include "app/OutputMeters.h"

#include <algorithm>
#include <cmath>
#include <QDateTime>
#include <QPainter>

#include "app/Scale.h"
#include "audio/engine/Engine.h"

namespace tessaly {
namespace {
// At most this many bars, over all devices together.
constexpr int kMaxBars = 16;
constexpr int kMeterHeight = 40; // at 96 dpi: the top row's height

double toDb(float level) {
    // Zero or negative levels map to -120 dB, below the -60 floor, so they draw as an empty bar;
    // 0.5 gives about -6.02 dB.
    return level > 0 ? 20.0 * std::log10(static_cast<double>(level)) : -120.0;
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The colour of a level: green, yellow from -12 dB, red from -3 dB.
QColor zoneColor(double db, bool light) {
    const QColor c = db >= -3    ? QColor(0xe6, 0x3c, 0x2e)
                     : db >= -12 ? QColor(0xe6, 0xc8, 0x2e)
                                 : QColor(0x2e, 0xc8, 0x4a);
    return light ? c.lighter(150) : c;
}
} // namespace

OutputMeters::OutputMeters(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OutputMeters"));
    setToolTip(QStringLiteral("Output level of each channel: RMS (solid), peak (light) and the "
                              "highest peak of the last two seconds (line), -60 to 0 dB"));
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &OutputMeters::poll);
}

void OutputMeters::setEngine(audio::Engine* engine) {
    engine_ = engine;
    // A widget that is not yet shown does not start polling; setVisible starts the timer later.
    if (engine_ && isVisibleTo(parentWidget()))
        timer_.start();
    else
        timer_.stop();
}

void OutputMeters::setVisible(bool visible) {
    QWidget::setVisible(visible);
    // Hidden, they read nothing.
    if (visible && engine_)
        timer_.start();
    else
        timer_.stop();
}

int OutputMeters::barHeight() const {
    const int n = std::max<int>(2, static_cast<int>(channels_.size()));
    // Bars fill the height with 1-pixel gaps, between 2 and Scale(8) pixels tall. With a height of
    // 40 and 4 channels, (40-3)/4 gives 9, which is then capped at Scale(8). Fewer than 2 channels
    // are sized as if there were 2.
    return std::clamp((height() - (n - 1)) / n, 2, Scale(8));
}

QSize OutputMeters::sizeHint() const {
    return {Scale(180), Scale(kMeterHeight)};
}

QSize OutputMeters::minimumSizeHint() const {
    return {Scale(100), Scale(kMeterHeight)};
}

void OutputMeters::poll() {
    if (!engine_)
        return;
    const qint64 now = nowMs();
    // The first poll assumes one 50 ms interval, since there is no earlier time to measure from.
    const double seconds = lastPoll_ > 0 ? (now - lastPoll_) / 1000.0 : 0.05;
    lastPoll_ = now;
    std::vector<Channel> next;
    audio::MeterReading r[kMaxBars];
    for (int d = 1; d <= engine_->deviceCount() && static_cast<int>(next.size()) < kMaxBars; ++d) {
        audio::DeviceInfo info;
        // Only started devices are read; device numbers run from 1 to deviceCount.
        if (!engine_->deviceInfo(d, info) || !info.started)
            continue;
        const int n = std::min(engine_->outputMeter(d, r, kMaxBars),
                               kMaxBars - static_cast<int>(next.size()));
        for (int c = 0; c < n; ++c) {
            Channel ch;
            ch.device = d;
            ch.number = c + 1;
            // What was shown for this channel goes on from where it was.
            for (const Channel& old : channels_)
                if (old.device == d && old.number == c + 1)
                    ch = old;
            ch.rmsDb = toDb(r[c].rms);
            const double peak = toDb(r[c].peak);
            // The shown peak falls at most 20 dB a second. From -6 with a new peak of -20 after 50
            // ms: max(-20, -6 - 1) gives -7.
            ch.peakDb = std::max(peak, ch.peakDb - kFallDbPerSecond * seconds);
            // The hold is reset by a peak at or above it, or once it is older than 2000 ms; it
            // then takes the higher of the new and the falling peak.
            if (peak >= ch.holdDb || now - ch.heldAt > kHoldMs) {
                ch.holdDb = std::max(peak, ch.peakDb);
                ch.heldAt = now;
            }
            next.push_back(ch);
        }
    }
    channels_ = std::move(next);
    update();
}

void OutputMeters::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x20, 0x20, 0x20));
    if (channels_.empty())
        return;
    const int bar = barHeight();
    const int width = this->width();
    const auto x = [width](double db) {
        // Maps -60..0 dB onto 0..width; at width 200, -12 dB gives (48/60)·200 = 160.
        const double f = std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0);
        return static_cast<int>(std::lround(f * width));
    };
    const int total = static_cast<int>(channels_.size()) * (bar + 1) - 1;
    // The bars are centred vertically when they do not fill the height.
    int y = std::max(0, (height() - total) / 2);
    for (const Channel& ch : channels_) {
        const int rms = x(ch.rmsDb);
        const int peak = x(ch.peakDb);
        if (peak > rms)
            p.fillRect(rms, y, peak - rms, bar, zoneColor(ch.peakDb, true));
        if (rms > 0)
            p.fillRect(0, y, rms, bar, zoneColor(ch.rmsDb, false));
        if (ch.holdDb > kFloorDb) {
            // Capped at width-2, so the 2-pixel hold line at 0 dB stays inside the widget.
            const int hold = std::min(width - 2, x(ch.holdDb));
            p.fillRect(hold, y, 2, bar, zoneColor(ch.holdDb, true));
        }
        y += bar + 1;
    }
    // The -12 and -3 dB marks.
    p.setPen(QColor(0x60, 0x60, 0x60));
    for (const double mark : {-12.0, -3.0})
        p.drawLine(x(mark), 0, x(mark), height() - 1);
}

} // namespace tessaly
