/*
 * Turns a mixer cue's text into channel on/off messages for the mixer. ParseMutes must run before
 * sendCue. It either marks the text as raw messages separated by ";" or reads a channel list into
 * states_. sendCue then sends either the raw messages or one message per channel in range_,
 * carrying that channel's state character. A refused list leaves states_ as it was and makes the
 * following sendCue send nothing.
 */
#include "remote/mixer/MixerControl.h"

#include <QStringList>

#include "core/Log.h"
#include "core/Prompter.h"

namespace tessaly::remote {

namespace {

// A whole channel number 1..32, blanks around allowed.
bool readChannel(const QString& text, int& channel) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 2)
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    channel = t.toInt();
    // Example: " 7" is read as 7, while "0", "33" and "3a" are refused.
    return channel >= 1 && channel <= MixerControl::kChannels;
}

} // namespace

QString MixerControl::channelAddress(int channel) {
    // Example: channel 7 gives "/ch/07/mix/on ,i ", to which sendCue appends the state character.
    return QStringLiteral("/ch/") + QString::number(channel).rightJustified(2, QLatin1Char('0')) +
           QStringLiteral("/mix/on ,i ");
}

bool MixerControl::ParseMutes(const QString& command) {
    raw_ = false;
    refused_ = false;
    // A text that starts with "/" and holds " ," is taken as raw messages and is not checked
    // further.
    if (command.startsWith(QLatin1Char('/')) && command.contains(QLatin1String(" ,"))) {
        raw_ = true;
        return true;
    }
    // "none" returns true without touching states_, so sendCue resends the states already held.
    if (command.trimmed().toLower() == QLatin1String("none"))
        return true;

    // Read the whole list before anything changes: a refused cue leaves the
    // states of the last good one.
    std::array<char, kChannels + 1> next = states_;
    const auto [start, end] = range_();
    // Every channel in the current range starts at '0', so only listed channels come out '1'. For
    // example, range 1 to 8 with "1,3-5" gives 1 0 1 1 1 0 0 0 for channels 1 to 8.
    for (int n = std::max(start, 1); n <= std::min(end, kChannels); ++n)
        next[static_cast<std::size_t>(n)] = '0';
    for (const QString& item : command.split(QLatin1Char(','))) {
        if (item.trimmed().isEmpty())
            continue; // "1,,3" and a trailing comma mean nothing more
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        int a = 0, b = 0;
        // A single channel counts as the range a to a, while "5-3", "-3" and "3-" are refused.
        const bool ok = dash < 0 ? readChannel(item, a) && (b = a, true)
                                 : readChannel(item.left(dash), a) &&
                                       readChannel(item.mid(dash + 1), b) && a <= b;
        if (!ok) {
            refused_ = true;
            if (logLevel() > 0)
                Log(QStringLiteral("Mixer item refused: \"") + item.trimmed() +
                    QStringLiteral("\" in \"") + command + QLatin1Char('"'));
            tell(QStringLiteral("Mixer Command problem"),
                 QStringLiteral("\"") + item.trimmed() +
                     QStringLiteral("\" is not a mixer channel.\r\nChannels are whole numbers "
                                    "from 1 to 32, or ranges such as 3-5, separated by \",\"."),
                 MsgKind::Error);
            return false;
        }
        // Listed channels outside range_ are stored in states_ too, but sendCue only sends the
        // channels inside the range.
        for (int n = a; n <= b; ++n)
            next[static_cast<std::size_t>(n)] = '1';
    }
    states_ = next;
    return true;
}

void MixerControl::sendCue(const QString& command) {
    if (raw_) {
        // Each ";"-separated piece is trimmed and sent as it stands; empty pieces, such as those
        // from a trailing ";", are skipped.
        for (const QString& item : command.split(QLatin1Char(';'))) {
            const QString text = item.trimmed();
            if (text.isEmpty())
                continue;
            if (logLevel() > 0)
                Log(QStringLiteral("Mixer ") + text);
            sender_(text);
        }
        return;
    }
    // refused_ comes from the last ParseMutes, so after a refused list nothing is sent rather than
    // the earlier states.
    if (refused_) {
        if (logLevel() > 0)
            Log(QStringLiteral("Mixer cue not sent: \"") + command + QLatin1Char('"'));
        return;
    }
    // Channel 0 (a Mixer Start of 0) has no address: the range starts at 1.
    const auto [start, end] = range_();
    for (int n = std::max(start, 1); n <= std::min(end, kChannels); ++n) {
        const QString text = channelAddress(n) + QLatin1Char(states_[static_cast<std::size_t>(n)]);
        if (logLevel() > 0)
            Log(QStringLiteral("Mute ") + text);
        sender_(text);
    }
}

} // namespace tessaly::remote
