/*
 * Parses one mixer command line into an address, a type tag and one value, and writes them as an
 * OSC message. StrToOsc must run before OSCSendMsg, which reads only the values StrToOsc stored.
 * GetWord and NPos split the line, while PadStr and IntToCharStr reuse the packet wire helpers.
 */
#include "remote/osc/OscTextEncoder.h"

#include "core/Ansi.h"
#include "core/Helpers.h"
#include "remote/osc/OscPacket.h"

#include <cstring>

namespace tessaly::remote {

void OSCTextEncoder::OSCClearValues() {
    FAddress.clear();
    FTypeTag.clear();
    FStringValue.clear();
    FIntValue = 0;
    FFloatValue = 0;
}

bool OSCTextEncoder::StrToOsc(const QString& CmdStr) {
    // Clearing first means a failed parse leaves no values from an earlier line for OSCSendMsg.
    OSCClearValues();
    if (!CmdStr.startsWith(QLatin1Char('/')))
        return false;
    FAddress = GetWord(CmdStr, 1);
    FTypeTag = GetWord(CmdStr, 2);
    if (FTypeTag.startsWith(QLatin1Char(',')))
        FTypeTag.remove(0, 1);
    const QString value = GetWord(CmdStr, 3);
    // A tag other than "i", "f" or "s" stores no value, though StrToOsc still returns true.
    if (FTypeTag == QLatin1String("i"))
        FIntValue = IntOf(value);
    else if (FTypeTag == QLatin1String("f"))
        FFloatValue = static_cast<float>(FloatOf(value));
    else if (FTypeTag == QLatin1String("s"))
        FStringValue = value;
    return !FTypeTag.isEmpty();
}

QByteArray OSCTextEncoder::OSCSendMsg() const {
    if (FAddress.isEmpty())
        return {};
    // The address goes out through the code page, not as UTF-8 the way TOSCMessage sends it.
    QByteArray out = PadStr(toAnsi(FAddress));
    if (FTypeTag.isEmpty()) {
        out.append(",\0\0\0", 4);
    } else if (FTypeTag.size() == 1) {
        out += ',';
        out += toAnsi(FTypeTag);
        out.append(2, '\0');
        if (FTypeTag == QLatin1String("s")) {
            out += PadStr(toAnsi(FStringValue));
        } else if (FTypeTag == QLatin1String("i")) {
            out += IntToCharStr(static_cast<quint32>(FIntValue));
        } else if (FTypeTag == QLatin1String("f")) {
            quint32 bits = 0;
            // The float's bits are copied into an integer, then written most significant byte
            // first.
            std::memcpy(&bits, &FFloatValue, 4);
            out += IntToCharStr(bits);
        }
    }
    return out;
}

QString OSCTextEncoder::GetWord(const QString& text, int n) {
    const QChar blank(' ');
    const QChar quote('"');
    qsizetype pos = 0;
    for (int word = 1;; ++word) {
        while (pos < text.size() && text[pos] == blank)
            ++pos;
        if (pos >= text.size())
            return {};
        qsizetype end = 0; // one past the word
        if (text[pos] == quote) {
            // The closing quote is the next occurrence after this one.
            const int quotesSoFar = static_cast<int>(QStringView(text).left(pos + 1).count(quote));
            const int close = NPos(QString(quote), text, quotesSoFar + 1);
            // Without a closing quote the word runs to the end of the text.
            end = close > 0 ? close : text.size();
        } else {
            end = text.indexOf(blank, pos);
            if (end < 0)
                end = text.size();
        }
        if (word == n)
            return text.mid(pos, end - pos);
        pos = end;
    }
}

int OSCTextEncoder::NPos(const QString& sub, const QString& text, int n) {
    if (sub.isEmpty() || n < 1)
        return 0;
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(sub, at + 1);
        if (at < 0)
            return 0;
    }
    // 1-based, so that 0 can mean none; used as a 0-based end, it lands one past the match.
    return static_cast<int>(at) + 1;
}

QByteArray OSCTextEncoder::PadStr(const QByteArray& text) {
    return PadOSCString(text);
}

QByteArray OSCTextEncoder::IntToCharStr(quint32 value) {
    return BigEndianBytes(value);
}

QString OSCTextEncoder::ReadableDump(const QByteArray& datagram) {
    QString out;
    for (const char ch : datagram) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes 32 to 126 print as themselves; a NUL shows as [00], a byte of 255 as [ff].
        if (c >= 32 && c < 127)
            out += QChar(c);
        else
            out += QStringLiteral("[%1]").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace tessaly::remote
