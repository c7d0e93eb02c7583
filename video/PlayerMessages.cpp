/*
 * Sorts the text messages that video players send back into kinds. Main and secondary player
 * messages are recognised by classifyPlayerMessage, network player messages by
 * classifyNetworkMessage, and the two know different sets of words. supersedes tells whether a
 * later raw message makes an earlier one redundant, and isMinorMessage marks the kinds that carry
 * no event.
 */
#include "video/PlayerMessages.h"

#include <algorithm>
#include <climits>

namespace tessaly::video {

namespace {

bool isDecimalInteger(const QString& s) {
    // A lone "-" or an empty string is not a number; "-5" is, and counts as a position out of
    // range.
    int i = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return false;
    return true;
}

PlayerMessage make(PlayerMsg kind) {
    PlayerMessage m;
    m.kind = kind;
    return m;
}

PlayerMessage errorMessage(const QString& s) {
    PlayerMessage m = make(PlayerMsg::Error);
    // Drops the first five characters, the word "error", and keeps the rest as the message's text.
    m.rest = s.mid(5);
    return m;
}

} // namespace

PlayerMessage classifyPlayerMessage(const QString& s) {
    if (isDecimalInteger(s)) {
        PlayerMessage m = make(PlayerMsg::Position);
        bool ok = false;
        // A digit string too long for a long long fails to convert, giving position -1 and out of
        // range.
        const long long v = s.toLongLong(&ok);
        m.position = ok ? v : -1;
        m.positionInRange = ok && v >= 0 && v <= INT_MAX;
        return m;
    }
    if (s == QLatin1String("OK"))
        return make(PlayerMsg::Ok);
    if (s.startsWith(QLatin1String("error")))
        return errorMessage(s);
    if (s == QLatin1String("ping"))
        return make(PlayerMsg::Ping);
    if (s == QLatin1String("showing"))
        return make(PlayerMsg::Showing);
    struct Prefix {
        const char* text;
        PlayerMsg kind;
    };
    // Longer prefixes come before the shorter ones they begin with. Otherwise "doneXF" would match
    // "done", and "pictXF" would match "pict".
    static constexpr Prefix prefixes[] = {
        {"doneXF", PlayerMsg::DoneXF}, {"donePF", PlayerMsg::DonePF}, {"done", PlayerMsg::Done},
        {"paused", PlayerMsg::Paused}, {"pictXF", PlayerMsg::PictXF}, {"pict", PlayerMsg::Pict},
        {"open", PlayerMsg::Open},     {"debug", PlayerMsg::Debug},
    };
    for (const Prefix& p : prefixes)
        if (s.startsWith(QLatin1String(p.text)))
            return make(p.kind);
    return make(PlayerMsg::Other);
}

bool supersedes(const QByteArray& earlier, const QByteArray& later) {
    // Only plain digit strings count as positions here, so a negative position never supersedes.
    const auto isPosition = [](const QByteArray& m) {
        return !m.isEmpty() &&
               std::all_of(m.begin(), m.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (isPosition(earlier) && isPosition(later))
        return true;
    // Two positions, or two identical "OK" or "ping" messages, make the earlier redundant; any
    // other pair is kept.
    return earlier == later && (later == "OK" || later == "ping");
}

bool isMinorMessage(const QByteArray& message) {
    // The bytes are decoded as UTF-8 and sorted with the main and secondary player rules.
    switch (classifyPlayerMessage(QString::fromUtf8(message)).kind) {
    case PlayerMsg::Ok:
    case PlayerMsg::Ping:
    case PlayerMsg::Debug:
    case PlayerMsg::Other:
        return true;
    default:
        return false;
    }
}

// Network players get no position, ping, showing or paused kinds; such messages fall to Other.
PlayerMessage classifyNetworkMessage(const QString& s) {
    if (s == QLatin1String("OK"))
        return make(PlayerMsg::Ok);
    if (s.startsWith(QLatin1String("error")))
        return errorMessage(s);
    struct Prefix {
        const char* text;
        PlayerMsg kind;
    };
    static constexpr Prefix prefixes[] = {
        {"open", PlayerMsg::Open},     {"pictXF", PlayerMsg::PictXF}, {"pict", PlayerMsg::Pict},
        {"doneXF", PlayerMsg::DoneXF}, {"donePF", PlayerMsg::DonePF}, {"done", PlayerMsg::Done},
        {"debug", PlayerMsg::Debug},
    };
    for (const Prefix& p : prefixes)
        if (s.startsWith(QLatin1String(p.text)))
            return make(p.kind);
    return make(PlayerMsg::Other);
}

} // namespace tessaly::video
