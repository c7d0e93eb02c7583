#pragma once
// The TCP servers the video players connect to: the main player, the
// secondary player and four network players, each on its own port. The
// program never connects out. Each port keeps its connections in arrival
// order and sends to the first; a player that reconnects while its old
// connection lingers is heard at once and takes over when the old one goes.
#include <array>
#include <deque>
#include <memory>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

#include "video/Framing.h"

class QTcpServer;
class QTcpSocket;

namespace tessaly::video {

// Port slots: 0 main, 1 secondary, 2..5 network players 1..4.
enum PlayerSlot : int { MainSlot = 0, SecondarySlot = 1, NetSlot1 = 2, SlotCount = 6 };

inline int networkSlot(int n) {
    return NetSlot1 + n - 1;
}

class PlayerServers : public QObject {
    Q_OBJECT
public:
    // More connections than this on one port are refused.
    static constexpr int kMaxConnectionsPerPort = 4;
    // Messages of one connection waiting to be handled, at most; a player
    // that sends more than can be handled loses the rest, its acknowledgements,
    // ends and positions last (they may take as much again).
    static constexpr int kMaxQueued = 4096;
    static constexpr qsizetype kMaxQueuedBytes = 1024 * 1024;

    PlayerServers();
    ~PlayerServers() override;

    // Starts listening for a slot on the listen address (every interface
    // unless one is set); false and a reason when the port cannot be had.
    bool listen(int slot, quint16 port, QString* error = nullptr);
    // Stops taking new connections on a slot; its connections stay.
    void stopListening(int slot);
    bool isListening(int slot) const;
    quint16 port(int slot) const;
    bool connected(int slot) const;
    int connectionCount(int slot) const;
    // Sends to the slot's first connection; false when there is none.
    bool send(int slot, const QByteArray& bytes);
    // Messages read from the slot's connections and not yet handled.
    int queuedMessages(int slot) const;
    void closeAll();

signals:
    void messageReceived(int slot, const QString& message);
    void playerConnected(int slot);
    void playerDisconnected(int slot); // the last connection of the slot went

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        MessageFramer framer{FramingRule::Record};
        // Messages cut but not yet handled. They are handled outside the
        // socket's read notification, which the socket does not give again
        // while one is under way: a handler that waits (for the
        // acknowledgement of an open it sent, say) is thus told of what
        // comes meanwhile, and a handling nested in that wait takes the next
        // ones from here, so messages are always handled in the order they came.
        std::deque<QByteArray> queue;
        qsizetype queuedBytes = 0;
        int dropped = 0; // since the last handling
        bool handlingPosted = false;
        bool gone = false;
        int gateId = 0; // in the program's list of connections
    };
    struct Port {
        QTcpServer* server = nullptr;
        std::vector<std::shared_ptr<Connection>> connections;
    };
    void accept(int slot);
    void read(int slot, QTcpSocket* socket);
    void enqueue(Connection& c, QByteArray message);
    void handle(int slot, const std::shared_ptr<Connection>& c);
    void drop(int slot, QTcpSocket* socket);
    static FramingRule ruleOf(int slot);

    std::array<Port, SlotCount> ports_;
    // Sockets that left while a read was under way are deleted once no read
    // is on the stack any more.
    int readDepth_ = 0;
    std::vector<QTcpSocket*> leftSockets_;
};

QString slotName(int slot);

} // namespace tessaly::video
