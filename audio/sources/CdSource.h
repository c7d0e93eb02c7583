#pragma once
// Audio CD tracks read through libcdio-paranoia as 44100 Hz stereo float.
// Without a drive or a disc every call reports NoCd.
#include "audio/sources/Source.h"

#include <memory>
#include <string>

namespace tessaly::audio {

// drive: device path such as "/dev/sr0", "" for the first drive; track 1-based.
std::unique_ptr<Source> openCdTrack(const std::string& drive, int track, AudioError& err);
// Number of audio tracks on the disc in `drive`, or -1 (err set) on failure.
int cdTrackCount(const std::string& drive, AudioError& err);

// The track of a ".cda" style name: "Track05.cda", "/media/cd/Track 5.cda"
// -> 5; 0 when the name carries no track number.
int cdTrackFromPath(const std::string& path);
// The name a track is shown by: "Track05.cda".
std::string cdTrackPath(int track);

// The track of a CD source (1-based) and moving it to another track of the
// same disc, for continuing play across tracks. `source` must come from
// openCdTrack; other sources give 0 / false.
int cdSourceTrack(const Source& source);
bool cdSourceSetTrack(Source& source, int track);

} // namespace tessaly::audio
