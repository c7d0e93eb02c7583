/*
 * Implements the player's side of the text protocol: CommandFramer cuts the byte stream into
 * records at the separator, parseCommand matches each record against the kVerbs table and checks
 * its argument, and message, positionMessage and errorMessage build the replies. The table holds
 * each keyword, the kind of argument it takes and, for numbers, the allowed range, and keyword()
 * reads the same table backwards. Paths are decoded as UTF-8 when valid and otherwise through the
 * Ansi conversion, which also encodes error texts.
 */
#include "lumenview/Protocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <QStringDecoder>

#include "core/Ansi.h"

namespace tessaly::lumenview {

namespace {

// The kind of text after a keyword, choosing how parseCommand checks it.
enum class Arg { None, Number, Placement, Path };

struct VerbInfo {
    Verb verb;
    const char* keyword;
    Arg arg;
    int min = 0, max = 0; // for Number
};

// Longer keywords that share a beginning with a shorter one come first
// ("pausefade" before "pause"): the first keyword the command starts with wins.
constexpr std::array kVerbs{
    VerbInfo{Verb::XOpen, "xopen", Arg::Path},
    VerbInfo{Verb::Open, "open", Arg::Path},
    VerbInfo{Verb::Goto, "goto", Arg::Number, 0, 100000000},
    VerbInfo{Verb::LiveFeed, "livefeed", Arg::None},
    VerbInfo{Verb::Bright, "bright", Arg::Number, 0, 100},
    VerbInfo{Verb::Volume, "volume", Arg::Number, 0, 100},
    VerbInfo{Verb::Size, "size", Arg::Placement},
    VerbInfo{Verb::Mask, "mask", Arg::Placement},
    VerbInfo{Verb::Speed, "speed", Arg::Number, -99, 900},
    VerbInfo{Verb::Loop, "loop", Arg::Number, 0, 100000000},
    VerbInfo{Verb::XPlay, "xplay", Arg::None},
    VerbInfo{Verb::Play, "play", Arg::None},
    VerbInfo{Verb::XFade, "xfade", Arg::Number, 0, 3600000},
    VerbInfo{Verb::InFade, "infade", Arg::Number, 0, 3600000},
    VerbInfo{Verb::UpFade, "upfade", Arg::Number, 0, 3600000},
    VerbInfo{Verb::OutFade, "outfade", Arg::Number, 0, 3600000},
    VerbInfo{Verb::PauseFade, "pausefade", Arg::Number, 0, 3600000},
    VerbInfo{Verb::Pause, "pause", Arg::None},
    VerbInfo{Verb::CPause, "cpause", Arg::None},
    VerbInfo{Verb::Resume, "resume", Arg::None},
    VerbInfo{Verb::Stop, "stop", Arg::None},
    VerbInfo{Verb::SetVol, "setvol", Arg::Number, 0, 100},
    VerbInfo{Verb::Close, "close", Arg::None},
    VerbInfo{Verb::Reset, "reset", Arg::None},
    VerbInfo{Verb::Restore, "restore", Arg::None},
};

// Exactly "stop", or "setvol" followed by one or more digits and nothing else: "setvol7" counts,
// while "setvol" alone, "setvol 7" or "stopx" wait for a separator or the quiet timeout.
bool isCompleteUnterminated(const QByteArray& rest) {
    if (rest == "stop")
        return true;
    if (!rest.startsWith("setvol") || rest.size() == 6)
        return false;
    return std::all_of(rest.begin() + 6, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number, blanks around it allowed; fractions are rounded.
std::optional<double> readNumber(const QByteArray& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The first 40 bytes read as Latin-1 with control characters shown as "?", and "..." added when
// more was cut off.
QString printable(const QByteArray& bytes) {
    QString s = QString::fromLatin1(bytes.left(40));
    for (QChar& c : s)
        if (c.unicode() < 32)
            c = QLatin1Char('?');
    return bytes.size() > 40 ? s + QStringLiteral("...") : s;
}

} // namespace

// Bytes gather in pending_ until a separator closes the record, so a command split across reads is
// joined. When pending_ already holds kMaxRecord bytes, the next byte is discarded along with it
// and collecting begins afresh.
QList<QByteArray> CommandFramer::feed(const QByteArray& bytes) {
    QList<QByteArray> out;
    for (const char c : bytes) {
        if (c == kSeparator) {
            const QByteArray record = pending_.trimmed();
            pending_.clear();
            if (!record.isEmpty())
                out.append(record);
        } else if (pending_.size() < kMaxRecord) {
            pending_.append(c);
        } else {
            pending_.clear(); // a run without separator this long is no command
        }
    }
    // A trailing "stop" or complete "setvol" without separator is taken at once instead of waiting
    // for the quiet timeout.
    if (isCompleteUnterminated(pending_.trimmed()))
        out.append(takePending());
    return out;
}

QByteArray CommandFramer::takePending() {
    QByteArray record = pending_.trimmed();
    pending_.clear();
    return record;
}

// Percent to pixels: top 10, left 25, bottom 90, right 75 in an 800x600 window give the rectangle
// from (200,60) to (600,540).
QRectF Placement::inWindow(double width, double height) const {
    return QRectF(QPointF(left / 100.0 * width, top / 100.0 * height),
                  QPointF(right / 100.0 * width, bottom / 100.0 * height));
}

ParseResult parseCommand(const QByteArray& record) {
    ParseResult result;
    const QByteArray text = record.trimmed();
    // The first table entry whose keyword begins the text wins, so matching depends on the table's
    // order; the comparison is case-sensitive.
    const auto info = std::find_if(kVerbs.begin(), kVerbs.end(),
                                   [&](const VerbInfo& v) { return text.startsWith(v.keyword); });
    if (info == kVerbs.end()) {
        result.unknownCommand = true;
        result.error = QStringLiteral("Unknown command: %1").arg(printable(text));
        return result;
    }
    const QByteArray keywordText(info->keyword);
    Command command;
    command.verb = info->verb;
    // Everything after the keyword, untrimmed; each argument kind trims it as it needs.
    command.argument = text.mid(keywordText.size());
    const QByteArray& arg = command.argument;
    switch (info->arg) {
    case Arg::None:
        if (!arg.trimmed().isEmpty()) {
            // "stopx" is not "stop": a keyword followed by junk is no command.
            result.unknownCommand = true;
            result.error = QStringLiteral("Unknown command: %1").arg(printable(text));
            return result;
        }
        break;
    case Arg::Number: {
        const auto v = readNumber(arg);
        // The range is checked on the unrounded value, so for bright "100.4" is refused while
        // "99.6" passes and becomes 100.
        if (!v || *v < info->min || *v > info->max) {
            result.error = QStringLiteral("Bad value for %1: \"%2\" (a whole number from %3 "
                                          "to %4 is needed)")
                               .arg(QString::fromLatin1(keywordText), printable(arg))
                               .arg(info->min)
                               .arg(info->max);
            return result;
        }
        command.number = static_cast<int>(std::lround(*v));
        break;
    }
    case Arg::Placement: {
        // Exactly four fields split at '|', each 0..100, in the order top, left, bottom, right:
        // "10|25|90|75" passes, while a missing or fifth field or a rectangle with top equal to
        // bottom fails.
        const QList<QByteArray> parts = arg.split('|');
        std::array<double, 4> values{};
        bool ok = parts.size() == 4;
        for (int i = 0; ok && i < 4; ++i) {
            const auto v = readNumber(parts[i]);
            ok = v && *v >= 0 && *v <= 100;
            if (ok)
                values[static_cast<size_t>(i)] = *v;
        }
        const Placement p{values[0], values[1], values[2], values[3]};
        if (!ok || p.bottom <= p.top || p.right <= p.left) {
            result.error = QStringLiteral("Bad placement for %1: \"%2\" (top|left|bottom|right "
                                          "in percent, top above bottom, left before right)")
                               .arg(QString::fromLatin1(keywordText), printable(arg));
            return result;
        }
        command.placement = p;
        break;
    }
    case Arg::Path:
        // A path that decodes to nothing, including an empty argument, is refused.
        command.path = decodePath(arg.trimmed());
        if (command.path.isEmpty()) {
            result.error = QStringLiteral("No file named after %1").arg(keywordText);
            return result;
        }
        break;
    }
    result.command = command;
    return result;
}

// A linear search of the same table; a verb missing from it gives an empty array.
QByteArray keyword(Verb verb) {
    for (const VerbInfo& v : kVerbs)
        if (v.verb == verb)
            return QByteArray(v.keyword);
    return {};
}

QString decodePath(const QByteArray& bytes) {
    // A stateless decoder judges the whole buffer, so any invalid UTF-8 sequence sends all the
    // bytes to the Ansi conversion.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromAnsi(bytes);
}

QByteArray message(const QByteArray& text) {
    return text + kSeparator;
}

QByteArray positionMessage(double seconds) {
    // Seconds become whole tenths rounded down; the tiny addend keeps a product that floating
    // point leaves just under a whole tenth from dropping to the tenth below. Non-finite or
    // negative input gives 0.
    const double tenths = std::isfinite(seconds) ? std::floor(seconds * 10.0 + 1e-6) : 0.0;
    return message(QByteArray::number(static_cast<qint64>(std::max(0.0, tenths))));
}

QByteArray errorMessage(const QString& text) {
    // tessaly shows what follows "error" to the operator.
    QString line = text;
    // The separator is replaced so an error text cannot end the message early or start a new one
    // at tessaly's side.
    line.replace(QChar(kSeparator), QLatin1Char(' '));
    return message("error" + toAnsi(line));
}

} // namespace tessaly::lumenview
