#pragma once
// The link to the lighting controller program: a TCP server that serves one
// controller at a time. Lighting cues go to it unchanged; it answers "done"
// when a sequence it started has finished, "error ..." texts for the
// operator, and "play ..." requests that run as remote commands.
//
// A controller that drops the connection (restarted, network blip) can come
// back: the server goes on listening for the next one.
#include <functional>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include "playback/Links.h"

namespace tessaly::lighting {

class LightingController final : public QObject, public playback::LightingLink {
    Q_OBJECT
public:
    // The only port the lighting controller uses.
    static constexpr int kPort = 5085;

    explicit LightingController(QObject* parent = nullptr);
    ~LightingController() override;

    // Starts listening on 127.0.0.1 and every other address; port 0 takes a
    // free one (tests). False with the reason in error.
    bool listen(quint16 port, QString* error = nullptr);
    quint16 serverPort() const { return server_.serverPort(); }
    // The program's end: the controller's connection closes without the
    // "Disconnected" box.
    void shutdown();

    // Runs a remote command ("play 12") for the controller's play requests.
    void setCommandRunner(std::function<void(const QString&)> run) { run_ = std::move(run); }

    // playback::LightingLink
    bool isConnected() const override { return connected_; }
    void sendCue(const QString& text) override;
    bool done() const override { return done_; }
    void setDone(bool done) override { done_ = done; }

signals:
    void connectedChanged(bool connected);

private:
    void LightServerClientConnect();
    void LightServerClientDisconnect();
    void LightServerClientRead();
    void LightServerError();
    void handleMessage(const QString& text);

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    std::function<void(const QString&)> run_;
    bool connected_ = false;
    bool done_ = true;
    bool shuttingDown_ = false;
    bool errorShowing_ = false;
};

} // namespace tessaly::lighting
