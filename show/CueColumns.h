#pragma once
// Column indexes of the cue table. Every value in the table is text; these
// names are the vocabulary every part of the program uses to read a cue.

namespace tessaly::show {

enum Col : int {
    // 0..2 are kept empty: the grid's own cells carry number, colour and description.
    FileName = 3,
    LeftLevel = 4,
    RightLevel = 5,
    EndLeftLevel = 6,
    EndRightLevel = 7,
    MixTime = 8,
    LoopMode = 9,
    Eq80 = 10,
    Eq250 = 11,
    Eq1000 = 12,
    Eq4000 = 13,
    Eq8000 = 14,
    ReverbMix = 15,
    ReverbTime = 16,
    FadeTime = 17,
    CueType = 18,
    Advance = 19,
    AutoPlay = 20,
    TextColor = 21,
    BgndColor = 22,
    PowerCue = 23,
    Speakers = 24,
    CueKey = 25,
    Device = 26,
    CueAction = 27,
    Stereo = 28,
    XFade = 29,
    NetVideoPorts = 30,
    OutTime = 31,
    VideoLeft = 32,
    VideoTop = 33,
    VideoRight = 34,
    VideoBottom = 35,
    TimeLine = 36,
    TriggerCue = 37,
    TriggerTime = 38,
    StartTime = 39,
    StopTime = 40,
    Speed = 41,
    XFadeCue = 42,
    Mask = 43,
};

constexpr int kColumnCount = 44;
constexpr int kHotKeyCount = 31;

} // namespace tessaly::show
