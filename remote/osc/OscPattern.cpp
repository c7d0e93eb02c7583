/*
 * Matches an OSC address pattern against a fixed address. MatchOSCPattern keeps one flag per
 * address position, telling whether the pattern read so far can end there, and each token turns
 * that set into the next. InSet decides a single bracket token for one character.
 */
#include "remote/osc/OscPattern.h"

#include <algorithm>
#include <vector>

namespace tessaly::remote {

namespace {

// True when c is in the set written between "[" and "]" (exclusive bounds).
bool InSet(const QString& p, qsizetype begin, qsizetype end, QChar c) {
    // "!" negates only when it is the first character inside the brackets.
    bool negate = false;
    if (begin < end && p[begin] == QLatin1Char('!')) {
        negate = true;
        ++begin;
    }
    bool found = false;
    for (qsizetype i = begin; i < end && !found; ++i) {
        // A range needs a character on both sides of "-", so a "-" first or last falls to the
        // literal branch; the bounds are sorted, so "z-a" means the same as "a-z".
        if (i + 2 < end && p[i + 1] == QLatin1Char('-')) {
            const char16_t lo = std::min(p[i].unicode(), p[i + 2].unicode());
            const char16_t hi = std::max(p[i].unicode(), p[i + 2].unicode());
            found = c.unicode() >= lo && c.unicode() <= hi;
            i += 2;
        } else {
            found = p[i] == c;
        }
    }
    return found != negate;
}

} // namespace

// The pattern is read token by token while a set of reachable positions in the
// address is carried along. No recursion and no backtracking: the work is
// bounded by pattern length times address length however hostile the pattern.
bool MatchOSCPattern(const QString& pattern, const QString& address) {
    const qsizetype n = address.size();
    // reach[a] says the pattern so far can consume exactly the first a address characters; at the
    // start only position 0 is reachable.
    std::vector<char> reach(static_cast<size_t>(n) + 1, 0);
    std::vector<char> next(reach.size(), 0);
    reach[0] = 1;
    qsizetype i = 0;
    const qsizetype plen = pattern.size();
    while (i < plen) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        const QChar t = pattern[i];
        if (t == QLatin1Char('*')) {
            // Runs of stars act as one.
            while (i < plen && pattern[i] == QLatin1Char('*'))
                ++i;
            bool on = false;
            // After a star every position from the first reachable one onward is reachable: {1}
            // over an address of 3 becomes {1,2,3}.
            for (qsizetype a = 0; a <= n; ++a) {
                on = on || reach[a];
                next[a] = on;
                any = any || on;
            }
        } else if (t == QLatin1Char('[')) {
            // The set ends at the first "]", so "]" cannot be a member.
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                return false;
            for (qsizetype a = 0; a < n; ++a) {
                if (reach[a] && InSet(pattern, i + 1, close, address[a])) {
                    next[a + 1] = 1;
                    any = true;
                }
            }
            i = close + 1;
        } else if (t == QLatin1Char('{')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                return false;
            qsizetype start = i + 1;
            while (start <= close) {
                // Alternatives are compared literally; an empty one, as in "{a,}" or "{}", keeps
                // the reachable positions as they are.
                qsizetype comma = pattern.indexOf(QLatin1Char(','), start);
                if (comma < 0 || comma > close)
                    comma = close;
                const QStringView alt = QStringView(pattern).mid(start, comma - start);
                for (qsizetype a = 0; a + alt.size() <= n; ++a) {
                    if (reach[a] && QStringView(address).mid(a, alt.size()) == alt) {
                        next[a + alt.size()] = 1;
                        any = true;
                    }
                }
                start = comma + 1;
            }
            i = close + 1;
        } else {
            const bool wild = t == QLatin1Char('?');
            for (qsizetype a = 0; a < n; ++a) {
                if (reach[a] && (wild || address[a] == t)) {
                    next[a + 1] = 1;
                    any = true;
                }
            }
            ++i;
        }
        // Stops as soon as no position is reachable.
        if (!any)
            return false;
        reach.swap(next);
    }
    // The whole address must be consumed: "/ch/0?" against "/ch/01" reaches position 6 of 6.
    return reach[n] != 0;
}

} // namespace tessaly::remote
