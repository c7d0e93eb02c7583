#pragma once
// Lengths measured by decoding, kept for files that have not changed since:
// measuring a compressed file's end costs more than the rest of opening it,
// and a show arms the same files again and again. A file is the same one
// while its device, inode, size and modification time (to the nanosecond)
// are; anything else is measured afresh.
#include <cstdint>
#include <string>

namespace tessaly::audio {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    bool valid = false;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identifyFile(const std::string& path);

// True (and `frames`) when a length was kept for this very file.
bool cachedLength(const FileIdentity& file, std::int64_t& frames);
void rememberLength(const FileIdentity& file, std::int64_t frames);

} // namespace tessaly::audio
