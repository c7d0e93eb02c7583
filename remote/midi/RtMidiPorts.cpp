/*
 * Implements MidiPorts on RtMidi. probe creates the RtMidiIn and RtMidiOut clients on first need
 * and keeps them. The name lists put the program's virtual port first and show each system port
 * without its trailing client:port numbers, and the open calls find a port again by that shortened
 * name. Incoming messages arrive on RtMidi's thread in received, which filters them, queues them
 * under mutex_ and posts at most one pending call to the event loop. nextMessage then takes them
 * there one at a time, and closing the input clears the queue.
 */
#include "remote/midi/RtMidiPorts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <rtmidi/RtMidi.h>

#include "core/Log.h"

namespace tessaly::remote {

const QString RtMidiPorts::kVirtualIn = QStringLiteral("Tessaly MIDI In");
const QString RtMidiPorts::kVirtualOut = QStringLiteral("Tessaly MIDI Out");

namespace {

const char* kClientName = "Tessaly";

// RtMidi passes back the pointer given to setCallback, which is the RtMidiPorts whose input is
// open.
void inputCallback(double, std::vector<unsigned char>* message, void* user) {
    if (message && !message->empty())
        static_cast<RtMidiPorts*>(user)->received(message->data(), message->size());
}

template <typename T> QStringList portNames(T& midi) {
    QStringList names;
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        names << RtMidiPorts::productName(midi.getPortName(i));
    return names;
}

// Names are compared after productName, so the lookup matches what the lists show; when two ports
// shorten to the same name, the lowest index wins.
template <typename T> int portIndex(T& midi, const QString& name) {
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        if (RtMidiPorts::productName(midi.getPortName(i)) == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

RtMidiPorts::RtMidiPorts() = default;

RtMidiPorts::~RtMidiPorts() {
    closeInput();
    closeOutput();
}

QString RtMidiPorts::productName(const std::string& portName) {
    // Only a trailing run of blanks followed by digits:digits is removed, so "Synth 20:0" becomes
    // "Synth" and a name without that suffix is only trimmed.
    static const QRegularExpression numbers(QStringLiteral("\\s+\\d+:\\d+$"));
    return QString::fromStdString(portName).remove(numbers).trimmed();
}

bool RtMidiPorts::probe() {
    // Without the sequencer device there is nothing to ask (and the library
    // would only print its complaint).
    if (!QFileInfo::exists(QStringLiteral("/dev/snd/seq"))) {
        if (logLevel() > 1)
            Log(QStringLiteral("No MIDI devices: this machine has no ALSA sequencer"));
        return false;
    }
    try {
        // The clients are made once and reused. Only a failure below resets both, so the next call
        // tries again.
        if (!in_)
            in_ = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, kClientName);
        if (!out_)
            out_ = std::make_unique<RtMidiOut>(RtMidi::UNSPECIFIED, kClientName);
        return true;
    } catch (const RtMidiError& e) {
        if (logLevel() > 0)
            Log(QStringLiteral("No MIDI devices: ") + QString::fromStdString(e.getMessage()));
        in_.reset();
        out_.reset();
        return false;
    }
}

QStringList RtMidiPorts::inputNames() {
    if (!probe())
        return {};
    try {
        // When the sequencer is present, the virtual port is index 0 and the system ports follow
        // in RtMidi's order. An error while reading names yields an empty list rather than a
        // partial one.
        return QStringList{kVirtualIn} + portNames(*in_);
    } catch (const RtMidiError&) {
        return {};
    }
}

QStringList RtMidiPorts::outputNames() {
    if (!probe())
        return {};
    try {
        return QStringList{kVirtualOut} + portNames(*out_);
    } catch (const RtMidiError&) {
        return {};
    }
}

bool RtMidiPorts::openInput(const QString& name, QString* error) {
    // Any open input is closed first, so a failed open leaves no input open. error must not be
    // null, because every failure path writes to it.
    closeInput();
    if (!probe()) {
        *error = QStringLiteral("the system has no MIDI sequencer");
        return false;
    }
    try {
        if (name == kVirtualIn) {
            in_->openVirtualPort(kVirtualIn.toStdString());
        } else {
            const int index = portIndex(*in_, name);
            if (index < 0) {
                *error = QStringLiteral("no such device");
                return false;
            }
            in_->openPort(static_cast<unsigned>(index), "Tessaly input");
        }
        // System exclusive, timing and active sensing messages are ignored inside RtMidi, before
        // received ever sees them.
        in_->ignoreTypes(true, true, true);
        // The callback is set only after the port has opened, with this passed as the user data
        // inputCallback casts back.
        in_->setCallback(&inputCallback, this);
        return true;
    } catch (const RtMidiError& e) {
        *error = QString::fromStdString(e.getMessage());
        in_->closePort();
        return false;
    }
}

void RtMidiPorts::closeInput() {
    if (!in_)
        return;
    try {
        in_->cancelCallback();
    } catch (const RtMidiError&) {
        // No callback was set.
    }
    in_->closePort();
    std::lock_guard<std::mutex> lock(mutex_);
    // Messages from the old port that the event loop has not yet taken are discarded, under the
    // same lock that received uses.
    waiting_.clear();
}

bool RtMidiPorts::openOutput(const QString& name, QString* error) {
    closeOutput();
    if (!probe()) {
        *error = QStringLiteral("the system has no MIDI sequencer");
        return false;
    }
    try {
        if (name == kVirtualOut) {
            out_->openVirtualPort(kVirtualOut.toStdString());
        } else {
            const int index = portIndex(*out_, name);
            if (index < 0) {
                *error = QStringLiteral("no such device");
                return false;
            }
            out_->openPort(static_cast<unsigned>(index), "Tessaly output");
        }
        // outOpen_ becomes true only after a successful open, and both putShort and outputOpen
        // rely on it.
        outOpen_ = true;
        return true;
    } catch (const RtMidiError& e) {
        *error = QString::fromStdString(e.getMessage());
        out_->closePort();
        return false;
    }
}

void RtMidiPorts::closeOutput() {
    if (out_)
        out_->closePort();
    outOpen_ = false;
}

bool RtMidiPorts::outputOpen() const {
    return outOpen_;
}

bool RtMidiPorts::putShort(const MidiShort& m) {
    if (!outOpen_ || !out_)
        return false;
    // Program change and channel pressure carry one data byte.
    const int type = m.status & 0xF0;
    const unsigned char bytes[3] = {m.status, m.data1, m.data2};
    try {
        // Example: status 0xC3 with data1 5 sends the two bytes C3 05 and drops data2, while 0x93
        // sends all three bytes.
        out_->sendMessage(bytes, (type == 0xC0 || type == 0xD0) ? 2 : 3);
        return true;
    } catch (const RtMidiError& e) {
        if (logLevel() > 0)
            Log(QStringLiteral("Midi send failed: ") + QString::fromStdString(e.getMessage()));
        return false;
    }
}

void RtMidiPorts::received(const unsigned char* bytes, std::size_t size) {
    // Channel messages only: anything else (what passes the filter of the
    // system messages) has no meaning for the show.
    if (size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0)
        return;
    MidiShort m{bytes[0], size > 1 ? bytes[1] : std::uint8_t{0},
                size > 2 ? bytes[2] : std::uint8_t{0}};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once kMaxWaiting messages are waiting, new ones are counted in dropped_ instead of
        // queued, and nextMessage reports the count.
        if (waiting_.size() >= kMaxWaiting) {
            ++dropped_;
            return;
        }
        waiting_.push_back(m);
    }
    // Only the first message since the last posted call ran posts a new one; later messages ride
    // on it. The call runs through context_'s queued connection and clears posted_ before onInput,
    // so a message arriving while onInput drains the queue posts again.
    if (!posted_.exchange(true))
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                posted_ = false;
                if (onInput)
                    onInput();
            },
            Qt::QueuedConnection);
}

bool RtMidiPorts::nextMessage(MidiShort& message) {
    // The drop count is read and reset in one atomic step, so each drop is logged once, on the
    // first call after it happened.
    const int lost = dropped_.exchange(0);
    if (lost > 0 && logLevel() > 0)
        Log(QStringLiteral("Midi input too fast: %1 messages dropped").arg(lost));
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.empty())
        return false;
    message = waiting_.front();
    waiting_.pop_front();
    return true;
}

} // namespace tessaly::remote
