// The files of the remote endpoints: the Stream Deck status file and the pid
// file by which a running web remote program is found again.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/Wait.h"
#include "remote/StreamDeck.h"
#include "remote/WebRemoteProgram.h"

using namespace tessaly;
using namespace tessaly::remote;

TEST(StreamDeck, TwoLinesByMode) {
    EXPECT_EQ(StreamDeckText(1, 4, QStringLiteral("q5")), QByteArray("Cue\r\n5\r\n"));
    EXPECT_EQ(StreamDeckText(2, 4, QStringLiteral("q12")), QByteArray("Q\r\n12\r\n"));
    EXPECT_EQ(StreamDeckText(2, 0, QStringLiteral("intro music")),
              QByteArray("I\r\nNTRO MUSIC\r\n"));
    EXPECT_EQ(StreamDeckText(2, 0, QStringLiteral("x")), QByteArray("X\r\n\r\n"));
    EXPECT_EQ(StreamDeckText(0, 3, QStringLiteral("q1")), QByteArray());

    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(StreamDeckFileName));
    EXPECT_TRUE(SendStreamDeck(dir.path(), 0, 1, QStringLiteral("q2")));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(SendStreamDeck(dir.path(), 1, 1, QStringLiteral("q2")));
    EXPECT_TRUE(SendStreamDeck(dir.path(), 2, 1, QStringLiteral("q2")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Q\r\n2\r\n"));
}

TEST(WebRemoteProgram, StartedOnceFoundAgainAndEnded) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("VXPremote"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nwhile true; do sleep 0.2; done\n");
    }
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString pidFile = dir.filePath(QStringLiteral("VXPremote.pid"));

    WebRemoteProgram first(program, pidFile);
    EXPECT_FALSE(first.isRunning());
    ASSERT_TRUE(first.start());
    EXPECT_TRUE(first.isRunning());
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 pid = f.readAll().trimmed().toLongLong();
    f.close();
    ASSERT_GT(pid, 0);
    // A later session finds the copy through the pid file and starts no other.
    WebRemoteProgram later(program, pidFile);
    EXPECT_TRUE(IsWebRemoteProcess(pid));
    EXPECT_TRUE(later.isRunning());
    EXPECT_TRUE(later.start());

    first.closeAndWait(3000);
    EXPECT_FALSE(first.isRunning());
    EXPECT_FALSE(QFileInfo::exists(pidFile));
    EXPECT_FALSE(IsWebRemoteProcess(pid));

    // No program beside ours: nothing starts, and the reason is given.
    WebRemoteProgram missing(dir.filePath(QStringLiteral("nothing")), pidFile);
    QString error;
    EXPECT_FALSE(missing.start(&error));
    EXPECT_FALSE(error.isEmpty());
}
