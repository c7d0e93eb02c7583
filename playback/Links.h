#pragma once
// What command cues need of the link modules. Each link is optional: a null
// pointer means it is not configured, and GO then reports it instead of
// pretending to have sent anything.
#include <array>
#include <cstdint>
#include <functional>
#include <QString>

namespace tessaly::playback {

class DmxOut {
public:
    virtual ~DmxOut() = default;
    virtual bool isOpen() const = 0;
    // 513 bytes: channel n at byte n - 1.
    virtual bool sendUniverse(const std::uint8_t* universe) = 0;
};

using MidiBytes = std::array<std::uint8_t, 3>;

class MidiOut {
public:
    virtual ~MidiOut() = default;
    virtual bool isOpen() const = 0;
    virtual bool sendShort(const MidiBytes& bytes) = 0;
    // Prepares a MIDI output cue's bytes from its command text when the cue
    // is armed; `bytes` holds the previous cue's and keeps what is not given.
    virtual bool ParseMidi(const QString& command, MidiBytes& bytes) = 0;
};

class OscSender {
public:
    virtual ~OscSender() = default;
    virtual bool send(const QString& address, const QString& argument, const QString& host,
                      int port) = 0;
};

class MixerLink {
public:
    virtual ~MixerLink() = default;
    virtual int rangeEnd() const = 0; // 0: no range set
    virtual bool ParseMutes(const QString& command) = 0;
    virtual void sendCue(const QString& command) = 0;
};

class LightingLink {
public:
    virtual ~LightingLink() = default;
    virtual bool isConnected() const = 0;
    // Sends the cue text; sets or clears the done flag as the link defines.
    virtual void sendCue(const QString& text) = 0;
    virtual bool done() const = 0;
    virtual void setDone(bool done) = 0;
};

class VideoLink {
public:
    virtual ~VideoLink() = default;
    // Prepares the row's video cue; false marks it unplayable.
    virtual bool ParseDVD(int row) = 0;
    // Steps of the selection of a prepared video cue before auto-play.
    virtual void selected(int row) = 0;
    virtual bool pausedAtStopPoint(int row) const = 0;
    virtual void dvdresume() = 0;
    virtual void markLoaded(int row) = 0; // "Adv at Load": loaded and the player's video row
    virtual void go(int row) = 0;         // the cue action on GO
    virtual void stop(int row) = 0;       // StopPlay's video branch
    virtual int mainVideoRow() const = 0;
    virtual int secondaryVideoRow() const = 0;
};

struct Links {
    DmxOut* dmx = nullptr; // USB or Art-Net, as the "USB" setting chose
    MidiOut* midi = nullptr;
    OscSender* osc = nullptr;
    MixerLink* mixer = nullptr;
    LightingLink* lighting = nullptr;
    VideoLink* video = nullptr;
    // Play-button sync sender: "/vxsound" with "play" or "stop" to the partner.
    std::function<void(const QString&)> syncSend;
};

} // namespace tessaly::playback
