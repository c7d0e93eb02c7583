// The show lock and the list of connections in the operator's window:
// Options > "Show lock" lets in only the allow list's addresses, Options >
// "Connections" shows who is connected on each link, and the lock is kept
// in the settings for the next start.
#include <gtest/gtest.h>
#include <QAction>
#include <QTcpServer>
#include <QTreeWidget>

#include "core/IniFile.h"
#include "core/PeerGate.h"
#include "support/RawWebSocket.h"
#include "support/ShowWindow.h"

using namespace tessaly;
using namespace tessaly::test;

TEST(ShowLock, OptionsLockTheShowAndListWhoIsConnected) {
    ShowFolder folder(2);
    quint16 webPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        webPort = probe.serverPort();
    }
    IniFile ini(folder.path("t.ini"));
    ini.writeInteger("Settings", "WebSocketPort", webPort);
    ini.writeBool("Settings", "WebRemoteServerAtStart", true);
    ASSERT_TRUE(ini.save());
    ShowWindow sw(folder);
    sw.settings.showLockAllow = QStringLiteral("127.0.0.1");
    PeerGate::instance().setAllowed(sw.settings.showLockAllow);

    auto* lock = sw.w->findChild<QAction*>(QStringLiteral("ShowLock"));
    auto* list = sw.w->findChild<QAction*>(QStringLiteral("Connections"));
    ASSERT_TRUE(lock && list);
    EXPECT_TRUE(lock->isCheckable());
    EXPECT_FALSE(lock->isChecked());
    list->trigger();
    auto* window = sw.w->findChild<QWidget*>(QStringLiteral("ConnectionsWindow"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    auto* tree = window->findChild<QTreeWidget*>();
    ASSERT_TRUE(tree);

    // A phone on this computer: listed with its link, address and time.
    RawWebSocket phone;
    ASSERT_TRUE(phone.connectTo(webPort));
    ASSERT_TRUE(RawWebSocket::upgraded(phone.handshake()));
    ASSERT_TRUE(WaitUntil([&] { return tree->topLevelItemCount() == 1; }, 3000));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("WebSocket"));
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(tree->topLevelItem(0)->text(2).isEmpty());

    // Locked: another computer (another loopback address here) is refused;
    // the phone of the allow list still comes in.
    lock->trigger();
    EXPECT_TRUE(PeerGate::instance().locked());
    EXPECT_TRUE(sw.settings.showLock);
    ASSERT_TRUE(WaitUntil([&] { return window->windowTitle().contains("show lock on"); }, 3000));
    RawWebSocket stranger;
    ASSERT_TRUE(stranger.connectTo(webPort, 3000, "127.0.0.7"));
    EXPECT_FALSE(RawWebSocket::upgraded(stranger.handshake()));
    RawWebSocket second;
    ASSERT_TRUE(second.connectTo(webPort));
    ASSERT_TRUE(RawWebSocket::upgraded(second.handshake()));
    ASSERT_TRUE(WaitUntil([&] { return tree->topLevelItemCount() == 2; }, 3000));
    phone.close();
    EXPECT_TRUE(WaitUntil([&] { return tree->topLevelItemCount() == 1; }, 3000));

    lock->trigger();
    EXPECT_FALSE(PeerGate::instance().locked());
    sw.w->close();
    sw.w.reset();
    PeerGate::instance().reset();
}
