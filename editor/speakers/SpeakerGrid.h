#pragma once
// The speaker output grid: a cue's 16-bit routing value as 4 x 4 boxes, box i
// standing for bit i, source pair i / 4 (channels 1-2, 3-4, 5-6, 7-8) against
// output pair i % 4 (Front, Center, Rear, 7.1 side). Only the routes the
// source and the device have are shown, so reading the grid back drops every
// other bit: this is how loading a cue trims its routing.
#include <array>
#include <QPoint>
#include <QString>

namespace tessaly::editor::speakers {

constexpr int kSpeakerBoxes = 16;
using BoxSet = std::array<bool, kSpeakerBoxes>;

// Box 4k + j is shown when the source has more than 2k + 1 channels and, for
// j >= 1, the device has more than 2j outputs.
bool speakerBoxShown(int box, int sourceChannels, int deviceOutputs);
BoxSet shownBoxes(int sourceChannels, int deviceOutputs);
// The load step: the shown boxes whose bit is set in the routing value.
BoxSet tickedBoxes(int routing, int sourceChannels, int deviceOutputs);
// The read-back step: the sum of 2^i over the ticked boxes.
int routingOf(const BoxSet& ticked);
// Load and read back in one: the routing value loading a cue plays with.
int trimmedRouting(int routing, int sourceChannels, int deviceOutputs);

// The heading for a source's channel count: "Stereo", "Quadraphonic",
// "5.1 Channels", "7.1 Channels"; other counts keep `current`.
QString channelHeading(int sourceChannels, const QString& current);

// Top-left corner of box i in the dialog.
QPoint speakerBoxPosition(int box);

} // namespace tessaly::editor::speakers
