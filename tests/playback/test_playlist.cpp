// Playlist cues through the real engine on a WAV capture device: each entry
// is a tone of its own level, so the order in which they were played is read
// back from the capture file.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <cmath>
#include <vector>

#include "playback/Playlist.h"
#include "TransportFixture.h"

namespace tessaly::playback {
namespace {

using fixtures::Envelope;
using show::Col;

class PlaylistTest : public fixtures::TransportTest {
protected:
    // Row 0 plays `playlist.m3u`, row 1 is a plain cue after it.
    void buildShow() {
        build(2);
        set(0, Col::FileName, dir.filePath(QStringLiteral("playlist.m3u")));
        playlist = std::make_unique<Playlist>(*player, *audio, table, view);
    }
    void writeList(const QString& text) {
        QFile f(dir.filePath(QStringLiteral("playlist.m3u")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // Entry tones: 0.4 s at a level of their own.
    void entry(const QString& name, float level) { tone(name, level, level, 0.4); }

    // The levels heard from f0 on, in order: runs of 10 ms windows near one of
    // `levels`, each run counted once; silence and ramps are left out.
    static std::vector<float> order(const Envelope& e, std::uint64_t f0, double seconds,
                                    const std::vector<float>& levels) {
        std::vector<float> out;
        float last = -1;
        int run = 0;
        for (double t = 0; t < seconds; t += 0.01) {
            const double v = e.at(f0, t, 0);
            float match = -1;
            for (float l : levels)
                if (std::fabs(v - l) < 0.02)
                    match = l;
            if (match < 0) {
                last = -1;
                run = 0;
                continue;
            }
            run = match == last ? run + 1 : 1;
            last = match;
            // Three windows in a row: a plateau, not a ramp passing through.
            if (run == 3)
                out.push_back(match);
        }
        return out;
    }
    // The capture file; the playlist goes before the player it hooks into.
    Envelope heardList() {
        playlist.reset();
        return heard();
    }
    bool rowClear(int row) const {
        const show::RowRuntime& rt = table.runtime(row);
        return !rt.active && rt.source == 0 && rt.mixer == 0;
    }
    int asked(const QString& title) const {
        int n = 0;
        for (const Message& m : prompts.asked)
            n += m.title == title;
        return n;
    }

    std::unique_ptr<Playlist> playlist;
};

TEST_F(PlaylistTest, PlaysEntriesInOrderInOneRowThenAdvances) {
    buildShow();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    entry(QStringLiteral("a.wav"), 0.1f);
    entry(QStringLiteral("sub/b.wav"), 0.2f);
    entry(QStringLiteral("c.wav"), 0.3f);
    // Comment lines, a Windows-style relative entry in other letter case, an
    // absolute one, CR LF line ends.
    writeList(QStringLiteral("#EXTM3U\r\n#EXTINF:1,First\r\na.wav\r\n\r\n#EXTINF:1,Second\r\n"
                             "SUB\\B.WAV\r\n") +
              dir.filePath(QStringLiteral("c.wav")) + QStringLiteral("\r\n#EXTINF:0,trailer\r\n"));
    set(0, Col::Advance, QStringLiteral("1")); // advance at the end
    arm(0);
    ASSERT_NE(table.runtime(0).mixer, 0u);
    const std::uint64_t f0 = go();
    ASSERT_TRUE(table.runtime(0).active);

    // The row stays active through every entry, then ends and the show moves on.
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 4000));
    EXPECT_TRUE(WaitUntil([&] { return player->state().selectedRow == 1; }, 1000));
    EXPECT_TRUE(rowClear(0));
    EXPECT_EQ(view.colors[0], show::LineColor::Blue);
    EXPECT_FALSE(playlist->isOpen());
    EXPECT_TRUE(prompts.asked.empty());

    const Envelope e = heardList();
    EXPECT_EQ(order(e, f0, 2.0, {0.1f, 0.2f, 0.3f}), (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

// A relative entry is found in the program's current folder (the cue file's)
// first, and beside the playlist when it is not there.
TEST_F(PlaylistTest, RelativeEntriesAreLookedForInTheCueFolderThenBesideTheList) {
    build(1);
    player->setCueFolder(dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("lists")));
    entry(QStringLiteral("a.wav"), 0.1f);
    entry(QStringLiteral("lists/a.wav"), 0.4f);
    entry(QStringLiteral("lists/b.wav"), 0.2f);
    QFile f(dir.filePath(QStringLiteral("lists/show.m3u")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a.wav\nb.wav\n");
    f.close();
    set(0, Col::FileName, QStringLiteral("lists/show.m3u"));
    playlist = std::make_unique<Playlist>(*player, *audio, table, view);
    arm(0);
    const std::uint64_t f0 = go();
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 4000));
    EXPECT_TRUE(prompts.asked.empty());
    const Envelope e = heardList();
    EXPECT_EQ(order(e, f0, 1.2, {0.1f, 0.2f, 0.4f}), (std::vector<float>{0.1f, 0.2f}));
}

// An entry that goes missing while the list plays is passed over, pass after
// pass, and the operator is told once, without a box.
TEST_F(PlaylistTest, EntryMissingWhilePlayingIsToldOnceAndPassedOver) {
    buildShow();
    entry(QStringLiteral("a.wav"), 0.1f);
    entry(QStringLiteral("b.wav"), 0.3f);
    writeList(QStringLiteral("a.wav\ngone.wav\nb.wav\n"));
    set(0, Col::LoopMode, QStringLiteral("1"));
    arm(0);
    const std::uint64_t f0 = go();
    waitPlayed(f0, 1.9); // two passes and a bit
    EXPECT_TRUE(table.runtime(0).active);
    player->StopPlay(0);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(view.notices, std::vector<QString>{"Missing File: Unable to find gone.wav. It was "
                                                 "skipped; please check your playlist."});
    const Envelope e = heardList();
    const std::vector<float> heardOrder = order(e, f0, 1.9, {0.1f, 0.3f});
    ASSERT_GE(heardOrder.size(), 4u);
    EXPECT_EQ(std::vector<float>(heardOrder.begin(), heardOrder.begin() + 4),
              (std::vector<float>{0.1f, 0.3f, 0.1f, 0.3f}));
}

TEST_F(PlaylistTest, LoopModeOneStartsAgainAtTheFirstEntry) {
    buildShow();
    entry(QStringLiteral("a.wav"), 0.1f);
    entry(QStringLiteral("b.wav"), 0.3f);
    writeList(QStringLiteral("a.wav\nb.wav\n"));
    set(0, Col::LoopMode, QStringLiteral("1"));
    arm(0);
    const std::uint64_t f0 = go();
    // Two passes and a bit: still the same row, still playing.
    Wait(1900);
    EXPECT_TRUE(table.runtime(0).active);
    EXPECT_EQ(player->state().selectedRow, 0);
    player->StopPlay(0);
    EXPECT_FALSE(table.runtime(0).active);

    const Envelope e = heardList();
    const std::vector<float> heardOrder = order(e, f0, 1.9, {0.1f, 0.3f});
    ASSERT_GE(heardOrder.size(), 4u);
    EXPECT_EQ(std::vector<float>(heardOrder.begin(), heardOrder.begin() + 4),
              (std::vector<float>{0.1f, 0.3f, 0.1f, 0.3f}));
}

TEST_F(PlaylistTest, MissingAndNonAudioEntriesArePassedOver) {
    buildShow();
    entry(QStringLiteral("a.wav"), 0.1f);
    entry(QStringLiteral("b.wav"), 0.3f);
    QFile text(dir.filePath(QStringLiteral("notes.wav")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a sound at all\n");
    text.close();
    // Before the first playable entry and between entries.
    writeList(QStringLiteral("gone.wav\nnotes.wav\na.wav\nalso-gone.mp3\nnotes.wav\nb.wav\n"));
    set(0, Col::Advance, QStringLiteral("1"));
    arm(0);
    const std::uint64_t f0 = go();
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 4000));
    EXPECT_TRUE(rowClear(0));
    // The missing entry before the first one is reported at arming, in a box;
    // the one between entries is passed over with a notice, no box.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Missing Playlist File");
    EXPECT_TRUE(prompts.asked[0].text.contains(QLatin1String("gone.wav")));
    EXPECT_EQ(view.notices,
              std::vector<QString>{"Missing File: Unable to find also-gone.mp3. It was skipped; "
                                   "please check your playlist."});

    const Envelope e = heardList();
    EXPECT_EQ(order(e, f0, 1.5, {0.1f, 0.3f}), (std::vector<float>{0.1f, 0.3f}));
}

TEST_F(PlaylistTest, FadeRunningWhenAnEntryEndsCarriesIntoTheNextAndEndsTheRow) {
    buildShow();
    entry(QStringLiteral("a.wav"), 0.4f);
    entry(QStringLiteral("b.wav"), 0.4f);
    entry(QStringLiteral("c.wav"), 0.3f);
    writeList(QStringLiteral("a.wav\nb.wav\nc.wav\n"));
    set(0, Col::Advance, QStringLiteral("1"));
    arm(0);
    const std::uint64_t f0 = go();
    Wait(200);
    // A long fade, still running when the first entry ends.
    ASSERT_TRUE(player->FadeRowOut(0, 3000, 0));
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 2000));
    EXPECT_TRUE(rowClear(0));

    const Envelope e = heardList();
    // The second entry fades to silence and the third is never heard: from
    // the middle of the second entry on, all is quiet.
    for (double t = 0.6; t < 1.6; t += 0.05)
        EXPECT_LT(e.at(f0, t, 0), 0.02) << "at " << t << " s";
}

TEST_F(PlaylistTest, LoopingListWhoseEntriesAllWentEndsTheRow) {
    buildShow();
    entry(QStringLiteral("a.wav"), 0.1f);
    writeList(QStringLiteral("a.wav\n"));
    set(0, Col::LoopMode, QStringLiteral("1"));
    set(0, Col::Advance, QStringLiteral("1"));
    arm(0);
    go();
    // The only entry disappears while it plays: the loop cannot go on.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("a.wav"))));
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 3000));
    EXPECT_TRUE(rowClear(0));
    EXPECT_EQ(asked(QStringLiteral("Playlist problem")), 1);
}

TEST_F(PlaylistTest, ListWithoutPlayableEntryIsReportedAndLeavesNoActiveRow) {
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"comments only", QStringLiteral("#EXTM3U\n#EXTINF:1,x\n\n")},
        {"all bad", QStringLiteral("gone.wav\nnotes.wav\n")},
    };
    buildShow();
    QFile text(dir.filePath(QStringLiteral("notes.wav")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a sound\n");
    text.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        writeList(c.text);
        arm(0);
        EXPECT_GE(asked(QStringLiteral("Playlist problem")), 1);
        EXPECT_TRUE(rowClear(0));
        go();
        Wait(100);
        EXPECT_FALSE(anyActive());
        EXPECT_FALSE(playlist->isOpen());
    }
}

} // namespace
} // namespace tessaly::playback
