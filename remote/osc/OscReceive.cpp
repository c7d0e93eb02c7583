/*
 * Turns one received datagram into interpreter commands and builds the reply datagram. The prefix
 * address is tried first, and when it matches, its command is the only one returned. Otherwise
 * each action suffix is matched in table order against the unpacked packet, whose matched marks
 * keep one message from serving two actions.
 */
#include "remote/osc/OscReceive.h"

#include "core/Helpers.h"
#include "remote/osc/OscPacket.h"

namespace tessaly::remote {

namespace {

const QChar RecordSeparator(30);

// The whole command carried by a message to the prefix address.
QString CommandText(TOSCMessage& m) {
    // The type tag is read only when there is an argument; a message without one gets the unknown
    // text.
    switch (m.ArgumentCount() > 0 ? m.GetTypeTag(0) : '\0') {
    case 's':
        return QString::fromUtf8(m.GetArgument(0));
    case 'i':
        return QString::number(m.GetArgumentAsInt(0));
    case 'f':
        // As the program prints any number: 15 significant digits, "." decimal.
        return FormatGeneral(static_cast<double>(m.GetArgumentAsFloat(0)), 15);
    default:
        return QString::fromLatin1(UnknownTypeTagText);
    }
}

} // namespace

QList<OSCCommand> OSCCommandsFromDatagram(const QByteArray& datagram, const QString& oscAddress) {
    QList<OSCCommand> commands;
    const auto packet = TOSCPacket::Unpack(datagram);
    if (!packet)
        return commands;

    if (TOSCMessage* m = packet->MatchAddress(oscAddress)) {
        // The separator is added before the log line is built, so the log line holds it too.
        QString text = CommandText(*m) + RecordSeparator;
        const QString logLine = QStringLiteral("OSC msg in: ") + text;
        if (text.startsWith(QLatin1Char('/')))
            text.remove(0, 1);
        commands.append({text, logLine});
        return commands;
    }

    struct Action {
        const char* suffix;
        const char* command; // the argument text is appended when it ends in a blank
    };
    static const Action actions[] = {
        {"/play", "play "},    {"/goto", "goto "}, {"/fade", "fade"},  {"/pause", "pause"},
        {"/resume", "resume"}, {"/stop", "stop"},  {"/move", "move "},
    };
    // text carries over between actions: a "/play" with "5", then a "/move" without a string
    // argument, gives "move 5".
    QString text; // the last string argument seen in this datagram
    for (const Action& a : actions) {
        TOSCMessage* m = packet->MatchAddress(oscAddress + QLatin1String(a.suffix));
        if (!m)
            continue;
        // A non-string argument leaves text as it was.
        if (m->ArgumentCount() > 0 && m->GetTypeTag(0) == 's')
            text = QString::fromUtf8(m->GetArgument(0));
        QString command = QLatin1String(a.command);
        if (command.endsWith(QLatin1Char(' ')))
            command += text;
        const QString logLine =
            qstrcmp(a.suffix, "/play") == 0 ? QStringLiteral("OSC Play: ") + text : QString();
        commands.append({command, logLine});
    }
    return commands;
}

QByteArray OSCMessageDatagram(const QString& address, const QString& argument) {
    auto message = std::make_unique<TOSCMessage>(address);
    message->AddString(argument);
    TOSCBundle bundle;
    // The bundle takes ownership of the message.
    bundle.Add(std::move(message));
    return bundle.ToOSCBytes();
}

} // namespace tessaly::remote
