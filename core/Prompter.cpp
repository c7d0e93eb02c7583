/*
 * Sends every prompt to the installed Prompter, or to a built-in BatchPrompter while none is
 * installed (installing null returns to it), after ask fills in a default button.
 */
#include "core/Prompter.h"

#include <cstdio>

namespace tessaly {
namespace {
BatchPrompter g_batch;
Prompter* g_prompter = nullptr;
} // namespace

Prompter& prompter() {
    return g_prompter ? *g_prompter : g_batch;
}
void installPrompter(Prompter* p) {
    g_prompter = p;
}

QString kindName(MsgKind kind) {
    switch (kind) {
    case MsgKind::Error:
        return QStringLiteral("Error");
    case MsgKind::Warning:
        return QStringLiteral("Warning");
    case MsgKind::Question:
        return QStringLiteral("Question");
    case MsgKind::Information:
        // Information, and any value outside the enum, fall through to "Information" after the
        // switch.
        break;
    }
    return QStringLiteral("Information");
}

MsgButton ask(const QString& title, const QString& text, MsgKind kind, unsigned buttons,
              MsgButton defaultButton) {
    if (defaultButton == NoButton)
        defaultButton = (buttons & BtnYes) ? BtnYes : (buttons & BtnOk) ? BtnOk : BtnNo;
    return prompter().ask(Message{title, text, kind, buttons, defaultButton});
}

void tell(const QString& title, const QString& text, MsgKind kind) {
    ask(title, text, kind, BtnOk, BtnOk);
}

MsgButton BatchPrompter::ask(const Message& m) {
    QString text = m.text;
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray line =
        (kindName(m.kind) + QStringLiteral(": ") + m.title + QStringLiteral(": ") + text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    // Flushed at once so the line is out before the default answer is acted on.
    std::fflush(stderr);
    return m.defaultButton;
}

} // namespace tessaly
