#pragma once
// Selection state of the cue list: the highlighted row, the background colour
// it had before the highlight, and the Shift range.
namespace tessaly {

struct ListSelection {
    int highlighted = -1;
    int savedColor = 0; // colour value the highlighted row goes back to
    int rangeStart = -1;
    int rangeEnd = -1;
    bool shiftAtMouseDown = false;
    bool rangeSelected = false;
};

// More rows than this in a Shift range draw a warning (the range still holds).
constexpr int kSelectedCueLimit = 24;

} // namespace tessaly
