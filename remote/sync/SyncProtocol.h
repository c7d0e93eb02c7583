#pragma once
// What two programs of this kind say to each other on the sync link besides
// the commands ("play", "stop", "goto n"): lines an earlier program, which
// does not know them, takes for a harmless "load" command.
//
//   "loadsync hello"     I speak this: heartbeats, dated commands, "stop n"
//   "loadsync tick <ms>" my clock now; also sent right before each command,
//                        which dates the command
//   "loadsync resync"    (secondary) send me your line again
//
// Each side sends a tick every kTickMs to a peer that said hello; a peer not
// heard for kSilenceMs is out of step ("No Sync"). A command that arrives
// more than kMaxAgeMs after it was sent is not carried out: played late it
// would put the two machines further apart than not playing it.
#include <optional>
#include <QString>

namespace tessaly::remote::sync {

constexpr int kTickMs = 250;
constexpr int kSilenceMs = 1000;
constexpr int kMaxAgeMs = 1000;

QString helloLine();
QString tickLine(qint64 clockMs);
QString resyncLine();

struct ProtocolLine {
    enum class Kind { Hello, Tick, Resync, Unknown } kind = Kind::Unknown;
    qint64 clockMs = 0; // Tick
};
// The protocol line `line` is; nothing for a command.
std::optional<ProtocolLine> parseProtocolLine(const QString& line);

// This machine's monotonic clock, in ms.
qint64 clockMs();

// How late the commands of one peer arrive, from the ticks that date them.
// The two clocks are not set alike: what counts is each tick's delay (here
// minus there) against the least delay seen, which is the link at its best.
// The least delay may creep up slowly, so clocks that run at slightly other
// rates do not make every command look late after a long show.
class Lateness {
public:
    // A tick stamped `peerClock` arrived here at `localClock`.
    void tick(qint64 peerClock, qint64 localClock);
    // How late a command is that followed the last tick; 0 before any tick.
    qint64 lastAgeMs() const { return haveBest_ ? lastDelay_ - best_ : 0; }
    void reset() { *this = Lateness(); }

private:
    bool haveBest_ = false;
    qint64 best_ = 0;
    qint64 bestAt_ = 0;
    qint64 lastDelay_ = 0;
};

} // namespace tessaly::remote::sync
