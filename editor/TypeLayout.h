#pragma once
// How the cue edit dialog lays itself out for a cue type: which groups show,
// the colours and hints of the end-level sliders, and the caption and hint of
// the file field.
#include <QString>

namespace tessaly::editor {

struct TypeLayout {
    bool soundGroups = true;    // "Equalizer", "Reverb", "Tempo"
    bool videoGroup = false;    // "Position / Size / Speed"
    bool netVideoGroup = false; // "Network Video" (type 8)
    bool xfadeCueVisible = true;
    int endLeftColor = 0; // colour value; 0 = the button face
    int endRightColor = 0;
    bool endSliderHints = false; // "Video brightness level", "Video Sound level"
    int fileFilter = 1;          // file dialog filter index after a type change
};

TypeLayout layoutForType(const QString& code);

// Labeltext: caption and hint of the file field for a type.
struct FileFieldText {
    QString caption;
    QString hint;
};
FileFieldText fileFieldText(const QString& code);

} // namespace tessaly::editor
