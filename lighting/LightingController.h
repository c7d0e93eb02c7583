#pragma once
// The link to the lighting controller program: a TCP server that serves one
// controller at a time. Lighting cues go to it unchanged; it answers "done"
// when a sequence it started has finished, "error ..." texts for the
// operator, and "play ..." requests that run as remote commands.
//
// A controller that drops the connection (restarted, network blip) can come
// back: the server goes on listening for the next one. Nothing it does opens
// a message box: a controller that connects and leaves in a loop only
// renews the window's notice.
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
    // Where what the controller says and does is shown: its connecting and
    // leaving, its "error" texts. They come over the network, so they never
    // take the keyboard: the window's notice, which clears itself, and a log
    // line.
    using NoticeSink = std::function<void(const QString& title, const QString& text)>;
    void setNoticeSink(NoticeSink sink) { notice_ = std::move(sink); }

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
    // Shows a notice; `log` writes its log line too.
    void notice(const QString& title, const QString& text, bool log = true);

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    std::function<void(const QString&)> run_;
    NoticeSink notice_;
    bool connected_ = false;
    bool done_ = true;
    bool shuttingDown_ = false;
    int gateId_ = 0; // the controller in the list of connections
};

} // namespace tessaly::lighting
