#pragma once
// Where the video edit dialog's preview is heard. With an audition output
// chosen, the preview plays there when libmpv can reach that device, and is
// silent otherwise: nothing of a preview goes to the show's outputs.
#include <QString>

namespace tessaly::mediaslot {
class MediaSlot;
}

namespace tessaly::editor::video {

// libmpv's name for a device of the sound engine's list ("... (hw:1,0)
// (ALSA)" -> "alsa/hw:1,0", "pulse (ALSA)" -> "alsa/pulse", a JACK device ->
// "jack"); empty when libmpv cannot play there (a capture file).
QString mpvAudioDevice(const QString& deviceName);

// `audition`: the audition output's device name, empty for none (the
// preview plays where libmpv plays by default, as before).
void routePreviewSound(mediaslot::MediaSlot& media, const QString& audition);

} // namespace tessaly::editor::video
