#pragma once
// Standard MIDI files rendered with FluidSynth and the installed General MIDI
// sound font, as 44100 Hz stereo float. No audio driver is created.
#include "audio/sources/Source.h"

#include <memory>
#include <string>

namespace tessaly::audio {

// NotAvailable when no sound font is installed; FileOpen/FileFormat for a
// missing or unreadable MIDI file.
std::unique_ptr<Source> openMidi(const std::string& path, AudioError& err);

// Path of the General MIDI sound font to use, "" when none is installed.
// TESSALY_SOUNDFONT in the environment, when set, replaces the search.
std::string findSoundFont();

} // namespace tessaly::audio
