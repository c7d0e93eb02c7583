#pragma once
// What a datagram on the OSC listen port asks for, and the datagram that
// carries a reply. The socket code hands each datagram here and passes every
// resulting command to the remote command interpreter (Parsemsg), in order.
#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaly::remote {

struct OSCCommand {
    QString message; // text for Parsemsg (may hold record separators, character 30)
    QString logLine; // logged when logging is on; empty when nothing is logged
};

// A message to oscAddress itself carries a whole command in its first argument
// ("s" as UTF-8, "i" in decimal, "f" as a number, anything else or no argument
// "UNKNOWN_TYPETAG"); the text gets a record separator and loses a leading
// "/". Otherwise the addresses oscAddress + "/play", "/goto", "/fade",
// "/pause", "/resume", "/stop", "/move" are tried in that order, each matched
// at most once; a datagram that is not OSC gives nothing.
QList<OSCCommand> OSCCommandsFromDatagram(const QByteArray& datagram, const QString& oscAddress);

// The datagram for one OSC message with one string argument, wrapped in a
// bundle with time tag 1 (replies to remote queries, OSC command cues and
// play-button sync).
QByteArray OSCMessageDatagram(const QString& address, const QString& argument);

// The text the interpreter gets for a lone message with an unusable argument.
inline constexpr char UnknownTypeTagText[] = "UNKNOWN_TYPETAG";

} // namespace tessaly::remote
