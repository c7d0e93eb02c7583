#pragma once
// What the program needs of the system's MIDI devices: their names, one
// input and one output opened by name, short messages out, and short
// messages in, collected (bounded) until the event loop takes them.
// RtMidiPorts is the real one; tests use a recording object.
#include <cstdint>
#include <functional>
#include <QString>
#include <QStringList>

namespace tessaly::remote {

struct MidiShort {
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

class MidiPorts {
public:
    virtual ~MidiPorts() = default;
    // Device names in device order; empty when the system has no MIDI.
    virtual QStringList inputNames() = 0;
    virtual QStringList outputNames() = 0;
    // Opens and starts the input by name; false with the reason.
    virtual bool openInput(const QString& name, QString* error) = 0;
    virtual void closeInput() = 0;
    virtual bool openOutput(const QString& name, QString* error) = 0;
    virtual void closeOutput() = 0;
    virtual bool outputOpen() const = 0;
    virtual bool putShort(const MidiShort& message) = 0;
    // The next message received and not yet taken; false when none waits.
    virtual bool nextMessage(MidiShort& message) = 0;

    // Called on the event loop when messages wait.
    std::function<void()> onInput;
};

} // namespace tessaly::remote
