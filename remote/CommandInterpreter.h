#pragma once
// The remote command interpreter: short plain-text commands from every
// transport (WebSocket, UDP/OSC, play-button sync, the lighting controller)
// become the operator's own actions on the running show. What those actions
// would tell the operator in a box is said in the notice instead while a
// remote command runs (questions still ask).
//
// Commands are lower-cased and lose their CR and LF; the first matching
// entry of the vocabulary runs ("stop", "play", "next", "goto", "pause",
// "resume", "fade", "ping", "version", "cuefile", "back", "f n", "load",
// "move"), tested by prefix, so "stopall" is "stop". A command that matches
// nothing, or that fails while it runs, gives "Remote message error"; a play
// or goto target that resolves to no row gives "Remote position error". They
// are shown as a notice that clears itself and logged, never in a modal box:
// a stray datagram must not take the operator's next Play key.
//
// The command-done flag is one shared flag: the commands of a packet
// separated by character 30 run in turn, and after one that leaves the flag
// clear the rest of the packet waits (up to 5 s) for it to be set, by that
// command or by any other. Play-like commands leave it clear while a
// WebSocket client is connected; that client learns about the show from the
// "next" messages instead.
//
// No command ever waits behind another's wait. A packet's wait holds only
// the rest of that packet: it is kept aside (at most kMaxWaitingPackets of
// them; a packet beyond is cut there, with a log line) and resumed from the
// event loop. Commands that arrive while another one is inside a wait of the
// show's own (a cue being prepared, a fade) run at once, nested inside it:
// "stop", "fade" and "pause" always; others up to a small depth, beyond which
// they queue briefly (a queued command older than kQueuedExpiryMs is dropped
// with a log line). At shutdown everything pending ends at once.
#include <deque>
#include <functional>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

namespace tessaly::show {
class CueTable;
}

namespace tessaly::remote {

class RemoteHost;

// Where replies and web remote messages go; the endpoints implement it.
class RemoteReplies {
public:
    virtual ~RemoteReplies() = default;
    // The remote indicator shows "!": at least one WebSocket client is
    // connected.
    virtual bool webClientConnected() const = 0;
    // One text message to every WebSocket client; to one of them.
    virtual void sendToWebClients(const QString& text) = 0;
    virtual void sendToWebClient(int client, const QString& text) = 0;
    // Plain text to the peer of the last datagram on the listen port; skipped
    // when no datagram has arrived yet.
    virtual void sendUdpReply(const QByteArray& bytes) = 0;
    // One OSC message (address, one string argument) in a bundle.
    virtual void SendOSCMessage(const QString& address, const QString& argument,
                                const QString& host, int port) = 0;
};

class CommandInterpreter {
public:
    CommandInterpreter(RemoteHost& host, RemoteReplies& replies);

    // Destination of the OSC replies to ping, version and cuefile.
    void setReplyTarget(const QString& host, int port);
    // Where "Remote message error" and "Remote position error" are shown.
    // They come from outside, so they never take the keyboard: a notice that
    // clears itself, and the log line the interpreter writes.
    using NoticeSink = std::function<void(const QString& title, const QString& text)>;
    void setNoticeSink(NoticeSink sink) { noticeSink_ = std::move(sink); }

    // Entry points of the transports: one command (WebSocket, sync link,
    // lighting controller) or a packet of commands (UDP). They run the
    // command now or queue it (see above).
    void runCommand(const QString& text);
    void runPacket(const QString& text);
    // Ends every wait and drops every queued command (shutdown); commands
    // that arrive later are not run.
    void endPending();
    // While the show is being read and its first cue armed, commands wait
    // (in the order they came, at most kMaxHeld of them); released, they run
    // from the event loop. A command must not act on a half-read show, nor
    // be undone by the arming that follows the read.
    void holdCommands();
    void releaseCommands();
    bool holding() const { return holding_; }

    // Interprets one command.
    void ProcessMsg(const QString& s);
    // Interprets a packet of commands separated by character 30; returns
    // once its commands ran or the rest of it waits (see above).
    void Parsemsg(const QString& msg);
    // Sends the cue list (for "load") to every WebSocket client, then the
    // current "next" row, so that every page shows what Play will play.
    void MakeRfile();
    // "next" + row to every WebSocket client; called after every arming.
    void webRemoteNext(int row);
    // What a client that has just connected is told: the cue list and the
    // current "next" row.
    void greetWebClient(int client);

    bool commandDone() const { return done_; }
    void setCommandDone(bool done);
    const QString& lastCommand() const { return last_; }
    int queuedCommands() const { return static_cast<int>(queue_.size()); }
    int waitingPackets() const { return static_cast<int>(waiting_.size()); }

    // The cue list message: the row count, then "|" and each row's URL-encoded
    // description.
    static QString cueListMessage(const show::CueTable& table);
    // The reply text to "version".
    static QString versionReply();

    static constexpr int kDoneWaitMs = 5000;
    // The wait between the commands of a packet (kDoneWaitMs; tests shorten it).
    void setDoneWaitMs(int ms) { doneWaitMs_ = ms; }
    // Commands of one packet beyond this are dropped.
    static constexpr int kMaxCommandsPerPacket = 32;
    // Packets whose rest waits for the done flag.
    static constexpr int kMaxWaitingPackets = 16;
    // Nesting of commands inside the show's own waits: any command, and
    // "stop", "fade" and "pause" (a safety bound only a flood reaches).
    static constexpr int kMaxDepth = 4;
    static constexpr int kMaxUrgentDepth = 16;
    // Commands queued beyond kMaxDepth, and how long one may wait there.
    static constexpr int kMaxQueued = 64;
    static constexpr int kQueuedExpiryMs = 2000;
    // Commands kept while the show is being read.
    static constexpr int kMaxHeld = 64;

private:
    void reply(const QString& text, bool utf8);
    void notice(const QString& title);
    void messageError();
    void positionError();
    // Row of a play/goto argument (-1 for none).
    int resolveRow(const QString& argument, bool wholeNumberOnly) const;
    // Selects row and prepares it; false (after the error box) when refused.
    bool selectAndPrepare(int row);
    void setDoneAsPlay();
    void submit(const QString& text, bool packet);
    void run(const QString& text, bool packet);
    // Runs a command one level deeper, its boxes said as notices.
    void asRemote(const std::function<void()>& command);
    void continuePacket(QString rest, int commands);
    void checkWaits();
    void drainQueue();
    bool ending() const;

    RemoteHost& host_;
    RemoteReplies& replies_;
    NoticeSink noticeSink_;
    QString replyHost_ = QStringLiteral("127.0.0.1");
    int replyPort_ = 50555;
    bool done_ = false;
    // Counts the times the done flag was set, so that a wait sees it even
    // when another command has cleared it again since.
    quint64 doneSerial_ = 0;
    int doneWaitMs_ = kDoneWaitMs;
    QString last_;

    struct WaitingPacket {
        QString rest;
        int commands;
        QDeadlineTimer deadline;
        quint64 doneSerial;
    };
    std::deque<WaitingPacket> waiting_;
    struct Pending {
        QString text;
        bool packet;
        QElapsedTimer since;
    };
    std::deque<Pending> queue_;
    std::deque<Pending> held_;
    bool holding_ = false;
    int heldDropped_ = 0;
    QTimer waitTimer_; // checks the waits and the queue every 10 ms
    int depth_ = 0;
    bool draining_ = false;
    bool ended_ = false;
};

} // namespace tessaly::remote
