/*
 * Splits a video cue's file field and reads its positions. splitFileField trims the field, cuts it
 * at the first ";", and spots the live input when the text before the cut is "LIVE" in any case.
 * The positions text it returns is then handed to parsePositions for main and secondary players or
 * to parseNetworkPositions for network cues. Parse errors are reported in the result rather than
 * thrown.
 */
#include "video/FileField.h"

#include <QStringList>

#include "core/Helpers.h"

namespace tessaly::video {

namespace {
QString withoutBlanks(QString s) {
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\t'));
    return s;
}
} // namespace

FileField splitFileField(const QString& field) {
    FileField f;
    const QString text = field.trimmed();
    const int semi = text.indexOf(QLatin1Char(';'));
    const QString before = semi < 0 ? text : text.left(semi);
    // With no ";" at all, a whole field reading "live" still selects the live input.
    if (before.compare(QLatin1String("LIVE"), Qt::CaseInsensitive) == 0) {
        f.live = true;
        f.file = QStringLiteral("LIVE");
        return f;
    }
    if (semi < 0) {
        f.positions = withoutBlanks(text);
        return f;
    }
    f.hasFile = true;
    f.file = text.left(semi);
    f.positions = withoutBlanks(text.mid(semi + 1));
    return f;
}

Positions parsePositions(const QString& text) {
    Positions p;
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0) {
        p.startText = text;
        // A start that is not a number is reset to 0, and its text to "0", so the start sent with
        // "goto" is always numeric.
        if (!TryIntOf(text, p.start)) {
            p.start = 0;
            p.startText = QStringLiteral("0");
            p.error = Positions::Error::NotNumeric;
        }
        return p;
    }
    p.hasStops = true;
    p.startText = text.left(comma);
    // Unlike the no-comma case, startText stays as written when the start is not a number.
    if (!TryIntOf(p.startText, p.start)) {
        p.start = 0;
        p.error = Positions::Error::MissingTime;
    }
    const QStringList rest = text.mid(comma + 1).split(QLatin1Char(','));
    // A single stop that is not a number becomes 100 and raises no error.
    if (rest.size() == 1) {
        int stop = 0;
        if (!TryIntOf(rest[0], stop))
            stop = 100;
        p.stops[0] = stop;
        p.end = stop;
        return p;
    }
    // For "5,10,20,30,40" the stops are 10, 20 and 30, one is counted as ignored, and end is 30.
    const int count = std::min<int>(3, static_cast<int>(rest.size()));
    p.ignoredStops = static_cast<int>(rest.size()) - count;
    for (int i = 0; i < count; ++i) {
        int stop = 0;
        // A bad stop keeps kNoStop in its slot, so end can come out as kNoStop when the last kept
        // stop is bad.
        if (!TryIntOf(rest[i], stop))
            p.error = Positions::Error::MissingTime;
        else
            p.stops[static_cast<std::size_t>(i)] = stop;
    }
    p.end = p.stops[static_cast<std::size_t>(count - 1)];
    return p;
}

NetworkPositions parseNetworkPositions(const QString& text) {
    NetworkPositions n;
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return n;
    n.hasStart = true;
    n.startText = text.left(comma);
    // Only the field right after the first comma is read. For "12,40,7" the start text is "12",
    // "40" is read for the end, and "7" is dropped.
    const QString after = text.mid(comma + 1).section(QLatin1Char(','), 0, 0);
    if (!TryIntOf(after, n.end))
        n.end = 0;
    return n;
}

} // namespace tessaly::video
