/*
 * Limits the log lines from one peer: write logs up to perSecond_ lines in a one-second window
 * opened by the first line, counts the rest in held_, and the single-shot flush_ timer closes the
 * window with one summary line.
 */
#include "core/PeerLog.h"

#include <QDateTime>

#include "core/Log.h"

namespace tessaly {

PeerLog::PeerLog(QString peer, int linesPerSecond, int maxChars)
    : peer_(std::move(peer)), perSecond_(linesPerSecond), maxChars_(maxChars) {
    flush_.setSingleShot(true);
    flush_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&flush_, &QTimer::timeout, [this] { endSecond(); });
}

QString PeerLog::cut(const QString& text, int maxChars) {
    if (text.size() <= maxChars)
        return text;
    return text.left(maxChars) + QStringLiteral("... (") + QString::number(text.size()) +
           QStringLiteral(" characters)");
}

void PeerLog::write(const QString& line) {
    if (logLevel() <= 0)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A line a second or more after the window began, or a clock that went back, summarises the
    // old window and opens a new one here.
    if (windowStart_ < 0 || now - windowStart_ >= 1000 || now < windowStart_) {
        summarise();
        windowStart_ = now;
        written_ = 0;
    }
    if (written_ < perSecond_) {
        ++written_;
        Log(cut(line, maxChars_));
        return;
    }
    // The summary follows when this second is over, whether more come or not.
    if (held_++ == 0)
        flush_.start(static_cast<int>(std::max<qint64>(1, windowStart_ + 1000 - now)));
}

void PeerLog::summarise() {
    flush_.stop();
    if (held_ == 0)
        return;
    const int n = std::exchange(held_, 0);
    if (logLevel() > 0)
        Log(peer_ + QStringLiteral(": ... ") + QString::number(n) +
            QStringLiteral(" more in the last second"));
}

void PeerLog::endSecond() {
    summarise();
    windowStart_ = -1;
}

} // namespace tessaly
