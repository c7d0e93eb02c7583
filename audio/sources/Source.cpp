/*
 * Maps each AudioError to a short English message for display.
 */
#include "audio/sources/Source.h"

namespace tessaly::audio {

const char* describe(AudioError e) {
    // The switch lists every enumerator and has no default, so the compiler can warn when a new
    // code is added without text.
    switch (e) {
    case AudioError::Ok:
        return "no error";
    case AudioError::Memory:
        return "out of memory";
    case AudioError::FileOpen:
        return "the file could not be opened";
    case AudioError::Driver:
        return "no usable output driver";
    case AudioError::Handle:
        return "invalid handle";
    case AudioError::Format:
        return "unsupported sample format";
    case AudioError::Position:
        return "invalid position";
    case AudioError::Init:
        return "the device is not initialised";
    case AudioError::Start:
        return "the output could not be started";
    case AudioError::Already:
        return "already initialised";
    case AudioError::NotAvailable:
        return "the requested item is not available";
    case AudioError::Device:
        return "illegal device number";
    case AudioError::FileFormat:
        return "unsupported file format";
    case AudioError::Codec:
        return "codec not available";
    case AudioError::Timeout:
        return "connection timed out";
    case AudioError::NoCd:
        return "no CD drive or no disc in the drive";
    case AudioError::Ended:
        return "the channel has ended";
    case AudioError::Busy:
        return "the device is busy";
    // Unknown, and any integer cast to AudioError outside the listed values, falls through to the
    // generic text.
    case AudioError::Unknown:
        break;
    }
    return "unknown error";
}

} // namespace tessaly::audio
