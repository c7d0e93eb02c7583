/*
 * Keeps lengths measured by decoding in one process-wide map, guarded by a mutex. The map is keyed
 * by the device, inode, size and modification time that identifyFile reads with stat. Callers
 * identify a file first, then look its length up or store it. An invalid identity is never looked
 * up or stored.
 */
#include "audio/sources/LengthCache.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

namespace tessaly::audio {
namespace {

// Far more files than a show has; cleared when full.
constexpr std::size_t kMaxFiles = 4096;

using Key = std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t>;

Key keyOf(const FileIdentity& f) {
    return {f.device, f.inode, f.size, f.modifiedNs};
}

std::mutex g_mutex;
// The map is a function-local static, so it is built on first use.
std::map<Key, std::int64_t>& lengths() {
    static std::map<Key, std::int64_t> m;
    return m;
}

} // namespace

FileIdentity identifyFile(const std::string& path) {
    FileIdentity f;
    struct stat st {};
    // Missing files, directories and other non-regular entries return with valid still false, so
    // they are never cached.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return f;
    f.device = static_cast<std::uint64_t>(st.st_dev);
    f.inode = static_cast<std::uint64_t>(st.st_ino);
    f.size = static_cast<std::int64_t>(st.st_size);
    // Seconds and nanoseconds fold into one count, so 12 s plus 500 ns gives 12000000500.
    f.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                   static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    f.valid = true;
    return f;
}

bool cachedLength(const FileIdentity& file, std::int64_t& frames) {
    if (!file.valid)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = lengths().find(keyOf(file));
    if (it == lengths().end())
        return false;
    frames = it->second;
    return true;
}

void rememberLength(const FileIdentity& file, std::int64_t frames) {
    if (!file.valid)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Clearing everything at the cap keeps the map bounded without tracking which entry is oldest.
    if (lengths().size() >= kMaxFiles)
        lengths().clear();
    lengths()[keyOf(file)] = frames;
}

} // namespace tessaly::audio
