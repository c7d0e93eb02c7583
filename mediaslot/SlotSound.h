#pragma once
// Where a media slot's sound goes.
#include <QString>

namespace tessaly::mediaslot {

struct SlotSound {
    enum class Out {
        Device, // the system's default output; a mono track on both sides
        None,   // no sound is decoded
        File,   // a WAV file of 16-bit samples at 48 kHz (tests)
    };
    Out out = Out::Device;
    QString file;
};

} // namespace tessaly::mediaslot
