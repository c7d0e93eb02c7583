#pragma once
// The remote command interpreter: short plain-text commands from every
// transport (WebSocket, UDP/OSC, play-button sync, the lighting controller)
// become the operator's own actions on the running show.
//
// Commands are lower-cased and lose their CR and LF; the first matching
// entry of the vocabulary runs ("stop", "play", "next", "goto", "pause",
// "resume", "fade", "ping", "version", "cuefile", "back", "f n", "load",
// "move"), tested by prefix, so "stopall" is "stop". A command that matches
// nothing, or that fails while it runs, shows "Remote message error"; a play
// or goto target that resolves to no row shows "Remote position error".
//
// The command-done flag is one shared flag: a packet of commands separated
// by character 30 waits up to 5 s on it between commands, handling events,
// so a command that arrives meanwhile (and sets it) ends the wait early.
// Play-like commands leave it clear while a WebSocket client is connected;
// that client learns about the show from the "next" messages instead.
//
// Commands may arrive while another one waits. They run nested up to a small
// depth; beyond it, and while a message box is open, they queue (boundedly)
// and run once the outer command has returned.
#include <deque>
#include <QByteArray>
#include <QString>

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

    // Entry points of the transports: one command (WebSocket, sync link,
    // lighting controller) or a packet of commands (UDP). They run the
    // command now or queue it (see above).
    void runCommand(const QString& text);
    void runPacket(const QString& text);

    // Interprets one command.
    void ProcessMsg(const QString& s);
    // Interprets a packet of commands separated by character 30.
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
    void setCommandDone(bool done) { done_ = done; }
    const QString& lastCommand() const { return last_; }
    int queuedCommands() const { return static_cast<int>(queue_.size()); }

    // The cue list message: the row count, then "|" and each row's URL-encoded
    // description.
    static QString cueListMessage(const show::CueTable& table);
    // The reply text to "version".
    static QString versionReply();

    static constexpr int kDoneWaitMs = 5000;
    // The wait between the commands of a packet (kDoneWaitMs; tests shorten it).
    void setDoneWaitMs(int ms) { doneWaitMs_ = ms; }
    // Commands of one packet beyond this are dropped (a hostile packet of
    // separators would otherwise block the listener for hours).
    static constexpr int kMaxCommandsPerPacket = 32;
    // Nesting of commands inside other commands' waits.
    static constexpr int kMaxDepth = 4;
    // Commands waiting for the nested ones to return.
    static constexpr int kMaxQueued = 256;

private:
    void reply(const QString& text, bool utf8);
    void messageError();
    void positionError();
    // Row of a play/goto argument (-1 for none).
    int resolveRow(const QString& argument, bool wholeNumberOnly) const;
    // Selects row and prepares it; false (after the error box) when refused.
    bool selectAndPrepare(int row);
    void setDoneAsPlay();
    void submit(const QString& text, bool packet);
    void drainQueue();

    RemoteHost& host_;
    RemoteReplies& replies_;
    QString replyHost_ = QStringLiteral("127.0.0.1");
    int replyPort_ = 50555;
    bool done_ = false;
    int doneWaitMs_ = kDoneWaitMs;
    QString last_;

    struct Pending {
        QString text;
        bool packet;
    };
    std::deque<Pending> queue_;
    int depth_ = 0;
    int boxesOpen_ = 0;
    bool draining_ = false;
};

} // namespace tessaly::remote
