#pragma once
// Turning the dialog's fields into one cue file record. Every conversion is
// made before anything is written: a field that does not convert refuses the
// whole save, so a half-built record never reaches the cue file.
#include <QString>

#include "editor/CueForm.h"
#include "show/CueRecord.h"
#include "show/CueTypes.h"

namespace tessaly::editor {

struct BuildContext {
    const show::TypeList* types = nullptr;
    long long videoDuration = 0; // tenths of a second; 0 when not measured
    bool autoColor = false;      // Defaults option "Auto Color cues"
    int masterLevel = 0;         // the main window's master volume
};

// A refused save: the box to show and the control to focus.
struct Refusal {
    QString title;
    QString text;
    FormField focus = FormField::None;
};

// The file field as saved: a video cue's path gets ";start,stop" (and
// ",stop" again when it ends in an image); other cues keep the text.
QString savedFileName(const CueForm& form, const QString& typeCode, long long videoDuration);
// Stop time text used for an empty or "0" stop field.
QString effectiveStopText(const CueForm& form, long long videoDuration);

// Characters of `text` that the cue file's 8-bit code page cannot hold, each
// once, in order of appearance.
QString unstorableCharacters(const QString& text);

// Builds the record. Returns false with the reason when a field cannot be
// stored: a number field that does not convert or is out of range, a text
// too long or with characters the cue file cannot hold.
bool buildRecord(const CueForm& form, const BuildContext& context, show::CueRecord& record,
                 Refusal* refusal);

} // namespace tessaly::editor
