// Edits that move records against a disk that fills up and a process that is
// killed mid-edit: the show on disk is always the old one or the new one.
#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sys/wait.h>
#include <unistd.h>

#include "show/CueListEdit.h"
#include "show/CueMove.h"
#include "support/CueFixtures.h"
#include "support/FileSizeLimit.h"

using namespace tessaly;
using namespace tessaly::show;
using test::RawRecord;

namespace {
CueRecord toRecord(const RawRecord& raw) {
    CueRecord r;
    std::memcpy(r.bytes().data(), raw.b.constData(), kRecordSize);
    return r;
}

QByteArray showOf(int cues) {
    std::vector<RawRecord> recs;
    for (int i = 0; i < cues; ++i)
        recs.push_back(RawRecord::sound(QByteArray("C") + QByteArray::number(i), "a.wav"));
    return test::joinRecords(recs);
}

// The descriptions of a cue file's records, in order.
QStringList descriptions(const QByteArray& bytes) {
    QStringList out;
    for (int i = 0; i + kRecordSize <= bytes.size(); i += kRecordSize)
        out << QString::fromLatin1(bytes.mid(i + 1, static_cast<unsigned char>(bytes[i])));
    return out;
}
} // namespace

// A write that fails part way (here the file size limit, as a full disk does)
// leaves every edit's show exactly as it was, still open, with a message.
TEST(EditOnDisk, AFailedWriteLeavesTheOldShow) {
    using Op = std::function<bool(CueFile&, QString*)>;
    Scratchpad single, range;
    single.single = toRecord(RawRecord::sound("P", "p.wav"));
    single.hasSingle = true;
    range.count = 3;
    range.rangeCopied = true;
    for (int k = 0; k < 3; ++k)
        range.records[k] = toRecord(RawRecord::sound("R", "r.wav"));
    const CueRecord added = toRecord(RawRecord::sound("New", "n.wav"));
    const struct {
        const char* name;
        Op op;
    } cases[] = {
        {"insert", [&](CueFile& f, QString* e) { return insertCue(f, 2, added, e); }},
        {"make room", [&](CueFile& f, QString* e) { return makeRoomForInsert(f, 2, e); }},
        {"append",
         [&](CueFile& f, QString* e) {
             return appendCues(f, {added, added}, e);
         }},
        {"delete", [&](CueFile& f, QString* e) { return deleteCue(f, 1, e); }},
        {"delete range", [&](CueFile& f, QString* e) { return deleteCueRange(f, 1, 5, e); }},
        {"paste", [&](CueFile& f, QString* e) { return pasteCues(f, single, 3, e); }},
        {"paste range", [&](CueFile& f, QString* e) { return pasteCues(f, range, 3, e); }},
        {"renumber", [&](CueFile& f, QString* e) { return renumberCueCalls(f, 10, e); }},
        {"move up", [&](CueFile& f, QString* e) { return moveCueUp(f, 30, e); }},
        {"move down", [&](CueFile& f, QString* e) { return moveCueDown(f, 30, e); }},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("show.cue");
    const QByteArray before = showOf(40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::writeFile(path, before));
        CueFile file;
        ASSERT_TRUE(file.open(path));
        QString error;
        {
            // Room for less than half the show: records past the middle
            // cannot be written.
            test::FileSizeLimit full(before.size() / 2);
            EXPECT_FALSE(c.op(file, &error));
        }
        EXPECT_TRUE(error.contains("File too large")) << error.toStdString();
        EXPECT_TRUE(error.endsWith("The cue file is unchanged.")) << error.toStdString();
        EXPECT_EQ(test::readFile(path), before);
        EXPECT_EQ(file.count(), 40);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString(), "show.cue");
        EXPECT_TRUE(c.op(file, &error)) << error.toStdString(); // with room it works
        file.close();
    }
}

// A process killed at any moment of a paste leaves the show it had before or
// the show with the cue pasted: never a cue duplicated by a half-done shift.
TEST(EditOnDisk, KillDuringPasteLeavesTheOldOrTheNewShow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("show.cue");
    const int kCues = 400;
    QStringList original;
    for (int i = 0; i < kCues; ++i)
        original << QStringLiteral("C%1").arg(i);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(test::writeFile(path, showOf(kCues)));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Pastes in the middle of the show until it is killed.
            CueFile file;
            if (!file.open(path))
                ::_exit(1);
            Scratchpad pad;
            pad.single = toRecord(RawRecord::sound("P", "p.wav"));
            pad.hasSingle = true;
            for (;;)
                pasteCues(file, pad, kCues / 2);
        }
        ::usleep(5000 + QRandomGenerator::global()->bounded(40000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const QByteArray after = test::readFile(path);
        ASSERT_EQ(after.size() % kRecordSize, 0);
        QStringList cues = descriptions(after);
        const qsizetype pasted = cues.removeAll(QStringLiteral("P"));
        EXPECT_EQ(cues, original) << "after " << pasted << " pastes";
        // Half-written new shows are left under their temporary names only.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            if (name != QLatin1String("show.cue"))
                QFile::remove(dir.filePath(name));
    }
}
