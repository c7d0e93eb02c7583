#pragma once
// "Create Cue File from files": a new show with one cue per chosen file, in
// the order given, shaped by the playlist options. Files from elsewhere are
// copied into the new show's folder first.
#include <functional>
#include <QString>
#include <QStringList>

#include "show/tools/NewRecord.h"
#include "show/tools/ToolResult.h"

namespace tessaly::show::tools {

struct PlaylistOptions {
    bool autoplay = false;   // "Make all Cues Autoplay"
    bool crossfade = false;  // "Make all Cues Crossfade"
    bool addFadeOut = false; // "Add a Fade Out cue to each Cue"
    bool noAdvance = false;  // "No Advance (Presentation)"
    bool fadeIn = true;      // "1 Second Fade In" (otherwise "No Fade In")
};

struct CreateFromFilesJob {
    QStringList files; // full paths, in cue order
    QString cuePath;   // the new cue file
    PlaylistOptions options;
    RecordDefaults defaults;
    // A movie's length in seconds; 0 or less when it cannot be told.
    std::function<double(const QString&)> movieSeconds;
};

// True when the first file's name begins with a digit (the files look numbered).
bool filesLookNumbered(const QStringList& files);

// Text colour of the fade cues added after each cue (sky blue).
constexpr int kFadeCueColor = 15780518;

// Writes the new cue file whole. Before anything is copied or written every
// file is checked: a read-only file to copy, a name the cue file cannot
// hold, or a different file of the same name already in the folder stops
// the command with a message naming it. Cancelling removes the copies made.
ToolResult createCueFileFromFiles(const CreateFromFilesJob& job, const Progress& progress = {});

} // namespace tessaly::show::tools
