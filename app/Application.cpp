/*
 * Wraps Qt's event dispatch so that an exception from any handler is reported instead of ending
 * the program. reportError always calls the installed hook first, then shows a message unless the
 * text contains an ignored socket error code.
 */
#include "app/Application.h"

#include <exception>

#include "core/Prompter.h"

namespace tessaly {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool isIgnoredError(const QString& text) {
    return text.contains(QLatin1String("10061")) || text.contains(QLatin1String("10038"));
}

void Application::reportError(const QString& text) {
    if (hook_)
        hook_(text);
    if (!isIgnoredError(text))
        tell(QStringLiteral("Tessaly Premium"), text, MsgKind::Error);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportError(QStringLiteral("Unexpected error."));
    }
    // A caught exception makes the event count as unhandled.
    return false;
}

} // namespace tessaly
