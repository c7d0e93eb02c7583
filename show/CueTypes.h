#pragma once
// Cue type codes. The code is text and is compared as text: "10" is a code of
// its own, not "1" followed by "0".
#include <QString>
#include <QStringList>
#include <vector>

namespace tessaly::show {

namespace CueCode {
inline const QString Sound = QStringLiteral("2");
inline const QString Dmx = QStringLiteral("3");
inline const QString Video = QStringLiteral("4");
inline const QString SecondaryVideo = QStringLiteral("5");
inline const QString Midi = QStringLiteral("6");
inline const QString Lighting = QStringLiteral("7");
inline const QString NetworkVideo = QStringLiteral("8");
inline const QString Osc = QStringLiteral("9");
inline const QString Mixer = QStringLiteral("10");
} // namespace CueCode

// Colour values: 0x00BBGGRR, or 0xFF0000nn for system colour nn.
namespace LineColor {
constexpr int Blue = 16711680;
constexpr int Orange = 30457;
constexpr int Teal = 8421376;
constexpr int Purple = 8388736;
constexpr int Magenta = 11534512;
constexpr int Olive = 52428;
constexpr int Sand = 5294058;
constexpr int Lavender = 16741818;
constexpr int Aqua = 16776960;
constexpr int Salmon = 8421631;
constexpr int Lime = 65280;
constexpr int Green = 32768;
constexpr int ButtonFace = -16777201;
} // namespace LineColor

// Whether `code` occurs in `set` as text, e.g. codeIn("4", "458"). An empty
// code occurs in no set.
bool codeIn(const QString& code, const QString& set);

bool isVideoCode(const QString& code);   // occurs in "458"
bool isCommandCode(const QString& code); // occurs in "679" or is "10"
// The cue's file must exist when the file is read.
bool needsFile(const QString& code);
// Line colour of the grid's type swatch.
int typeLineColor(const QString& code, const QString& fileName);

// The editor's cue type list: item texts and the code of each position.
struct TypeList {
    QStringList items;
    std::vector<QString> codes;
    QString codeAt(int position) const;
};
// Built at the first activation of the main window: MIDI and lighting types
// are listed only when their ports are configured.
TypeList buildTypeList(bool midiOutConfigured, bool lightingConfigured);

// Advance modes in list order; the last two are added at first activation.
QStringList advanceModes();
// A stored value of 6 or more (secondary video cues) shows as value - 6.
int advanceShown(int stored);

// Hot-key text of grid column 5: "F1".."F12", "k", "l", or empty.
QString hotKeyText(int cueKey);

} // namespace tessaly::show
