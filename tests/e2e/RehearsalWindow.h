#pragma once
// The fixture of the rehearsal tools' window tests: the operator's real
// window on a virtual X display, keys through the X server, and a show of
// tones whose cue file and log are read back.
#include <gtest/gtest.h>

#include "e2e/RealWindow.h"

namespace tessaly::test {

inline const QColor kCream(0xFF, 0xFB, 0xF0); // the highlighted line

class RehearsalToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        if (!x.start(&error))
            GTEST_SKIP() << error.toStdString();
    }
    std::unique_ptr<OperatorWindow> open(const ToneShow& show, const QStringList& extra = {}) {
        auto w = std::make_unique<OperatorWindow>(x, show, true, extra);
        QString error;
        if (!w->start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        return w;
    }
    // A key, then the program's work on it: `logged` shows up once more in the log.
    static bool press(OperatorWindow& w, const ToneShow& show, const QString& key,
                      const QString& logged) {
        const int before = show.logCount(logged);
        w.tap(key);
        return w.waitFor([&] { return show.logCount(logged) > before; });
    }
    static QByteArray bytes(const ToneShow& show) { return readFile(show.cueFile); }
    // GO on cue 1 (a 440 Hz tone, heard), then cue 2 opened in the cue edit
    // dialog, which has the keyboard.
    static bool editSecondWhileFirstPlays(OperatorWindow& w, const ToneShow& show) {
        w.tap(QStringLiteral("Return"));
        if (!w.waitForTone(440, 0.2)) {
            ADD_FAILURE() << "cue 1 not heard\n" << show.log().toStdString();
            return false;
        }
        w.tap(QStringLiteral("Down"));
        if (!w.waitFor([&] { return show.logCount(QStringLiteral("Parsing Cue 2")) > 0; }))
            return false;
        w.tap(QStringLiteral("ctrl+e"));
        if (!w.waitFor([&] { return show.logCount("EditActive set true") == 1; }) ||
            !w.focusWindow(QStringLiteral("Edit an existing Cue")))
            return false;
        w.settle(300);
        return true;
    }

    VirtualDisplay x;
};

inline std::vector<ToneShow::Cue> tones(int count, double seconds = 2) {
    std::vector<ToneShow::Cue> cues;
    for (int i = 0; i < count; ++i)
        cues.push_back({"S" + QByteArray::number(i + 1) + "-tone", 400.0 + 100 * i, seconds, {}});
    return cues;
}

} // namespace tessaly::test
