#include "app/ExitQuestion.h"

#include <QEvent>
#include <QWidget>

#include "core/Prompter.h"
#include "core/Wait.h"

namespace tessaly {

ExitQuestion::ExitQuestion(QWidget* window, std::function<bool()> cuesRunning)
    : QObject(window), cuesRunning_(std::move(cuesRunning)) {
    window->installEventFilter(this);
}

bool ExitQuestion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parent() || event->type() != QEvent::Close || applicationTerminating() ||
        !cuesRunning_ || !cuesRunning_())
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
