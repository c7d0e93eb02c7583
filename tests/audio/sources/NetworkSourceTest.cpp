// Network streams through a small local HTTP server run by the test itself.
#include "Fixtures.h"

#include "audio/sources/FileSource.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

namespace tessaly::audio {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

// A listening socket on 127.0.0.1 with a free port.
struct Listener {
    int fd = -1;
    int port = 0;
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. Any
    // failure leaves fd at -1, which the tests assert against.
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(); }
    // Calling close twice is harmless: it closes only while fd >= 0 and then resets fd.
    void close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
};

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

TEST(NetworkSource, ClosedPortFailsQuickly) {
    Listener l;
    ASSERT_GE(l.fd, 0);
    const std::string url = l.url("/live.mp3");
    // With the socket closed, the connect is refused. Either error code is accepted, as long as it
    // comes fast.
    l.close(); // nothing listens there any more

    const auto t0 = Clock::now();
    AudioError err = AudioError::Ok;
    auto src = openUrl(url, err);
    EXPECT_FALSE(src);
    EXPECT_TRUE(err == AudioError::FileOpen || err == AudioError::Timeout) << describe(err);
    EXPECT_LT(secondsSince(t0), 5.0);
}

// A server that accepts the connection but never answers must not hang the
// caller: the open gives up after a few seconds.
TEST(NetworkSource, SilentServerTimesOut) {
    // The listener never accepts, but the kernel still completes the handshake into the backlog.
    // The client is therefore connected and waits for a reply that never comes.
    Listener l;
    ASSERT_GE(l.fd, 0);
    const auto t0 = Clock::now();
    AudioError err = AudioError::Ok;
    auto src = openUrl(l.url("/live.mp3"), err);
    const double took = secondsSince(t0);
    EXPECT_FALSE(src);
    EXPECT_TRUE(err == AudioError::Timeout || err == AudioError::FileOpen) << describe(err);
    EXPECT_LT(took, 8.0);
}

// An endless-style stream (no length given) plays, cannot seek and has no length.
TEST(NetworkSource, LiveStreamPlaysWithoutLengthOrSeeking) {
    if (!hasEncoder("libmp3lame"))
        GTEST_SKIP() << "ffmpeg has no mp3 encoder";
    const std::string wav = writeTone("net.wav", kEngineRate, 2, 3.0);
    // Without the Xing header, the stream carries no frame count from which a length could be
    // read.
    const std::string mp3 = encode(wav, "net.mp3", "-c:a libmp3lame -b:a 128k -write_xing 0");
    ASSERT_FALSE(mp3.empty());
    std::ifstream in(mp3, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    Listener l;
    ASSERT_GE(l.fd, 0);
    std::atomic<bool> served{false};
    // Serves one connection. It reads the request once without parsing it, sends an HTTP/1.0
    // header with no Content-Length and then the body, and shuts down writing so the client sees
    // the end.
    std::thread server([&] {
        const int c = ::accept(l.fd, nullptr, nullptr);
        if (c < 0)
            return;
        char req[4096];
        (void)::recv(c, req, sizeof req, 0);
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                 "icy-name: Rehearsal feed\r\nConnection: close\r\n\r\n";
        (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
        (void)::send(c, body.data(), body.size(), MSG_NOSIGNAL);
        ::shutdown(c, SHUT_WR);
        ::close(c);
        // This flag is atomic because the server thread writes it and the test thread reads it.
        served = true;
    });

    AudioError err = AudioError::Unknown;
    auto src = openUrl(l.url("/live"), err);
    // The checks stay inside this block so that join runs before any ASSERT can return. Destroying
    // a joinable std::thread calls std::terminate.
    if (src) {
        EXPECT_EQ(err, AudioError::Ok);
        EXPECT_EQ(src->channels(), 2);
        EXPECT_FALSE(src->canSeek());
        EXPECT_EQ(src->lengthFrames(), -1);
        EXPECT_FALSE(src->seek(1000));
        const auto all = readAll(*src);
        // 3 s of stereo is 132300 frames; the tolerance is 2000 frames, about 45 ms.
        EXPECT_NEAR(static_cast<double>(all.size() / 2), 3.0 * 44100, 2000);
        // Frames 22050 to 88200 span 0.5 s to 2 s, away from both ends of the tone.
        EXPECT_NEAR(dominantHz(all, 2, 0, 22050, 88200), 1000.0, 1.0);
    }
    server.join();
    ASSERT_TRUE(src) << describe(err);
    EXPECT_TRUE(served);
}

TEST(NetworkSource, TellsAddressesFromFileNames) {
    EXPECT_TRUE(isNetworkAddress("http://radio.example.com:8000/live"));
    EXPECT_TRUE(isNetworkAddress("HTTPS://stream.example.org/a.mp3"));
    EXPECT_FALSE(isNetworkAddress("/shows/act1/thunder.wav"));
    // The scheme is matched without regard to case, but a scheme with nothing after it is not an
    // address.
    EXPECT_FALSE(isNetworkAddress("http://"));
}

} // namespace
} // namespace tessaly::audio
