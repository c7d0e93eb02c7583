/*
 * Filters the watched window's Close events in two stages. While busy() reports a GO under way,
 * the close is ignored and the 20 ms timer retries it through closeAgain. Once nothing is busy, or
 * the hold has passed kHoldMs, a close with cues playing asks Yes/No, and No keeps the window
 * open. A terminating application skips both stages.
 */
#include "app/ExitQuestion.h"

#include <QEvent>
#include <QWidget>

#include "core/Prompter.h"
#include "core/Wait.h"

namespace tessaly {

ExitQuestion::ExitQuestion(QWidget* window, std::function<bool()> cuesRunning,
                           std::function<bool()> busy)
    : QObject(window), cuesRunning_(std::move(cuesRunning)), busy_(std::move(busy)) {
    window->installEventFilter(this);
    retry_.setInterval(20);
    connect(&retry_, &QTimer::timeout, this, &ExitQuestion::closeAgain);
}

// Runs on each timer tick. close() re-enters eventFilter while holding_ is still true, so a close
// past kHoldMs skips the wait and reaches the question.
void ExitQuestion::closeAgain() {
    if (!applicationTerminating() && busy_ && busy_() && held_.elapsed() < kHoldMs)
        return;
    retry_.stop();
    static_cast<QWidget*>(parent())->close();
    holding_ = false;
}

bool ExitQuestion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parent() || event->type() != QEvent::Close || applicationTerminating())
        return false;
    if (busy_ && busy_() && (!holding_ || held_.elapsed() < kHoldMs)) {
        if (!holding_) {
            holding_ = true;
            held_.start();
        }
        event->ignore();
        retry_.start();
        return true;
    }
    if (!cuesRunning_ || !cuesRunning_())
        return false;
    const MsgButton answer = ask(QStringLiteral("Cues are playing"),
                                 QStringLiteral("Cues are still playing. Stop them all and exit?"),
                                 MsgKind::Question, BtnYes | BtnNo, BtnNo);
    if (answer == BtnYes)
        return false;
    event->ignore();
    return true;
}

} // namespace tessaly
