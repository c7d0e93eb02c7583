#pragma once
// Where a program of ours finds its companions, its data and its settings:
// always from its own location, never from the current folder, so that the
// build folder and an installed tree under any prefix both work.
//
//   installed:  PREFIX/bin/{tessaly,lumenview,VXPremote}   PREFIX/share/tessaly/
//   built:      build/app/{tessaly,lumenview,VXPremote}    build/share/tessaly/
#include <QString>

namespace tessaly {

// The running program's folder.
QString programFolder();
// A program that is installed (or built) beside this one.
QString companionProgram(const QString& name);
// The programs' read-only data (the user guide, the demo show): "share/tessaly"
// beside the programs' folder.
QString dataFolder();
// The folder of the settings files: the program's folder when it is writable
// (a build, a copy in the user's own folder), otherwise the user's
// configuration folder ("tessaly" in XDG_CONFIG_HOME, made when missing).
QString settingsFolder();
// A settings file of that name in the settings folder.
QString settingsFile(const QString& name);

} // namespace tessaly
