/*
 * Decides how the cue edit dialog looks for a cue type code. layoutForType starts from the
 * TypeLayout defaults, which serve every non-video type, and changes them only for video codes.
 * fileFieldText chooses the file field's caption and hint. It checks DMX, the video codes, MIDI,
 * lighting, OSC and mixer in turn, and falls back to the sound wording.
 */
#include "editor/TypeLayout.h"

#include "show/CueTypes.h"

namespace tessaly::editor {

TypeLayout layoutForType(const QString& code) {
    TypeLayout l;
    // Non-video codes get the defaults unchanged: sound groups shown, end sliders in the button
    // face, filter index 1.
    if (!show::isVideoCode(code))
        return l;
    l.soundGroups = false;
    l.videoGroup = true;
    // Only the network video code shows the network group as well; every video code shows the
    // video group.
    l.netVideoGroup = code == show::CueCode::NetworkVideo;
    l.xfadeCueVisible = false;
    l.endLeftColor = show::LineColor::Purple;
    l.endRightColor = 0xFF75BA;
    l.endSliderHints = true;
    // After a change to a video type the file dialog opens with filter index 2.
    l.fileFilter = 2;
    return l;
}

FileFieldText fileFieldText(const QString& code) {
    using namespace show;
    if (code == CueCode::Dmx)
        return {QStringLiteral("DMX Channel @ Level"),
                QStringLiteral("DMX Channel set to a Level")};
    if (isVideoCode(code))
        return {QStringLiteral("Video file name or Cue #"),
                QStringLiteral("Path and name of a video file or the # of the Cue to take this "
                               "action on.")};
    if (code == CueCode::Midi)
        return {QStringLiteral("MIDI Command:"), QStringLiteral("MIDI Command ($## for Hex)")};
    if (code == CueCode::Lighting)
        return {QStringLiteral("ZU Revodiro Command:"), QStringLiteral("Message for ZU Revodiro")};
    if (code == CueCode::Osc)
        return {QStringLiteral("OSC Command:"),
                QStringLiteral("Open Sound Control message (/ to start)")};
    if (code == CueCode::Mixer)
        return {QStringLiteral("Mixer Mute && Control:"),
                QStringLiteral("Channel #s to mute or OSC message to Mixer")};
    // Any code not matched above, sound included, gets the sound wording.
    return {QStringLiteral("Sound file name or Cue #"),
            QStringLiteral("Path and name of a sound file or the # of the Cue to take this action "
                           "on.")};
}

} // namespace tessaly::editor
