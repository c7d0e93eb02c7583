#pragma once
// A hidden option for reviewing the window's look: "--screenshot FILE" saves
// a PNG of the main window once its first activation has run (the show is
// open), then ends the program.
#include <QString>
#include <QStringList>

namespace tessaly {

class MainWindow;

// Removes "--screenshot FILE" from the arguments; returns FILE, or empty.
QString takeScreenshotOption(QStringList& arguments);
// Arranges the grab; call before the window is shown.
void arrangeScreenshot(MainWindow& window, const QString& file);

} // namespace tessaly
