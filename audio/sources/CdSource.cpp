#include "audio/sources/CdSource.h"

namespace tessaly::audio {

std::unique_ptr<Source> openCdTrack(const std::string&, int, AudioError& err) {
    err = AudioError::NoCd;
    return nullptr;
}
int cdTrackCount(const std::string&, AudioError& err) {
    err = AudioError::NoCd;
    return -1;
}
int cdTrackFromPath(const std::string&) {
    return 0;
}
std::string cdTrackPath(int) {
    return {};
}
int cdSourceTrack(const Source&) {
    return 0;
}
bool cdSourceSetTrack(Source&, int) {
    return false;
}

} // namespace tessaly::audio
