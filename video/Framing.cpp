/*
 * Cuts incoming bytes into messages one byte at a time, keeping a partly received message in
 * pending_ between calls. Each call to feed can therefore end mid-message, and the next call goes
 * on from there. withSeparator handles the sending side by ending a message with the record
 * separator.
 */
#include "video/Framing.h"

namespace tessaly::video {

std::vector<QByteArray> MessageFramer::feed(const QByteArray& bytes) {
    std::vector<QByteArray> out;
    const char separator = rule_ == FramingRule::NetLine ? '\r' : kRecordSeparator;
    for (const char c : bytes) {
        // LF is always dropped. CR is dropped only for NetRecord; for NetLine it is the separator
        // itself.
        if (c == '\n' || (c == '\r' && rule_ == FramingRule::NetRecord))
            continue;
        if (c == separator) {
            // The separator that ends an over-long piece only ends the skipping, so no remnant of
            // it is delivered.
            if (skipping_) {
                skipping_ = false;
                continue;
            }
            QByteArray piece;
            piece.swap(pending_);
            switch (rule_) {
            case FramingRule::Record:
                if (!piece.isEmpty())
                    out.push_back(std::move(piece));
                break;
            case FramingRule::NetRecord:
                if (piece.size() > 1)
                    out.push_back(std::move(piece));
                break;
            case FramingRule::NetLine:
                out.push_back(std::move(piece)); // empty ones too: the handler ignores them
                break;
            }
            continue;
        }
        if (skipping_)
            continue;
        // The check runs before appending, so a piece of exactly limit_ bytes is kept. With limit
        // 4, "abcd" is delivered and "abcde" is dropped, counting one discard.
        if (pending_.size() >= limit_) {
            pending_.clear();
            pending_.squeeze();
            skipping_ = true;
            ++discarded_;
            continue;
        }
        pending_.append(c);
    }
    return out;
}

QByteArray withSeparator(QByteArray message) {
    if (!message.endsWith(kRecordSeparator))
        message.append(kRecordSeparator);
    return message;
}

} // namespace tessaly::video
