/*
 * Pure functions behind the speaker grid: which boxes are shown, which are ticked for a routing
 * value, the routing value of a set of ticks, the heading text and where each box sits.
 * trimmedRouting runs tickedBoxes then routingOf, so bits of boxes not shown are dropped.
 */
#include "editor/speakers/SpeakerGrid.h"

namespace tessaly::editor::speakers {

bool speakerBoxShown(int box, int sourceChannels, int deviceOutputs) {
    if (box < 0 || box >= kSpeakerBoxes)
        return false;
    const int sourcePair = box / 4;
    const int outputPair = box % 4;
    // Box 6 is source pair 1 against output pair 2: shown when sourceChannels > 3 and
    // deviceOutputs > 4. Output pair 0 needs no outputs check, and a source with fewer than 2
    // channels shows no box at all.
    return sourceChannels > 2 * sourcePair + 1 &&
           (outputPair == 0 || deviceOutputs > 2 * outputPair);
}

BoxSet shownBoxes(int sourceChannels, int deviceOutputs) {
    BoxSet shown{};
    for (int i = 0; i < kSpeakerBoxes; ++i)
        shown[static_cast<std::size_t>(i)] = speakerBoxShown(i, sourceChannels, deviceOutputs);
    return shown;
}

BoxSet tickedBoxes(int routing, int sourceChannels, int deviceOutputs) {
    BoxSet ticked = shownBoxes(sourceChannels, deviceOutputs);
    for (int i = 0; i < kSpeakerBoxes; ++i)
        ticked[static_cast<std::size_t>(i)] =
            ticked[static_cast<std::size_t>(i)] && (routing & (1 << i)) != 0;
    return ticked;
}

int routingOf(const BoxSet& ticked) {
    int routing = 0;
    for (int i = 0; i < kSpeakerBoxes; ++i)
        if (ticked[static_cast<std::size_t>(i)])
            routing |= 1 << i;
    return routing;
}

// Routing 0xFFFF with a 2-channel source and 2 outputs shows only box 0, so the result is 1.
int trimmedRouting(int routing, int sourceChannels, int deviceOutputs) {
    return routingOf(tickedBoxes(routing, sourceChannels, deviceOutputs));
}

QString channelHeading(int sourceChannels, const QString& current) {
    switch (sourceChannels) {
    case 2:
        return QStringLiteral("Stereo");
    case 4:
        return QStringLiteral("Quadraphonic");
    case 6:
        return QStringLiteral("5.1 Channels");
    case 8:
        return QStringLiteral("7.1 Channels");
    default:
        return current;
    }
}

QPoint speakerBoxPosition(int box) {
    const int column = box / 4 + 1;
    const int row = box % 4 + 1;
    // Columns are source pairs, rows output pairs: box 5 is column 2, row 2, at (112, 47).
    return {column * 46 + 20, row * 26 - 5};
}

} // namespace tessaly::editor::speakers
