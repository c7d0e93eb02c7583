// The Art-Net output with UDP sockets on 127.0.0.1 standing for the nodes:
// ArtDmx of a cue, the once-a-second refresh, polls answered by two nodes,
// strangers on the port, and the port already taken.
#include <array>
#include <gtest/gtest.h>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "core/Wait.h"
#include "lighting/DmxOutput.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::lighting;
using tessaly::test::ScriptedPrompter;

namespace {
// A node on 127.0.0.1 at a free port, keeping what it receives.
struct FakeNode {
    FakeNode() {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams())
                received.push_back(socket.receiveDatagram());
        });
    }
    bool waitFor(std::size_t n, int timeoutMs = 3000) {
        return WaitUntil([&] { return received.size() >= n; }, timeoutMs);
    }
    QUdpSocket socket;
    std::vector<QNetworkDatagram> received;
};

DmxOutput::Ports portsFor(const FakeNode& node) {
    DmxOutput::Ports p;
    p.artNetBind = 0;
    p.artNetDest = node.socket.localPort();
    p.pollAddress = QStringLiteral("127.0.0.1");
    return p;
}

QByteArray pollReply(std::array<int, 4> ip, int size = 239) {
    QByteArray p(size, '\0');
    p.replace(0, 8, QByteArray("Art-Net\0", 8));
    p[8] = 0x00;
    p[9] = 0x21;
    for (int i = 0; i < 4; ++i)
        p[10 + i] = static_cast<char>(ip[static_cast<std::size_t>(i)]);
    return p;
}
} // namespace

TEST(ArtNet, CueLevelsGoToTheNodeAndAreSentAgainEverySecond) {
    FakeNode node;
    ScriptedPrompter prompter;
    DmxOutput out(portsFor(node));
    ASSERT_TRUE(out.start(false, QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(out.isOpen());
    EXPECT_TRUE(out.artNetActive());
    EXPECT_FALSE(out.usbChosen());

    std::array<std::uint8_t, kUniverseSize> universe{};
    universe[0] = 128;
    universe[1] = 7;
    ASSERT_TRUE(out.sendUniverse(universe.data()));
    ASSERT_TRUE(node.waitFor(1));
    const QByteArray p = node.received.front().data();
    ASSERT_EQ(p.size(), 530);
    EXPECT_TRUE(p.startsWith(QByteArray("Art-Net\0\x00\x50", 10)));
    EXPECT_EQ(static_cast<unsigned char>(p[18]), 0x80);
    EXPECT_EQ(static_cast<unsigned char>(p[19]), 7);
    EXPECT_EQ(p.mid(20), QByteArray(510, '\0'));

    // Nothing more from the show, yet the node hears the same levels again.
    ASSERT_TRUE(node.waitFor(2, 4000));
    EXPECT_EQ(node.received[1].data(), p);
    EXPECT_TRUE(prompter.asked.empty());

    // "None": one dark universe, and the refresh stops.
    out.chooseNone();
    ASSERT_TRUE(node.waitFor(3));
    EXPECT_EQ(node.received[2].data().mid(18), QByteArray(512, '\0'));
    EXPECT_FALSE(out.isOpen());
    EXPECT_FALSE(out.artNetActive());
    Wait(1300);
    EXPECT_EQ(node.received.size(), 3u);
}

TEST(ArtNet, PollListsEveryNodeThatAnswersAndNothingElse) {
    FakeNode pollTarget;
    ScriptedPrompter prompter;
    DmxOutput out(portsFor(pollTarget));
    ASSERT_TRUE(out.chooseArtNet());

    QUdpSocket nodeA, nodeB, stranger;
    QObject::connect(&pollTarget.socket, &QUdpSocket::readyRead, [&] {
        // The poll reaches the node(s) first; FakeNode keeps it.
        QTimer::singleShot(0, [&] {
            if (pollTarget.received.empty())
                return;
            const QNetworkDatagram poll = pollTarget.received.back();
            const auto back = [&](QUdpSocket& s, const QByteArray& b) {
                s.writeDatagram(b, poll.senderAddress(), static_cast<quint16>(poll.senderPort()));
            };
            back(stranger, QByteArray("Art-Net\0\x00\x21\x0a", 11)); // too short
            back(stranger, pollReply({10, 9, 9, 9}).left(13));
            back(stranger, pollReply({6, 6, 6, 6}, 60000)); // 60 KB reply: taken, bounded
            back(stranger, QByteArray(530, '\x7f'));
            QByteArray named = pollReply({10, 0, 0, 5});
            named.replace(26, 7, "Dimmers");
            back(nodeA, named);
            back(nodeB, pollReply({10, 0, 0, 6}));
            back(nodeB, pollReply({10, 0, 0, 6})); // answered twice: listed once
        });
    });
    const QList<ArtNode> nodes = out.poll(3000);
    ASSERT_EQ(pollTarget.received.size(), 1u);
    EXPECT_EQ(pollTarget.received[0].data(), QByteArray("Art-Net\0\x00\x20\x00\x0e\x00\x00", 14));

    QStringList addresses;
    for (const ArtNode& n : out.nodes())
        addresses << n.address;
    EXPECT_EQ(addresses, QStringList({"6.6.6.6", "10.0.0.5", "10.0.0.6"}));
    EXPECT_EQ(nodes.size(), out.nodes().size());
    for (const ArtNode& n : out.nodes())
        if (n.address == "10.0.0.5") {
            EXPECT_EQ(n.shortName, "Dimmers");
        }
    // Polling made Art-Net the output; no node is the destination yet.
    EXPECT_FALSE(out.usbChosen());
    EXPECT_FALSE(out.isOpen());
    EXPECT_TRUE(prompter.asked.empty());
}

TEST(ArtNet, TypedAddressNeedsThreeDots) {
    FakeNode node;
    ScriptedPrompter prompter;
    DmxOutput out(portsFor(node));
    out.chooseArtNet();
    // Exactly four numbers 0..255: "10.0.0" is not taken as 10.0.0.0, nor a
    // text with three dots that is no address.
    for (const char* text :
         {"", "127.0.1", "127.0.0.1.5", "1..2", "10.0.0.", "a.b.c.d", "1.2.3.256", "1.2.3.-4"}) {
        EXPECT_FALSE(out.setArtNetAddress(QString::fromLatin1(text))) << text;
        EXPECT_FALSE(out.isOpen()) << text;
    }
    EXPECT_TRUE(out.setArtNetAddress(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(out.isOpen());
    EXPECT_EQ(out.interfaceText(), "127.0.0.1");
    std::array<std::uint8_t, kUniverseSize> universe{};
    EXPECT_TRUE(out.sendUniverse(universe.data()));
    EXPECT_TRUE(node.waitFor(1));
    EXPECT_TRUE(prompter.asked.empty());
}

// A stored node address that is not four numbers ("10.0.0") gives no output,
// so DMX cues say so, instead of sending to another address.
TEST(ArtNet, AStoredAddressThatIsNotFourNumbersOpensNoOutput) {
    FakeNode node;
    ScriptedPrompter prompter;
    for (const char* stored : {"10.0.0", "10.0.0.0.1", "dimmers.local"}) {
        DmxOutput out(portsFor(node));
        EXPECT_FALSE(out.start(false, QString::fromLatin1(stored))) << stored;
        EXPECT_FALSE(out.isOpen()) << stored;
        EXPECT_TRUE(out.artNetActive()) << stored << ": Poll still works";
    }
    EXPECT_TRUE(prompter.asked.empty());
}

TEST(ArtNet, PortAlreadyTakenIsReportedAndSendsFailQuietly) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    FakeNode node;
    DmxOutput::Ports ports = portsFor(node);
    ports.artNetBind = holder.localPort();
    ScriptedPrompter prompter;
    DmxOutput out(ports);
    EXPECT_TRUE(out.start(false, QStringLiteral("127.0.0.1")));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].title, "Could not start ArtNet");
    EXPECT_EQ(prompter.asked[0].text,
              "The ArtNet port is already in use. You'll need to change it.");
    std::array<std::uint8_t, kUniverseSize> universe{};
    EXPECT_FALSE(out.sendUniverse(universe.data()));
    EXPECT_EQ(prompter.asked.size(), 1u);
    EXPECT_TRUE(out.poll(100).isEmpty());
}
