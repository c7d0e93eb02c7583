#pragma once
// Mixer cues: the microphone channels of a digital desk switched on and off,
// or OSC commands sent to it as written.
//
// A cue's text is either raw commands ("/ch/01/mix/fader ,f 0.75;/ch/02/mix/on
// ,i 0", each item in the text form of OSCTextEncoder) or a channel list
// ("1,3-5"): the listed channels go on and every other channel of the managed
// range (Mixer Start to Mixer End) goes off, one message per channel in
// channel order. "none" sends the previous cue's states again. Channels are
// 1 to 32; an item that is not a channel or an ascending range of channels
// is refused with a message naming it, and its cue then sends nothing.
#include <array>
#include <functional>
#include <QString>
#include <utility>

#include "playback/Links.h"

namespace tessaly::remote {

class MixerControl final : public playback::MixerLink {
public:
    // Sends one command line in text form to the mixer (with its pause).
    using Sender = std::function<void(const QString& command)>;
    // The managed range as the settings hold it now ("Mixer Start", "Mixer
    // End"; an end of 0 means none is set).
    using Range = std::function<std::pair<int, int>()>;
    MixerControl(Sender sender, Range range)
        : sender_(std::move(sender)), range_(std::move(range)) {
        states_.fill('0');
    }

    static constexpr int kChannels = 32;
    // "/ch/05/mix/on ,i " for channel 5.
    static QString channelAddress(int channel);

    int rangeEnd() const override { return range_().second; }
    bool ParseMutes(const QString& command) override;
    void sendCue(const QString& command) override;

    bool raw() const { return raw_; }
    // '0' or '1' for channel 1..32.
    char state(int channel) const { return states_[static_cast<std::size_t>(channel)]; }

private:
    Sender sender_;
    Range range_;
    bool raw_ = false;
    bool refused_ = false;
    std::array<char, kChannels + 1> states_{};
};

} // namespace tessaly::remote
