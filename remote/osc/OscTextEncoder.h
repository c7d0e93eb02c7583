#pragma once
// The small text-to-OSC encoder that drives the network mixer: a command line
// such as `/ch/01/mix/fader ,f 0.75` becomes one OSC message.
//
// Words are separated by blanks (a run of blanks counts as one); a word that
// starts with a double quote runs to the next double quote, quotes included,
// and the quotes are sent as part of a string value. Word 1 is the address,
// word 2 the type tag (one leading "," removed), word 3 the value: "i" reads a
// whole number (0 when it is not one), "f" a number with "." as decimal
// separator, "s" the word as written.
//
// The message is built the mixer's way, which differs from TOSCMessage:
// without a type tag it carries ",\0\0\0"; with a one-character tag
// "," + tag + "\0\0" and the value ("s" padded with 1 to 4 NULs, "i" and "f"
// four bytes big-endian, no value for any other tag); a type tag of more than
// one character is sent with no type-tag string and no value at all.
#include <QByteArray>
#include <QString>

namespace tessaly::remote {

class OSCTextEncoder {
public:
    // Reads CmdStr into the values; true when it starts with "/" and has a
    // type tag. Text that does not start with "/" leaves the values cleared.
    bool StrToOsc(const QString& CmdStr);
    // The datagram for the values read last; empty when there is no address.
    QByteArray OSCSendMsg() const;
    void OSCClearValues();

    const QString& Address() const { return FAddress; }
    const QString& TypeTag() const { return FTypeTag; }
    const QString& StringValue() const { return FStringValue; }
    qint32 IntValue() const { return FIntValue; }
    float FloatValue() const { return FFloatValue; }

    // Word n (1-based) of text; empty when there are fewer words.
    static QString GetWord(const QString& text, int n);
    // 1-based position of the n-th occurrence of sub in text; 0 when none.
    static int NPos(const QString& sub, const QString& text, int n);
    // text followed by 1 to 4 NULs to a multiple of 4.
    static QByteArray PadStr(const QByteArray& text);
    // The four bytes of value, most significant first.
    static QByteArray IntToCharStr(quint32 value);
    // A readable form of a datagram for the log: printable characters as they
    // are, every other byte as [hh].
    static QString ReadableDump(const QByteArray& datagram);

private:
    QString FAddress;
    QString FTypeTag;
    QString FStringValue;
    qint32 FIntValue = 0;
    float FFloatValue = 0;
};

} // namespace tessaly::remote
