#pragma once
// What the window shows of one media slot: how bright, where, and how far
// faded in. The player's control sets these; the window only draws them.
#include "lumenview/Protocol.h"

namespace tessaly::mediaslot {
class MediaSlot;
}

namespace tessaly::lumenview {

using mediaslot::MediaSlot;

struct Layer {
    MediaSlot* slot = nullptr;
    double level = 0.0;    // fade level 0..1 (0 = black)
    double bright = 100.0; // brightness 0..100
    double volume = 100.0; // sound level 0..100, scaled by the fade level
    Placement placement;   // where in the window, percent
    bool mask = false;     // true: the picture fills the window, only the placement shows
    double opacity() const { return level * bright / 100.0; }
};

} // namespace tessaly::lumenview
