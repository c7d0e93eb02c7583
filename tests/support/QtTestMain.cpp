// GoogleTest main for tests that need a Qt application (event loop, widgets).
// Runs on the offscreen platform.
#include <clocale>
#include <gtest/gtest.h>
#include <QApplication>

#include "core/RuntimeDir.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    tessaly::ensureRuntimeDir();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
