#pragma once
// The application object. Every exception that escapes an event handler is
// caught here: a backup copy of the show is requested and the error shown,
// so a fault in one handler never takes the show down.
#include <functional>
#include <QApplication>

namespace tessaly {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Called with the error text; the main window installs it.
    void setErrorHook(std::function<void(const QString&)> hook) { hook_ = std::move(hook); }
    void reportError(const QString& text);

private:
    std::function<void(const QString&)> hook_;
};

// Whether an error is one of the socket errors that are ignored (connection
// refused, not a socket).
bool isIgnoredError(const QString& text);

} // namespace tessaly
