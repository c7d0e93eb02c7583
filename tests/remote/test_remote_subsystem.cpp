// The remote endpoints as the main window brings them up: "Enable Web
// Remote" starting and ending the WebSocket server, the remote indicator's
// "!", the "OSC" mark after a datagram, the notice for a command that is not
// understood, the Stream Deck menu, and reading a cue file turning the web
// remote off.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWebSocket>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/RemoteNotice.h"
#include "app/RemoteSubsystem.h"
#include "app/Services.h"
#include "core/IniFile.h"
#include "core/Wait.h"
#include "remote/osc/OscPacket.h"
#include "remote/WebRemoteServer.h"
#include "show/Show.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;

namespace {
QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}
} // namespace

TEST(RemoteSubsystem, WebRemoteMenuIndicatorAndOscMark) {
    QTemporaryDir dir;
    quint16 webPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::AnyIPv4, 0);
        webPort = probe.serverPort();
    }
    const QString ini = dir.filePath("tessaly.ini");
    IniFile file(ini);
    file.writeInteger("Settings", "WebSocketPort", webPort);
    ASSERT_TRUE(file.save());

    AppSettings settings;
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        settings.oscListen = probe.localPort();
        settings.netPort = 0; // video servers on free ports too
        settings.netVideo = 0;
    }
    CommandLine commandLine;
    show::Show show;
    Services services;
    RemoteSubsystem remote(services);
    StartContext context{settings, commandLine, show, services, ini};
    remote.start(context);

    QMainWindow window;
    QMenu* options = window.menuBar()->addMenu(QStringLiteral("&Options"));
    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    window.setCentralWidget(central);
    auto* notice = new RemoteNotice(central);
    row->addWidget(notice);
    notice->setShowTime(1500);
    remote.attach(&window, row, nullptr, notice);
    auto* indicator = window.findChild<QPushButton*>(QStringLiteral("vxpremote"));
    auto* mark = window.findChild<QLabel*>(QStringLiteral("OSCLabel"));
    QAction* enable = actionNamed(options, QStringLiteral("Enable Web Remote"));
    ASSERT_TRUE(indicator && mark && enable);
    window.show();

    // Unchecked at every start: no server, no indicator.
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(remote.webServer().isListening());
    EXPECT_FALSE(indicator->isVisible());

    // No page server beside this test program: the operator is told, and the
    // WebSocket server still starts for other clients.
    test::ScriptedPrompter prompts;
    enable->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Web Remote problem");
    EXPECT_TRUE(enable->isChecked());
    EXPECT_TRUE(remote.webServer().isListening());
    EXPECT_EQ(remote.webServer().port(), webPort);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->text(), QString());

    QWebSocket client;
    client.setProxy(QNetworkProxy::NoProxy);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(webPort)));
    ASSERT_TRUE(WaitUntil([&] { return indicator->text() == QLatin1String("!"); }, 3000));

    // Reading a cue file ends the web remote: unchecked, server down,
    // indicator hidden, the client let go.
    remote.disableWebRemote();
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(remote.webServer().isListening());
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_TRUE(
        WaitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 3000));
    // Nothing to do when it is already off.
    remote.disableWebRemote();
    EXPECT_FALSE(enable->isChecked());

    // Any datagram lights the "OSC" mark for 2.5 s.
    QUdpSocket sender;
    sender.writeDatagram("hello", QHostAddress::LocalHost,
                         static_cast<quint16>(settings.oscListen));
    ASSERT_TRUE(WaitUntil([&] { return mark->isVisible(); }, 3000));
    Wait(2000);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return !mark->isVisible(); }, 1500));

    // A command that is not understood: a notice that does not take the
    // keyboard and clears itself, never a message box.
    remote::TOSCMessage stray(QStringLiteral("/vxsound"));
    stray.AddString(QStringLiteral("hello"));
    window.activateWindow();
    QWidget* focused = QApplication::focusWidget();
    sender.writeDatagram(stray.ToOSCBytes(), QHostAddress::LocalHost,
                         static_cast<quint16>(settings.oscListen));
    ASSERT_TRUE(WaitUntil([&] { return notice->isVisible(); }, 3000));
    EXPECT_EQ(notice->text(),
              QStringLiteral("Remote message error: Message \"hello\" could not be recognized."));
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    prompts.asked.clear();
    sender.writeDatagram(stray.ToOSCBytes(), QHostAddress::LocalHost,
                         static_cast<quint16>(settings.oscListen));
    ASSERT_TRUE(
        WaitUntil([&] { return notice->text().endsWith(QStringLiteral("(2\u00d7)")); }, 3000));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(WaitUntil([&] { return !notice->isVisible(); }, 3000));
    EXPECT_EQ(notice->text(), QString());

    // The Stream Deck menu: three modes, the item checked for 1 and 2.
    QAction* deck = actionNamed(options, QStringLiteral("Enable Stream Deck"));
    ASSERT_TRUE(deck && deck->menu());
    EXPECT_FALSE(deck->isChecked());
    actionNamed(deck->menu(), QStringLiteral("Show Cue Call"))->trigger();
    EXPECT_EQ(settings.streamDeck, 2);
    EXPECT_TRUE(deck->isChecked());
    actionNamed(deck->menu(), QStringLiteral("Not Used"))->trigger();
    EXPECT_EQ(settings.streamDeck, 0);
    EXPECT_FALSE(deck->isChecked());

    remote.close();
}
