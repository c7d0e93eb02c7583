// What the operator is told when a Sound cue cannot be armed: one message per
// problem each time the cue is armed, also when arming loads a cue without a
// stop time (which reads its length) and when it follows a cue file read
// (which runs Stop All first).
#include <gtest/gtest.h>
#include <QFile>

#include "playback/Playlist.h"
#include "TransportFixture.h"

namespace tessaly::playback {
namespace {

using show::Col;

class ArmingMessages : public fixtures::TransportTest {
protected:
    QString eightBit(const QString& name) {
        QByteArray b;
        auto u32 = [&](quint32 v) {
            for (int i = 0; i < 4; ++i)
                b.append(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        auto u16 = [&](quint16 v) {
            b.append(static_cast<char>(v & 0xff));
            b.append(static_cast<char>(v >> 8));
        };
        const quint32 data = 2 * 4410;
        b.append("RIFF");
        u32(36 + data);
        b.append("WAVEfmt ");
        u32(16);
        u16(1);
        u16(2);
        u32(fixtures::kRate);
        u32(fixtures::kRate * 2);
        u16(2);
        u16(8);
        b.append("data");
        u32(data);
        b.append(QByteArray(static_cast<int>(data), static_cast<char>(160)));
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        return dir.filePath(name);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> t;
        for (const Message& m : prompts.asked)
            t.push_back(m.title.toStdString());
        return t;
    }
};

TEST_F(ArmingMessages, OneMessagePerProblemEachTimeTheCueIsArmed) {
    build(2);
    Playlist playlist(*player, *audio, table, view);
    player->setStopAll([this] { player->btnStopAllClick(); });
    tone(QStringLiteral("a.wav"), 0.1f, 0.1f, 0.5);
    QFile list(dir.filePath(QStringLiteral("list.m3u")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("gone.wav\na.wav\n");
    list.close();
    const struct {
        const char* name;
        QString file;
        std::string title;
    } cases[] = {
        {"8-bit file", eightBit(QStringLiteral("old.wav")), "Cue File problem"},
        {"missing file", dir.filePath(QStringLiteral("gone.wav")), "Missing Sound File"},
        {"playlist with a missing entry", list.fileName(), "Missing Playlist File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(0, Col::FileName, c.file);
        for (bool afterRead : {false, true}) {
            SCOPED_TRACE(afterRead ? "after a cue file read" : "selected");
            set(0, Col::StopTime, "0"); // arming reads the length
            prompts.asked.clear();
            player->state().stopAllPending = afterRead;
            arm(0);
            EXPECT_EQ(titles(), std::vector<std::string>{c.title});
        }
    }
}

} // namespace
} // namespace tessaly::playback
