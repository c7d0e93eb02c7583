#pragma once
// The Stream Deck status file "SDbutton.txt": two lines that the Stream
// Deck's own software shows on a button, rewritten after every change of the
// selected cue while the mode is not 0.
//   mode 1 ("Show Row #"):    "Cue", then the line number (row + 1);
//   mode 2 ("Show Cue Call"): the cue call's first character, then the rest,
//                             both in upper case.
#include <QByteArray>
#include <QString>

namespace tessaly::remote {

inline constexpr char StreamDeckFileName[] = "SDbutton.txt";

// The file's bytes (lines end in CR LF); empty for mode 0.
QByteArray StreamDeckText(int mode, int row, const QString& cueCall);
// Rewrites folder/SDbutton.txt; nothing for mode 0. False when it cannot be
// written.
bool SendStreamDeck(const QString& folder, int mode, int row, const QString& cueCall);

} // namespace tessaly::remote
