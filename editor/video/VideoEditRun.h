#pragma once
// Runs the video edit dialog over the cue edit dialog's fields and writes
// its results back into them.
class QWidget;

namespace tessaly::editor {
class EditorHost;
struct CueEditWidgets;
} // namespace tessaly::editor

namespace tessaly::editor::video {

// "Start/Stop" of a video cue. Returns true when the fields changed.
bool runVideoTiming(CueEditWidgets& w, EditorHost& host, QWidget* parent, long long& videoDuration);
// "Video Setup": the placement, with the cue playing on the video player.
bool runVideoShape(CueEditWidgets& w, EditorHost& host, QWidget* parent);

} // namespace tessaly::editor::video
