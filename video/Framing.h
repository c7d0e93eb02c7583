#pragma once
// Cutting the byte stream from a video player into messages. Each port kind
// has its own rule: the main and secondary players end every message with
// the record separator (30); network players 1 and 2 do too, but may add CR
// and LF, which are ignored, and their pieces of one character or less are
// noise; network players 3 and 4 end each message with CR and may add LF.
// A player that never sends a separator cannot make the buffer grow without
// limit: past the limit the piece is thrown away up to the next separator.
#include <QByteArray>
#include <vector>

namespace tessaly::video {

constexpr char kRecordSeparator = 30;

enum class FramingRule {
    Record,    // main and secondary players
    NetRecord, // network players 1 and 2
    NetLine,   // network players 3 and 4
};

// The rule of network player n (1 to 4).
inline FramingRule networkFraming(int n) {
    return n <= 2 ? FramingRule::NetRecord : FramingRule::NetLine;
}

class MessageFramer {
public:
    static constexpr int kDefaultLimit = 64 * 1024;

    explicit MessageFramer(FramingRule rule, int limit = kDefaultLimit)
        : rule_(rule), limit_(limit) {}

    // Takes the bytes of one read; returns the messages it completed, in order.
    std::vector<QByteArray> feed(const QByteArray& bytes);
    // Bytes held for a message not yet ended.
    int pending() const { return static_cast<int>(pending_.size()); }
    // How many over-long pieces were thrown away so far.
    int discarded() const { return discarded_; }

private:
    FramingRule rule_;
    int limit_;
    QByteArray pending_;
    bool skipping_ = false; // inside an over-long piece: drop up to the next separator
    int discarded_ = 0;
};

// The message with the record separator at its end (added unless present).
QByteArray withSeparator(QByteArray message);

} // namespace tessaly::video
