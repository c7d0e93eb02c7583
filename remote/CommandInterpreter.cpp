#include "remote/CommandInterpreter.h"

#include <algorithm>
#include <exception>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Version.h"
#include "core/Wait.h"
#include "remote/RemoteHost.h"
#include "remote/UrlEncode.h"
#include "show/CueTable.h"

namespace tessaly::remote {

namespace {

const QChar RecordSeparator(30);

// Blanks and control characters at both ends go, as the program trims text.
QString TrimLow(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// 7-bit text: anything beyond becomes "?".
QByteArray Ascii(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?';
    return out;
}

} // namespace

CommandInterpreter::CommandInterpreter(RemoteHost& host, RemoteReplies& replies)
    : host_(host), replies_(replies) {}

void CommandInterpreter::setReplyTarget(const QString& host, int port) {
    replyHost_ = host;
    replyPort_ = port;
}

QString CommandInterpreter::versionReply() {
    return QStringLiteral("/reply/version RO Dodiraz Avuz ") + QString::fromLatin1(kVersion);
}

QString CommandInterpreter::cueListMessage(const show::CueTable& table) {
    QString message = QString::number(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        message += QLatin1Char('|');
        message += UrlEncode(table.description(r));
    }
    return message;
}

// --- Entry points of the transports ----------------------------------------

void CommandInterpreter::runCommand(const QString& text) {
    submit(text, false);
}

void CommandInterpreter::runPacket(const QString& text) {
    submit(text, true);
}

void CommandInterpreter::submit(const QString& text, bool packet) {
    if (depth_ >= kMaxDepth || boxesOpen_ > 0) {
        if (static_cast<int>(queue_.size()) < kMaxQueued)
            queue_.push_back({text, packet});
        else if (logLevel() > 0)
            Log(QStringLiteral("Remote command dropped (too many waiting): ") + text.left(64));
        return;
    }
    ++depth_;
    if (packet)
        Parsemsg(text);
    else
        ProcessMsg(text);
    --depth_;
    if (depth_ == 0)
        drainQueue();
}

void CommandInterpreter::drainQueue() {
    if (draining_)
        return;
    draining_ = true;
    while (!queue_.empty() && depth_ == 0 && boxesOpen_ == 0 && !applicationTerminating()) {
        const Pending p = queue_.front();
        queue_.pop_front();
        ++depth_;
        if (p.packet)
            Parsemsg(p.text);
        else
            ProcessMsg(p.text);
        --depth_;
    }
    draining_ = false;
}

// --- The interpreter ---------------------------------------------------------

void CommandInterpreter::messageError() {
    ++boxesOpen_;
    tell(QStringLiteral("Remote message error"),
         QStringLiteral("Message \"") + last_ + QStringLiteral("\"\n\rcould not be recognized."),
         MsgKind::Information);
    --boxesOpen_;
}

void CommandInterpreter::positionError() {
    ++boxesOpen_;
    ask(QStringLiteral("Remote position error"),
        QStringLiteral("Message \"") + last_ + QStringLiteral("\"\n\rcould not be recognized."),
        MsgKind::Error, BtnCancel, BtnCancel);
    --boxesOpen_;
}

void CommandInterpreter::setDoneAsPlay() {
    if (!replies_.webClientConnected())
        done_ = true;
}

int CommandInterpreter::resolveRow(const QString& argument, bool wholeNumberOnly) const {
    int n = -1;
    int whole = 0;
    double value = 0;
    const bool number = wholeNumberOnly ? TryIntOf(argument, whole) : TryFloatOf(argument, value);
    if (number) {
        n = wholeNumberOnly ? whole : (TryIntOf(argument, whole) ? whole : 0);
    } else {
        const int row = host_.table().rowOfCueCall(argument);
        n = row < 0 ? -1 : row + 1;
    }
    return std::max(n - 1, -1);
}

bool CommandInterpreter::selectAndPrepare(int row) {
    if (!host_.selectRow(row)) {
        messageError();
        done_ = true;
        return false;
    }
    host_.ClickCueList();
    return true;
}

void CommandInterpreter::reply(const QString& text, bool utf8) {
    replies_.sendUdpReply(utf8 ? text.toUtf8() : Ascii(text));
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString address = blank < 0 ? text : text.left(blank);
    const QString argument = blank < 0 ? QString() : text.mid(blank + 1);
    replies_.SendOSCMessage(address, argument, replyHost_, replyPort_);
}

void CommandInterpreter::ProcessMsg(const QString& s) {
    if (s.isEmpty())
        return;
    done_ = false;
    QString cmd = s.toLower();
    cmd.remove(QLatin1Char('\r'));
    cmd.remove(QLatin1Char('\n'));
    last_ = cmd;
    if (logLevel() > 0)
        Log(QStringLiteral("Process: ") + cmd);

    try {
        if (cmd.startsWith(QLatin1String("stop"))) {
            host_.btnStopAllClick();
            done_ = true;
        } else if (cmd.startsWith(QLatin1String("play"))) {
            const QString argument = TrimLow(cmd.mid(4));
            if (!argument.isEmpty()) {
                const int row = resolveRow(argument, false);
                if (row < 0) {
                    positionError();
                    return;
                }
                if (!host_.selectRow(row)) {
                    messageError();
                    done_ = true;
                    return;
                }
            }
            host_.ClickCueList();
            host_.PlayaFile(QStringLiteral("Remote"), false);
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1String("next"))) {
            if (!selectAndPrepare(host_.selectedRow() + 1))
                return;
            host_.PlayaFile(QStringLiteral("Remote"), false);
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1String("goto"))) {
            const int row = resolveRow(TrimLow(cmd.mid(4)), true);
            if (row < 0) {
                positionError();
                return;
            }
            if (!selectAndPrepare(row))
                return;
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1String("pause"))) {
            host_.btnPauseClick();
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1String("resume"))) {
            host_.btnNotClick();
            done_ = true;
        } else if (cmd.startsWith(QLatin1String("fade"))) {
            host_.FadeAllClick();
            done_ = true;
        } else if (cmd.startsWith(QLatin1String("ping"))) {
            reply(QStringLiteral("/reply/ping pong"), false);
            done_ = true;
        } else if (cmd.startsWith(QLatin1String("version"))) {
            reply(versionReply(), false);
            done_ = true;
        } else if (cmd.startsWith(QLatin1String("cuefile"))) {
            reply(QStringLiteral("/reply/cuefile \"") + host_.cueFilePath() + QLatin1Char('"'),
                  true);
            done_ = true;
        } else if (cmd.startsWith(QLatin1String("back"))) {
            if (!selectAndPrepare(host_.selectedRow() - 1))
                return;
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1Char('f')) && IsNumeric(cmd.mid(1))) {
            // Hot keys outside the table's 31 entries belong to no cue.
            const int key = IntOf(cmd.mid(1));
            if (host_.table().hotKeyRow(key) != -1)
                host_.PlayFkey(key);
            done_ = true;
        } else if (cmd.startsWith(QLatin1String("load"))) {
            if (replies_.webClientConnected())
                MakeRfile();
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1String("move"))) {
            const bool forward = TrimLow(cmd.mid(4)) == QLatin1String("+");
            if (host_.selectedIsVideo())
                host_.moveVideo(forward ? 100 : -100);
            else
                host_.moveSound(forward ? 10 : -10);
        } else {
            messageError();
            done_ = true;
        }
    } catch (const std::exception&) {
        messageError();
        done_ = true;
    }
}

void CommandInterpreter::Parsemsg(const QString& msg) {
    QString rest = msg;
    int commands = 0;
    qsizetype at = rest.indexOf(RecordSeparator);
    while (at >= 0) {
        if (++commands > kMaxCommandsPerPacket) {
            if (logLevel() > 0)
                Log(QStringLiteral("Remote packet cut after ") +
                    QString::number(kMaxCommandsPerPacket) + QStringLiteral(" commands"));
            return;
        }
        const QString piece = rest.left(at);
        rest = rest.mid(at + 1);
        done_ = false;
        ProcessMsg(piece);
        WaitUntil([this] { return done_; }, doneWaitMs_);
        if (applicationTerminating())
            return;
        at = rest.indexOf(RecordSeparator);
    }
    ProcessMsg(rest);
}

void CommandInterpreter::MakeRfile() {
    const bool load = last_ == QLatin1String("load");
    const QString message = load ? cueListMessage(host_.table()) : QString();
    replies_.sendToWebClients(message);
    if (logLevel() > 0)
        Log(message.left(32));
    if (load)
        webRemoteNext(host_.selectedRow());
}

void CommandInterpreter::webRemoteNext(int row) {
    if (replies_.webClientConnected() && host_.table().isRow(row))
        replies_.sendToWebClients(QStringLiteral("next") + QString::number(row));
}

void CommandInterpreter::greetWebClient(int client) {
    replies_.sendToWebClient(client, cueListMessage(host_.table()));
    const int row = host_.selectedRow();
    if (host_.table().isRow(row))
        replies_.sendToWebClient(client, QStringLiteral("next") + QString::number(row));
}

} // namespace tessaly::remote
