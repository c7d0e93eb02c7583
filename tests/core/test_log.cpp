// The log as a show uses it: lines beside the open show, in the file the
// folder already has, whatever happens to that file meanwhile, and never a
// point where the rest of the program runs in the middle of a handler.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include "core/Log.h"
#include "support/CueFixtures.h"
#include "support/FileSizeLimit.h"

using namespace tessaly;

namespace {

// Runs each test in a folder of its own, as the program runs in the show's
// folder, and collects what the log reports as failures.
class LogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        setLogFailureHandler([this](const QString& text) { failures_ << text; });
    }
    void TearDown() override {
        setLogFailureHandler(nullptr);
        closeLog();
        QDir::setCurrent(old_);
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    static QStringList lines(const QString& file) {
        return QString::fromLatin1(test::readFile(file)).split("\r\n", Qt::SkipEmptyParts);
    }

    QTemporaryDir dir_;
    QString old_;
    QStringList failures_;
};

} // namespace

TEST_F(LogFolder, LinesKeepTheirFormAndGoToTheFileTheFolderHasInAnyCase) {
    ASSERT_TRUE(test::writeFile(path("logfile.TXT"), "first\r\n"));
    Log("Main loaded.");
    Log(QString::fromUtf8("Playing 3 \u00e9t\u00e9 \u20ac")); // 8-bit text, as the show's names
    EXPECT_FALSE(QFile::exists(path("LogFile.txt")));
    const QByteArray bytes = test::readFile(path("logfile.TXT"));
    EXPECT_TRUE(bytes.endsWith(" - Playing 3 \xe9t\xe9 \x80\r\n")) << bytes.toStdString();
    const QStringList all = lines(path("logfile.TXT"));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], "first");
    const QRegularExpression form(R"(^\d\d:\d\d:\d\d\.\d\d\d - Main loaded\.$)");
    EXPECT_TRUE(form.match(all[1]).hasMatch()) << all[1].toStdString();
    EXPECT_TRUE(failures_.isEmpty());
}

// The current folder follows the open show: a second show's lines go beside
// it, and the first show's file is found again when it is opened again.
TEST_F(LogFolder, FollowsTheShowFolder) {
    QTemporaryDir other;
    Log("in the first show");
    ASSERT_TRUE(QDir::setCurrent(other.path()));
    Log("in the second show");
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    Log("back in the first");
    const QStringList first = lines(path("LogFile.txt"));
    ASSERT_EQ(first.size(), 2);
    EXPECT_TRUE(first[1].endsWith(" - back in the first"));
    const QStringList second = lines(QDir(other.path()).filePath("LogFile.txt"));
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0].endsWith(" - in the second show"));
}

// Someone tidies the show folder during the show: the log goes on in a new
// file under its name, and a renamed file keeps what it had.
TEST_F(LogFolder, ARemovedOrRenamedLogIsCreatedAgainAtTheNextLine) {
    Log("one");
    ASSERT_TRUE(QFile::remove(path("LogFile.txt")));
    Log("two");
    ASSERT_EQ(lines(path("LogFile.txt")).size(), 1);
    EXPECT_TRUE(lines(path("LogFile.txt"))[0].endsWith(" - two"));

    ASSERT_TRUE(QFile::rename(path("LogFile.txt"), path("old-log.txt")));
    Log("three");
    EXPECT_EQ(lines(path("old-log.txt")).size(), 1);
    ASSERT_EQ(lines(path("LogFile.txt")).size(), 1);
    EXPECT_TRUE(lines(path("LogFile.txt"))[0].endsWith(" - three"));
    EXPECT_TRUE(failures_.isEmpty());
}

// A full disk: told once, every line after it returns at once, and the log
// takes lines again once there is room.
TEST_F(LogFolder, AFullDiskIsReportedOnceAndNeverHoldsTheCaller) {
    Log("before the disk filled");
    const qint64 size = QFileInfo(path("LogFile.txt")).size();
    {
        test::FileSizeLimit full(static_cast<rlim_t>(size));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 200; ++i)
            Log(QStringLiteral("lost line %1").arg(i));
        EXPECT_LT(t.elapsed(), 1000); // no waiting for the disk (200 lines)
    }
    ASSERT_EQ(failures_.size(), 1);
    EXPECT_TRUE(failures_[0].contains("LogFile.txt")) << failures_[0].toStdString();
    Log("after room was made");
    const QStringList all = lines(path("LogFile.txt"));
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[1].endsWith(" - after room was made"));
    EXPECT_EQ(failures_.size(), 1);
}

// A log that cannot be opened at all (here its name is taken by a folder):
// told once, and the show's handlers are not slowed by trying again.
TEST_F(LogFolder, ALogThatCannotBeOpenedIsReportedOnce) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("LogFile.txt"));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 1000; ++i)
        Log("nowhere to go");
    EXPECT_LT(t.elapsed(), 1000);
    ASSERT_EQ(failures_.size(), 1);
    EXPECT_TRUE(failures_[0].startsWith("Cannot write the log file")) << failures_[0].toStdString();
}

// What the old log allowed: a datagram or a timer that was due while a
// handler logged ran inside that handler. Now they run after it returns.
TEST_F(LogFolder, NothingElseRunsWhileALineIsLogged) {
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    int datagramsHandled = 0;
    QObject::connect(&receiver, &QUdpSocket::readyRead, [&] {
        while (receiver.hasPendingDatagrams()) {
            receiver.receiveDatagram();
            ++datagramsHandled;
        }
    });
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    QUdpSocket sender;
    sender.writeDatagram("play 1", QHostAddress::LocalHost, receiver.localPort());
    QElapsedTimer t;
    t.start();
    while (!receiver.hasPendingDatagrams() && t.elapsed() < 2000)
        ; // the datagram has arrived at the socket; nothing has handled it yet

    // The handler of a GO, logging as it goes.
    for (int i = 0; i < 20; ++i)
        Log(QStringLiteral("Playing %1").arg(i));
    EXPECT_EQ(datagramsHandled, 0);
    EXPECT_FALSE(timerRan);

    QCoreApplication::processEvents(); // the handler returned: now they run
    EXPECT_EQ(datagramsHandled, 1);
    EXPECT_TRUE(timerRan);
}
