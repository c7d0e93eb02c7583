#pragma once
// The log lines of what one peer sends (a video player, a controller): one
// line per message, long texts cut, and a peer that floods does not flood
// the log. Up to a number of lines a second are written as they come; the
// rest of that second is counted and summed up in one line ("… 500 more in
// the last second") when the second is over.
#include <QString>
#include <QTimer>

namespace tessaly {

class PeerLog {
public:
    static constexpr int kLinesPerSecond = 50;
    static constexpr int kMaxChars = 512;

    // `peer` names the sender in the summary line.
    explicit PeerLog(QString peer, int linesPerSecond = kLinesPerSecond, int maxChars = kMaxChars);

    // Writes one line (when logging is on), cut to maxChars, or counts it.
    void write(const QString& line);
    // Lines counted and not written in the current second.
    int held() const { return held_; }

    // A text cut to `maxChars`, with how much was left out.
    static QString cut(const QString& text, int maxChars = kMaxChars);

private:
    void summarise();
    // The second is over: its summary, and the next line starts a new one.
    void endSecond();

    QString peer_;
    int perSecond_;
    int maxChars_;
    qint64 windowStart_ = -1;
    int written_ = 0;
    int held_ = 0;
    QTimer flush_;
};

} // namespace tessaly
