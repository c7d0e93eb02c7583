#pragma once
// The replies of the interpreter over the endpoints that carry them: the web
// remote's messages over the WebSocket server, plain-text replies over the
// UDP listener's socket, OSC replies over the OSC sender.
#include "remote/CommandInterpreter.h"
#include "remote/UdpEndpoints.h"
#include "remote/WebRemoteServer.h"

namespace tessaly::remote {

class EndpointReplies final : public RemoteReplies {
public:
    EndpointReplies(WebRemoteServer& web, UdpEndpoints& udp) : web_(web), udp_(udp) {}

    bool webClientConnected() const override { return web_.indicatorConnected(); }
    void sendToWebClients(const QString& text) override { web_.sendToAll(text); }
    void sendToWebClient(int client, const QString& text) override { web_.sendTo(client, text); }
    void sendUdpReply(const QByteArray& bytes) override { udp_.sendUdpReply(bytes); }
    void SendOSCMessage(const QString& address, const QString& argument, const QString& host,
                        int port) override {
        udp_.SendOSCMessage(address, argument, host, port);
    }

private:
    WebRemoteServer& web_;
    UdpEndpoints& udp_;
};

} // namespace tessaly::remote
