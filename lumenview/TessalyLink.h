#pragma once
// The player's connection to tessaly: tessaly listens, the player connects
// (again every second while tessaly is not there), reads the commands, sends
// the messages and a "ping" every 10 seconds as its sign of life.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include "lumenview/Protocol.h"

namespace tessaly::lumenview {

class TessalyLink : public QObject {
    Q_OBJECT
public:
    TessalyLink(QString host, quint16 port, QObject* parent = nullptr);

    void start();
    // The character that ends each message sent (the record separator
    // unless tessaly expects CR on this port).
    void setMessageEnd(char end) { messageEnd_ = end; }
    // Sends a framed message; dropped while not connected.
    void send(const QByteArray& message);
    // Hands what is queued to the system before the program ends.
    void flush() {
        if (isConnected())
            socket_.waitForBytesWritten(200);
    }
    bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

signals:
    void commands(const QList<QByteArray>& records);
    void connectedChanged(bool connected);

private:
    void connectNow();
    void onReadyRead();
    void onDisconnected();

    QString host_;
    quint16 port_;
    QTcpSocket socket_;
    CommandFramer framer_;
    QTimer reconnect_;
    QTimer ping_;
    QTimer quiet_; // takes an unterminated command once the sender is quiet
    bool wasConnected_ = false;
    char messageEnd_ = kSeparator;
};

} // namespace tessaly::lumenview
