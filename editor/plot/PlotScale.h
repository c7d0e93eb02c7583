#pragma once
// The plot window's mapping between paint-box columns and positions in the
// sound, and the rules of its marker nudge buttons. Positions are frames at
// the engine rate; one column covers a whole number of frames.
#include <cstdint>
#include <QString>

namespace tessaly::editor::plot {

// The shortest time one column may cover: 0.02 s at the engine rate.
constexpr std::int64_t kMinFramesPerColumn = 882;

// Frames per paint-box column: the length spread over the width, but never
// less than 0.02 s, so that a short sound is drawn from the left and stops
// where it ends. 0 when there is nothing to draw (no width or no length).
std::int64_t framesPerColumn(std::int64_t lengthFrames, int width);

// The position a mouse x selects: x below 0 counts as 0 and nothing lies past
// the sound's end.
std::int64_t frameAtX(int x, std::int64_t framesPerColumn, std::int64_t lengthFrames);
// The column a position is drawn in (0 when framesPerColumn is 0).
int xOfFrame(std::int64_t frame, std::int64_t framesPerColumn);

// Seconds and frames at the engine rate; frames round to the nearest.
double secondsOf(std::int64_t frames);
std::int64_t framesOf(double seconds);
// A time as the cue's start and stop fields hold it ("%4.2f").
QString timeText(std::int64_t frames);
// A start or stop field read back into frames: empty or malformed reads as
// -1 so the caller can choose what a missing time means.
std::int64_t framesOfText(const QString& text);

// The nudge buttons, one column per press.
// Start "<": a result below 0 or past the stop point goes to 0.
std::int64_t nudgeStartLeft(std::int64_t start, std::int64_t stop, std::int64_t step);
// Start ">": never past the sound's end.
std::int64_t nudgeStartRight(std::int64_t start, std::int64_t step, std::int64_t lengthFrames);
// Stop "<": never below 0.
std::int64_t nudgeStopLeft(std::int64_t stop, std::int64_t step);
// Stop ">": at most the sound's length.
std::int64_t nudgeStopRight(std::int64_t stop, std::int64_t step, std::int64_t lengthFrames);

// Where a marker's time text goes: beside its line, or to its left when the
// line is within 20 pixels of the right edge.
int markerTextX(int x, int width);

} // namespace tessaly::editor::plot
