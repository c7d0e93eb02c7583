#include "audio/sources/FileSource.h"

namespace tessaly::audio {

std::unique_ptr<Source> openFile(const std::string&, const OpenOptions&, AudioError& err) {
    err = AudioError::FileFormat;
    return nullptr;
}

std::unique_ptr<Source> openUrl(const std::string&, AudioError& err) {
    err = AudioError::FileOpen;
    return nullptr;
}

bool isNetworkAddress(const std::string& name) {
    return name.find("://") != std::string::npos;
}

} // namespace tessaly::audio
