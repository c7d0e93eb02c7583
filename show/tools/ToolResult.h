#pragma once
// What a file tool tells the window when it ends: done, cancelled by the
// operator, or failed with the box to show. A tool that fails or is
// cancelled has left every file it was given as it was.
#include <functional>
#include <QString>

namespace tessaly::show::tools {

struct ToolResult {
    enum class Outcome { Done, Cancelled, Failed };
    Outcome outcome = Outcome::Done;
    QString title;   // of the failure box
    QString message; // failure text, or a note for the operator when done

    bool done() const { return outcome == Outcome::Done; }
    static ToolResult failed(const QString& title, const QString& message) {
        return {Outcome::Failed, title, message};
    }
    static ToolResult cancelled() { return {Outcome::Cancelled, {}, {}}; }
};

// Called as long work goes on; returning false cancels it.
using Progress = std::function<bool(int done, int total)>;

} // namespace tessaly::show::tools
