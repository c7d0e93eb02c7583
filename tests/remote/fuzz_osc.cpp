// libFuzzer harness: any bytes through the OSC decoder, the receive mapping,
// the pattern matcher and the mixer's text encoder. Besides the sanitizers it
// checks one property: whatever unpacks re-encodes to bytes that unpack again
// and encode to the same bytes.
#include "remote/osc/OscPacket.h"
#include "remote/osc/OscPattern.h"
#include "remote/osc/OscReceive.h"
#include "remote/osc/OscTextEncoder.h"

#include <cstdint>
#include <cstdlib>

using namespace tessaly::remote;

namespace {

void Exercise(TOSCPacket& p) {
    if (auto* m = dynamic_cast<TOSCMessage*>(&p)) {
        m->Decode();
        const int n = m->ArgumentCount();
        for (int i = -1; i <= n; ++i) {
            (void)m->GetArgument(i);
            (void)m->GetArgumentAsInt(i);
            (void)m->GetArgumentAsFloat(i);
            (void)m->GetTypeTag(i);
        }
    } else if (auto* b = dynamic_cast<TOSCBundle*>(&p)) {
        for (const auto& e : b->Packets())
            Exercise(*e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (auto p = TOSCPacket::Unpack(bytes)) {
        (void)p->MatchAddress(QStringLiteral("/vxsound"));
        (void)p->MatchAddress(QStringLiteral("/vxsound/play"));
        p->Unmatch();
        Exercise(*p);
        const QByteArray once = p->ToOSCBytes();
        auto again = TOSCPacket::Unpack(once);
        if (!again || again->ToOSCBytes() != once)
            std::abort();
    }
    (void)OSCCommandsFromDatagram(bytes, QStringLiteral("/vxsound"));

    // The first line is a pattern, the rest an address.
    const qsizetype cut = bytes.indexOf('\n');
    if (cut >= 0) {
        const QString pattern = QString::fromLatin1(bytes.left(cut));
        const QString address = QString::fromLatin1(bytes.mid(cut + 1));
        (void)MatchOSCPattern(pattern, address);
    }

    OSCTextEncoder encoder;
    encoder.StrToOsc(QString::fromUtf8(bytes));
    (void)encoder.OSCSendMsg();
    return 0;
}
