#pragma once
// The command text of a MIDI output cue ("90.3C.7F", "$B1.$07.64", "C1.5")
// read into the three bytes of one short MIDI message.
//
// Field 1 is the status byte in hexadecimal ("$" optional); its second digit
// is the device (channel) digit, 1 to 9. Three fields: both data bytes in
// hexadecimal. Two fields: data byte 1 in decimal, data byte 2 kept from the
// previous MIDI output cue. A text that cannot be read leaves the bytes as
// they were, except that the status byte becomes 0 (no message), so that GO
// never sends the previous cue's message in its place.
#include <QString>
#include <vector>

#include "playback/Links.h"

namespace tessaly::remote {

struct MidiCommandNote {
    QString title;
    QString text;
    bool warning = false; // a warning lets the parse go on
};

struct MidiCommandResult {
    bool ok = false;
    std::vector<MidiCommandNote> notes; // what the operator is told, in order
};

// `midiChannel` is the "MidiChannel" setting: a device digit equal to it + 1
// draws a warning.
MidiCommandResult ParseMidiCommand(const QString& text, int midiChannel,
                                   playback::MidiBytes& bytes);

} // namespace tessaly::remote
