/*
 * Turns remote text commands into the host's actions on the show and decides when each one runs.
 * submit is the gate for both transports: while holding, commands go to held_; otherwise they run
 * at once unless depth_ is at its bound, and then non-urgent ones go to queue_. run wraps each
 * command in asRemote, which counts depth_ and swaps in a prompter that turns boxes into notices.
 * continuePacket splits a packet, and when a piece leaves done_ clear it parks the rest in
 * waiting_. The 10 ms waitTimer_ drives checkWaits, which resumes parked packets and drains the
 * queue; endPending empties all three lists.
 */
#include "remote/CommandInterpreter.h"

#include <algorithm>
#include <exception>
#include <limits>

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

// Character 30 separates the commands of one packet.
const QChar RecordSeparator(30);

// Blanks and control characters at both ends go, as the program trims text.
QString TrimLow(const QString& text) {
    // Every code unit at or below 32 counts as blank, so "  12\t" trims to "12".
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
    : host_(host), replies_(replies) {
    // The timer runs only while something waits or is queued: submit and continuePacket start it,
    // and checkWaits and endPending stop it.
    waitTimer_.setInterval(10);
    QObject::connect(&waitTimer_, &QTimer::timeout, [this] { checkWaits(); });
}

void CommandInterpreter::setReplyTarget(const QString& host, int port) {
    replyHost_ = host;
    replyPort_ = port;
}

QString CommandInterpreter::versionReply() {
    return QStringLiteral("/reply/version RO Dodiraz Avuz ") + QString::fromLatin1(kVersion);
}

QString CommandInterpreter::cueListMessage(const show::CueTable& table) {
    // The count comes first, so an empty table gives just "0" and two rows give "2|first|second"
    // in encoded form.
    QString message = QString::number(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        message += QLatin1Char('|');
        message += UrlEncode(table.description(r));
    }
    return message;
}

// --- Entry points of the transports ----------------------------------------

namespace {
// "stop", "fade" and "pause" act on what is playing and run at once.
bool isUrgent(const QString& text) {
    // Only the first piece of a packet decides, trimmed and lower-cased, so "PAUSE" and "stopall"
    // are both urgent.
    const QString first = text.section(RecordSeparator, 0, 0).trimmed().toLower();
    return first.startsWith(QLatin1String("stop")) || first.startsWith(QLatin1String("fade")) ||
           first.startsWith(QLatin1String("pause"));
}
// Only separators: every piece is empty and nothing would run after a wait.
bool onlySeparators(const QString& text) {
    for (const QChar c : text)
        if (c != RecordSeparator)
            return false;
    return true;
}
} // namespace

void CommandInterpreter::setCommandDone(bool done) {
    // doneSerial_ only grows, so a parked packet that recorded the serial still sees a set that
    // was cleared again before the timer looked.
    done_ = done;
    if (done)
        ++doneSerial_;
}

bool CommandInterpreter::ending() const {
    return ended_ || applicationTerminating();
}

void CommandInterpreter::runCommand(const QString& text) {
    submit(text, false);
}

void CommandInterpreter::runPacket(const QString& text) {
    submit(text, true);
}

void CommandInterpreter::holdCommands() {
    holding_ = true;
}

void CommandInterpreter::releaseCommands() {
    if (!holding_)
        return;
    holding_ = false;
    if (logLevel() > 0)
        Log(QStringLiteral("Remote commands taken from now on (") + QString::number(held_.size()) +
            QStringLiteral(" waited for the show") +
            (heldDropped_ > 0
                 ? QStringLiteral(", ") + QString::number(heldDropped_) + QStringLiteral(" dropped")
                 : QString()) +
            QStringLiteral(")"));
    // The dropped count is reported once, then starts again for the next hold.
    heldDropped_ = 0;
    if (held_.empty())
        return;
    // From the event loop, never inside the caller (the window's start-up).
    QTimer::singleShot(0, &waitTimer_, [this] {
        while (!held_.empty() && !holding_ && !ending()) {
            const Pending p = held_.front();
            held_.pop_front();
            submit(p.text, p.packet);
        }
    });
}

void CommandInterpreter::submit(const QString& text, bool packet) {
    if (ending())
        return;
    if (holding_) {
        // Past kMaxHeld (64) commands are only counted, and the count is logged at release.
        if (static_cast<int>(held_.size()) < kMaxHeld)
            held_.push_back({text, packet, {}});
        else
            ++heldDropped_;
        return;
    }
    const bool urgent = isUrgent(text);
    // Urgent commands may nest up to 16 deep and others up to 4: at depth 4 a "play" queues while
    // a "stop" still runs.
    if (urgent ? depth_ >= kMaxUrgentDepth : depth_ >= kMaxDepth) {
        if (!urgent && static_cast<int>(queue_.size()) < kMaxQueued) {
            Pending p{text, packet, {}};
            // The clock starts when the command is queued, so drainQueue can drop it after 2000
            // ms.
            p.since.start();
            queue_.push_back(std::move(p));
            waitTimer_.start();
        } else if (logLevel() > 0) {
            Log(QStringLiteral("Remote command dropped (too many running): ") + text.left(64));
        }
        return;
    }
    run(text, packet);
    // Once run returns, depth_ is one lower again, so queued commands can run now instead of on
    // the next tick.
    drainQueue();
}

namespace {
// While a remote command runs, what it leads to that would tell the operator
// something in a box (a cue that cannot be armed or played, a speaker set-up
// that does not fit) is said in the window's notice instead: it came over the
// network, and a box would take the operator's next key. Questions still ask.
class RemoteBoxes final : public Prompter {
public:
    RemoteBoxes(Prompter& outer, const CommandInterpreter::NoticeSink& sink)
        : outer_(outer), sink_(sink) {}
    MsgButton ask(const Message& m) override {
        // Yes/No questions still reach the operator through the outer prompter.
        if (m.buttons & (BtnYes | BtnNo))
            return outer_.ask(m);
        if (logLevel() > 0)
            Log(m.title + QStringLiteral(": ") + QString(m.text).replace(QLatin1Char('\n'), ' '));
        if (sink_)
            sink_(m.title, m.text);
        // Returning the default button, or OK when there is none, lets the caller carry on as if
        // the operator had answered.
        return m.defaultButton == NoButton ? BtnOk : m.defaultButton;
    }

private:
    Prompter& outer_;
    // This refers to the interpreter's noticeSink_, which outlives each RemoteBoxes made on the
    // stack in asRemote.
    const CommandInterpreter::NoticeSink& sink_;
};
} // namespace

void CommandInterpreter::asRemote(const std::function<void()>& command) {
    Prompter& outer = prompter();
    // When nested, outer is the enclosing RemoteBoxes, so a question passes down the chain to the
    // original prompter.
    RemoteBoxes boxes(outer, noticeSink_);
    installPrompter(&boxes);
    ++depth_;
    command();
    --depth_;
    installPrompter(&outer);
}

void CommandInterpreter::run(const QString& text, bool packet) {
    asRemote([&] {
        if (packet)
            Parsemsg(text);
        else
            ProcessMsg(text);
    });
}

void CommandInterpreter::drainQueue() {
    // A queued command run here can come back into submit from inside the show's own waits; the
    // flag stops that inner call from draining the same queue again.
    if (draining_)
        return;
    draining_ = true;
    // When depth_ reaches kMaxDepth, the rest of the queue stays for the timer.
    while (!queue_.empty() && depth_ < kMaxDepth && !ending()) {
        const Pending p = queue_.front();
        queue_.pop_front();
        // A command queued 2.5 s ago is skipped with a log line instead of run.
        if (p.since.hasExpired(kQueuedExpiryMs)) {
            if (logLevel() > 0)
                Log(QStringLiteral("Remote command dropped (waited too long): ") + p.text.left(64));
            continue;
        }
        run(p.text, p.packet);
    }
    draining_ = false;
}

void CommandInterpreter::endPending() {
    ended_ = true;
    const std::size_t n = waiting_.size() + queue_.size() + held_.size();
    waiting_.clear();
    queue_.clear();
    held_.clear();
    waitTimer_.stop();
    if (n > 0 && logLevel() > 0)
        Log(QStringLiteral("Remote commands ended unrun: ") + QString::number(n));
}

void CommandInterpreter::checkWaits() {
    // Once the program is ending, every pending command is dropped and the timer stops.
    if (ending()) {
        endPending();
        return;
    }
    // A packet resumes once the flag was set since it began to wait, or its
    // wait is over; as a command it nests no deeper than any other.
    for (std::size_t i = 0; i < waiting_.size() && depth_ < kMaxDepth;) {
        const WaitingPacket& w = waiting_[i];
        // A packet keeps waiting only while done_ is clear, the serial has not moved since it was
        // parked and its deadline has not passed. One parked at serial 7 resumes when a command
        // sets the flag (serial 8), even if another command clears it before the next tick.
        if (!done_ && w.doneSerial == doneSerial_ && !w.deadline.hasExpired()) {
            ++i;
            continue;
        }
        // The entry is moved out before it runs, because continuePacket may park a new entry and
        // invalidate a reference into waiting_.
        WaitingPacket p = std::move(waiting_[i]);
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
        // Passing on the commands count makes the 32-command bound apply to the whole packet,
        // across its waits.
        asRemote([&] { continuePacket(std::move(p.rest), p.commands); });
        // Starting over at 0 makes sure no entry added or removed meanwhile is skipped.
        i = 0; // the list may have changed meanwhile
    }
    drainQueue();
    // Held commands are not served by the timer, so only waiting_ and queue_ keep it running.
    if (waiting_.empty() && queue_.empty())
        waitTimer_.stop();
}

// --- The interpreter ---------------------------------------------------------

void CommandInterpreter::notice(const QString& title) {
    // last_ is the command as processed, lower-cased and without CR or LF, not as it was sent.
    const QString text =
        QStringLiteral("Message \"") + last_ + QStringLiteral("\"\n\rcould not be recognized.");
    if (logLevel() > 0)
        Log(title + QStringLiteral(": ") + QString(text).replace(QStringLiteral("\n\r"), " "));
    if (noticeSink_)
        noticeSink_(title, text);
}

void CommandInterpreter::messageError() {
    notice(QStringLiteral("Remote message error"));
}

void CommandInterpreter::positionError() {
    notice(QStringLiteral("Remote position error"));
}

void CommandInterpreter::setDoneAsPlay() {
    // With a web client connected, play-like commands leave the flag clear, so the rest of a
    // packet waits for a set from elsewhere or for its deadline.
    if (!replies_.webClientConnected())
        setCommandDone(true);
}

namespace {
// A whole number as the interpreter reads one, in a type wide enough for any
// line number a client can write: "-2147483648" minus one is no overflow.
bool TryWideIntOf(const QString& text, qint64& value) {
    int small = 0;
    if (TryIntOf(text, small)) {
        value = small;
        return true;
    }
    bool ok = false;
    // Used only when the value does not fit an int, e.g. "3000000000", which is read as
    // 3000000000.
    value = text.trimmed().toLongLong(&ok);
    return ok;
}
} // namespace

int CommandInterpreter::resolveRow(const QString& argument, bool wholeNumberOnly) const {
    qint64 n = -1;
    qint64 whole = 0;
    double value = 0;
    const bool number =
        wholeNumberOnly ? TryWideIntOf(argument, whole) : TryFloatOf(argument, value);
    if (number) {
        // For play, any float passes the first test, but only text that is also a whole number
        // gives a row; otherwise n is 0 and the result is -1.
        n = wholeNumberOnly ? whole : (TryWideIntOf(argument, whole) ? whole : 0);
    } else {
        const int row = host_.table().rowOfCueCall(argument);
        // A cue call found at row r becomes r + 1, so both paths share the 1-based conversion
        // below.
        n = row < 0 ? -1 : row + 1;
    }
    // Line numbers before the first are no row; those beyond any list are
    // refused by the cue list like any row past its last cue.
    if (n < 1)
        return -1;
    // "5" gives row 4; "9999999999" is clamped to the largest int, which selectRow then refuses.
    return static_cast<int>(std::min<qint64>(n - 1, std::numeric_limits<int>::max()));
}

bool CommandInterpreter::selectAndPrepare(int row) {
    // Setting the flag after a refusal lets the rest of a packet go on instead of waiting.
    if (!host_.selectRow(row)) {
        messageError();
        setCommandDone(true);
        return false;
    }
    host_.ClickCueList();
    // Preparing waits; the program may have begun to close meanwhile.
    return !ending();
}

void CommandInterpreter::reply(const QString& text, bool utf8) {
    // The datagram reply carries the whole text. For OSC the text is split at its first blank, so
    // "/reply/ping pong" becomes address "/reply/ping" with argument "pong".
    replies_.sendUdpReply(utf8 ? text.toUtf8() : Ascii(text));
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString address = blank < 0 ? text : text.left(blank);
    const QString argument = blank < 0 ? QString() : text.mid(blank + 1);
    replies_.SendOSCMessage(address, argument, replyHost_, replyPort_);
}

void CommandInterpreter::ProcessMsg(const QString& s) {
    if (s.isEmpty())
        return;
    // Clearing the flag first means only this command, or a later one, can set it.
    done_ = false;
    // The whole command is lower-cased, arguments included, so cue calls are looked up in lower
    // case.
    QString cmd = s.toLower();
    cmd.remove(QLatin1Char('\r'));
    cmd.remove(QLatin1Char('\n'));
    last_ = cmd;
    if (logLevel() > 0)
        Log(QStringLiteral("Process: ") + cmd);

    try {
        // Tests run in this order and the first prefix that matches wins.
        if (cmd.startsWith(QLatin1String("stop"))) {
            host_.btnStopAllClick();
            setCommandDone(true);
        } else if (cmd.startsWith(QLatin1String("play"))) {
            // "play" alone plays the selected row; "play 3" selects row 2 first.
            const QString argument = TrimLow(cmd.mid(4));
            if (!argument.isEmpty()) {
                const int row = resolveRow(argument, false);
                if (row < 0) {
                    // The flag stays clear here, so the rest of a packet waits up to its deadline.
                    positionError();
                    return;
                }
                if (!host_.selectRow(row)) {
                    messageError();
                    setCommandDone(true);
                    return;
                }
            }
            host_.ClickCueList();
            if (ending())
                return;
            host_.PlayaFile(QStringLiteral("Remote"), false);
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1String("next"))) {
            // From the last row the next row is refused and gives a message error.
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
            // goto arms the row without playing it.
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1String("pause"))) {
            host_.btnPauseClick();
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1String("resume"))) {
            host_.btnNotClick();
            setCommandDone(true);
        } else if (cmd.startsWith(QLatin1String("fade"))) {
            host_.FadeAllClick();
            setCommandDone(true);
        } else if (cmd.startsWith(QLatin1String("ping"))) {
            reply(QStringLiteral("/reply/ping pong"), false);
            setCommandDone(true);
        } else if (cmd.startsWith(QLatin1String("version"))) {
            reply(versionReply(), false);
            setCommandDone(true);
        } else if (cmd.startsWith(QLatin1String("cuefile"))) {
            // The path is sent as UTF-8 so that letters outside ASCII survive.
            reply(QStringLiteral("/reply/cuefile \"") + host_.cueFilePath() + QLatin1Char('"'),
                  true);
            setCommandDone(true);
        } else if (cmd.startsWith(QLatin1String("back"))) {
            if (!selectAndPrepare(host_.selectedRow() - 1))
                return;
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1Char('f')) && IsNumeric(cmd.mid(1))) {
            // Hot keys outside the table's 31 entries belong to no cue.
            const int key = IntOf(cmd.mid(1));
            if (host_.table().hotKeyRow(key) != -1)
                host_.PlayFkey(key);
            setCommandDone(true);
        } else if (cmd.startsWith(QLatin1String("load"))) {
            // last_ must be exactly "load" for MakeRfile to send the cue list; any longer command
            // starting with "load" sends an empty message.
            if (replies_.webClientConnected())
                MakeRfile();
            setDoneAsPlay();
        } else if (cmd.startsWith(QLatin1String("move"))) {
            // Only "+" moves forward; anything else moves back. move never sets the flag, so the
            // rest of a packet waits after it.
            const bool forward = TrimLow(cmd.mid(4)) == QLatin1String("+");
            if (host_.selectedIsVideo())
                host_.moveVideo(forward ? 100 : -100);
            else
                host_.moveSound(forward ? 10 : -10);
        } else {
            messageError();
            setCommandDone(true);
        }
    } catch (const std::exception&) {
        // A failed command still sets the flag, so its packet goes on.
        messageError();
        setCommandDone(true);
    }
}

void CommandInterpreter::Parsemsg(const QString& msg) {
    continuePacket(msg, 0);
}

// Each piece before a separator runs in turn; the last piece, which has none after it, runs
// without a wait check. For "stop", separator, "play 2": stop sets the flag, and "play 2" then
// runs as the last piece.
void CommandInterpreter::continuePacket(QString rest, int commands) {
    for (;;) {
        const qsizetype at = rest.indexOf(RecordSeparator);
        if (at < 0) {
            ProcessMsg(rest);
            return;
        }
        // commands counts pieces followed by a separator; once 32 are passed, the rest of the
        // packet is dropped.
        if (++commands > kMaxCommandsPerPacket) {
            if (logLevel() > 0)
                Log(QStringLiteral("Remote packet cut after ") +
                    QString::number(kMaxCommandsPerPacket) + QStringLiteral(" commands"));
            return;
        }
        const QString piece = rest.left(at);
        rest = rest.mid(at + 1);
        // ProcessMsg returns at once on an empty piece, so clearing here makes an empty piece
        // count as not done.
        done_ = false;
        ProcessMsg(piece);
        if (ending())
            return;
        if (done_)
            continue;
        // Empty pieces do nothing: waiting for them would hold nothing.
        if (onlySeparators(rest))
            return;
        if (static_cast<int>(waiting_.size()) >= kMaxWaitingPackets) {
            if (logLevel() > 0)
                Log(QStringLiteral("Remote packet cut (too many waiting): ") + rest.left(64));
            return;
        }
        // The rest is parked with its count, a fresh deadline and the current serial.
        waiting_.push_back({std::move(rest), commands, QDeadlineTimer(doneWaitMs_), doneSerial_});
        waitTimer_.start();
        return;
    }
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
    // Rows outside the table are never sent.
    if (replies_.webClientConnected() && host_.table().isRow(row))
        replies_.sendToWebClients(QStringLiteral("next") + QString::number(row));
}

void CommandInterpreter::greetWebClient(int client) {
    replies_.sendToWebClient(client, cueListMessage(host_.table()));
    const int row = host_.selectedRow();
    // A newly connected client gets the same cue list and row that MakeRfile sends to all clients.
    if (host_.table().isRow(row))
        replies_.sendToWebClient(client, QStringLiteral("next") + QString::number(row));
}

} // namespace tessaly::remote
