// Mixer cues as the desk receives them: a UDP socket on 127.0.0.1 stands in
// for the mixer and every datagram is compared byte by byte.
#include <gtest/gtest.h>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "core/Wait.h"
#include "remote/mixer/MixerControl.h"
#include "remote/OscBytes.h"
#include "remote/UdpEndpoints.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::remote;
using namespace tessaly::remote::test;

namespace {

// "/ch/NN/mix/on" (13 characters, 3 NULs), ",i", the value big-endian.
QByteArray channelOn(int channel, int on) {
    return QByteArray("/ch/") + QByteArray::number(channel).rightJustified(2, '0') +
           Str("/mix/on\0\0\0", 10) + Str(",i\0\0", 4) + Be32(static_cast<quint32>(on));
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desk.bind(QHostAddress::LocalHost, 0));
        udp.setMixerTarget(QStringLiteral("127.0.0.1"), desk.localPort());
    }
    // Everything the desk received since the last call.
    std::vector<QByteArray> received(std::size_t expected) {
        std::vector<QByteArray> got;
        if (expected == 0) {
            Wait(150); // what is sent comes within that on 127.0.0.1
            while (desk.hasPendingDatagrams())
                got.push_back(desk.receiveDatagram().data());
            return got;
        }
        WaitUntil(
            [&] {
                while (desk.hasPendingDatagrams())
                    got.push_back(desk.receiveDatagram().data());
                return got.size() >= expected;
            },
            3000);
        Wait(50);
        while (desk.hasPendingDatagrams())
            got.push_back(desk.receiveDatagram().data());
        return got;
    }
    // A cue prepared (ParseMutes) and played (sendCue), as arming and GO do.
    bool play(const QString& text) {
        const bool ok = mixer.ParseMutes(text);
        mixer.sendCue(text);
        return ok;
    }

    tessaly::test::ScriptedPrompter boxes;
    QUdpSocket desk;
    UdpEndpoints udp;
    int start = 1, end = 8;
    MixerControl mixer{[this](const QString& t) { udp.sendMixerText(t); },
                       [this] { return std::pair<int, int>(start, end); }};
};

TEST_F(MixerTest, AChannelListSwitchesTheRangeInChannelOrder) {
    ASSERT_TRUE(play(QStringLiteral("1,3-5")));
    const std::vector<QByteArray> got = received(8);
    ASSERT_EQ(got.size(), 8u);
    const int on[8] = {1, 0, 1, 1, 1, 0, 0, 0};
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(got[n - 1].toHex(' '), channelOn(n, on[n - 1]).toHex(' ')) << "channel " << n;

    // "none" sends the same states again; blanks and empty items change nothing.
    ASSERT_TRUE(play(QStringLiteral("None")));
    const std::vector<QByteArray> again = received(8);
    ASSERT_EQ(again.size(), 8u);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(again[n - 1], got[n - 1]) << "channel " << n;
    ASSERT_TRUE(play(QStringLiteral(" 1 , 3 - 5 ,,")));
    const std::vector<QByteArray> spaced = received(8);
    ASSERT_EQ(spaced.size(), 8u);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(spaced[n - 1], got[n - 1]) << "channel " << n;
    EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(MixerTest, RawCommandsGoOutAsWritten) {
    ASSERT_TRUE(play(QStringLiteral("/ch/01/mix/fader ,f 0.75;/ch/02/mix/on ,i 0")));
    EXPECT_TRUE(mixer.raw());
    const std::vector<QByteArray> got = received(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(
        got[0].toHex(' '),
        (Str("/ch/01/mix/fader\0\0\0\0", 20) + Str(",f\0\0", 4) + Hex("3f 40 00 00")).toHex(' '));
    EXPECT_EQ(got[1].toHex(' '), channelOn(2, 0).toHex(' '));
}

TEST_F(MixerTest, ItemsThatAreNoChannelAreRefusedByNameAndSendNothing) {
    ASSERT_TRUE(play(QStringLiteral("2")));
    ASSERT_EQ(received(8).size(), 8u);
    // The cue text and the item its message names.
    const std::pair<const char*, const char*> bad[] = {
        {"1,3-1", "3-1"},
        {"1,1-99", "1-99"},
        {"1,0", "0"},
        {"1,33", "33"},
        {"1,x", "x"},
        {"1,1.5", "1.5"},
        {"1,4-", "4-"},
        {"1,-2", "-2"},
        // A raw command without the blank before "," is read as a channel list.
        {"/ch/01/mix/on,i 1", "/ch/01/mix/on"}};
    for (const auto& [text, item] : bad) {
        boxes.asked.clear();
        EXPECT_FALSE(play(QString::fromLatin1(text))) << text;
        ASSERT_EQ(boxes.asked.size(), 1u) << text;
        EXPECT_EQ(boxes.asked[0].title, QStringLiteral("Mixer Command problem"));
        EXPECT_TRUE(boxes.asked[0].text.startsWith(QStringLiteral("\"") +
                                                   QString::fromLatin1(item) +
                                                   QStringLiteral("\" is not a mixer channel.")))
            << boxes.asked[0].text.toStdString();
        EXPECT_TRUE(received(0).empty()) << text;
    }
    // The last good cue's states are still there for "none".
    ASSERT_TRUE(play(QStringLiteral("none")));
    const std::vector<QByteArray> got = received(8);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0], channelOn(1, 0));
    EXPECT_EQ(got[1], channelOn(2, 1));
}

TEST_F(MixerTest, ARangeStartingAtZeroSendsFromChannelOne) {
    start = 0;
    end = 3;
    ASSERT_TRUE(play(QStringLiteral("3")));
    const std::vector<QByteArray> got = received(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], channelOn(1, 0));
    EXPECT_EQ(got[2], channelOn(3, 1));
    EXPECT_EQ(MixerControl::channelAddress(5), QStringLiteral("/ch/05/mix/on ,i "));
}

} // namespace
