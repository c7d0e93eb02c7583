#pragma once
// The system's MIDI devices through RtMidi (the ALSA sequencer on Linux).
// Device names are the sequencer's client and port names without their
// changing "client:port" numbers, so a device chosen once is found again by
// name after a restart. The program's own virtual ports come first in each
// list ("Tessaly MIDI In", "Tessaly MIDI Out"): other programs connect to them
// with the usual tools. A machine without a sequencer has empty lists.
//
// Input arrives on RtMidi's own thread: system exclusive, clock and active
// sensing are left out there, and short messages wait in a bounded queue
// (kMaxWaiting; beyond it they are dropped and counted) for the event loop.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <QObject>

#include "remote/midi/MidiPorts.h"

class RtMidiIn;
class RtMidiOut;

namespace tessaly::remote {

class RtMidiPorts final : public MidiPorts {
public:
    RtMidiPorts();
    ~RtMidiPorts() override;

    QStringList inputNames() override;
    QStringList outputNames() override;
    bool openInput(const QString& name, QString* error) override;
    void closeInput() override;
    bool openOutput(const QString& name, QString* error) override;
    void closeOutput() override;
    bool outputOpen() const override;
    bool putShort(const MidiShort& message) override;
    bool nextMessage(MidiShort& message) override;

    static const QString kVirtualIn;
    static const QString kVirtualOut;
    static constexpr std::size_t kMaxWaiting = 1024;

    // The name the lists show for a sequencer port name ("KeyStep:KeyStep
    // MIDI 1 24:0" -> "KeyStep:KeyStep MIDI 1").
    static QString productName(const std::string& portName);
    // Called on RtMidi's thread with one whole message.
    void received(const unsigned char* bytes, std::size_t size);
    int dropped() const { return dropped_.load(); }

private:
    bool probe(); // the sequencer can be opened

    std::unique_ptr<RtMidiIn> in_;
    std::unique_ptr<RtMidiOut> out_;
    bool outOpen_ = false;
    std::mutex mutex_;
    std::deque<MidiShort> waiting_;
    std::atomic<bool> posted_{false};
    std::atomic<int> dropped_{0};
    QObject context_; // queued calls to the event loop end with it
};

} // namespace tessaly::remote
