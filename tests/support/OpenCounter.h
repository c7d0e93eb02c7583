#pragma once
// Counts the times a file is opened, as the kernel reports them (inotify):
// whoever opens it, through whatever library. Closes are watched too, since
// the kernel folds repeated identical events that are not read in between.
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace tessaly::test {

class OpenCounter {
public:
    explicit OpenCounter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            watching_ = inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) >= 0;
    }
    ~OpenCounter() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    bool watching() const { return watching_; }
    // Opens since the counter was made (an open is reported before it returns).
    int opens() {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->mask & IN_OPEN)
                    ++opens_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return opens_;
    }

private:
    int fd_ = -1;
    bool watching_ = false;
    int opens_ = 0;
};

} // namespace tessaly::test
