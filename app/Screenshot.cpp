/*
 * Takes the screenshot option from the arguments; after the first activation, grabs the window to
 * PNG and quits.
 */
#include "app/Screenshot.h"

#include <cstdio>
#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>

#include "app/MainWindow.h"

namespace tessaly {

QString takeScreenshotOption(QStringList& arguments) {
    const int i = arguments.indexOf(QStringLiteral("--screenshot"));
    // A trailing "--screenshot" without a file stays in the arguments.
    if (i < 0 || i + 1 >= arguments.size())
        return {};
    const QString file = arguments.at(i + 1);
    arguments.remove(i, 2);
    return file;
}

void arrangeScreenshot(MainWindow& window, const QString& file) {
    QObject::connect(&window, &MainWindow::firstActivationDone, &window, [&window, file] {
        // A moment for the arming of the first cue and the layout to settle.
        QTimer::singleShot(700, &window, [&window, file] {
            if (!window.grab().save(file, "PNG"))
                std::fprintf(stderr, "tessaly: cannot write %s\n", qPrintable(file));
            window.close();
            // Exits with 0 even when saving failed.
            QCoreApplication::exit(0);
        });
    });
}

} // namespace tessaly
