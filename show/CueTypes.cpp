/*
 * Classifies cue type codes and builds the lists the cue editor shows. Membership is a substring
 * test against a string of one-digit codes, and the two-character mixer code is checked by
 * equality. typeLineColor picks a swatch by exact code.
 */
#include "show/CueTypes.h"

namespace tessaly::show {

bool codeIn(const QString& code, const QString& set) {
    // The test is on substrings, so "45" also counts as being in "458"; an empty code is excluded
    // on purpose, because it would otherwise match every set.
    return !code.isEmpty() && set.contains(code);
}

bool isVideoCode(const QString& code) {
    return codeIn(code, QStringLiteral("458"));
}

bool isCommandCode(const QString& code) {
    return codeIn(code, QStringLiteral("679")) || code == CueCode::Mixer;
}

bool needsFile(const QString& code) {
    // Sound ("2") and any code outside these sets, such as "0" or "1", need a file.
    return !codeIn(code, QStringLiteral("3456789")) && code != CueCode::Mixer;
}

int typeLineColor(const QString& code, const QString& fileName) {
    // A sound cue whose file is "0" gets its own colour.
    if (code == CueCode::Sound)
        return fileName == QLatin1String("0") ? LineColor::Orange : LineColor::Blue;
    if (code == CueCode::Dmx)
        return LineColor::Teal;
    if (code == CueCode::Video)
        return LineColor::Purple;
    if (code == CueCode::SecondaryVideo)
        return LineColor::Magenta;
    if (code == CueCode::Midi)
        return LineColor::Olive;
    if (code == CueCode::Lighting)
        return LineColor::Sand;
    if (code == CueCode::NetworkVideo)
        return LineColor::Lavender;
    if (code == CueCode::Osc)
        return LineColor::Aqua;
    if (code == CueCode::Mixer)
        return LineColor::Salmon;
    // Unknown and empty codes fall back to blue.
    return LineColor::Blue;
}

QString TypeList::codeAt(int position) const {
    // A position out of range reads as Sound.
    return position >= 0 && position < static_cast<int>(codes.size()) ? codes[position]
                                                                      : CueCode::Sound;
}

TypeList buildTypeList(bool midiOutConfigured, bool lightingConfigured) {
    TypeList list;
    auto add = [&](const char* item, const QString& code) {
        list.items << QString::fromLatin1(item);
        list.codes.push_back(code);
    };
    // Positions depend on the configuration: with neither MIDI nor lighting, Mixer is at 5 and DMX
    // at 6, so codeAt must be used on the same list that was shown.
    add("Sound", CueCode::Sound);
    add("OSC Command", CueCode::Osc);
    add("Video", CueCode::Video);
    add("Secondary Video", CueCode::SecondaryVideo);
    add("Network Video", CueCode::NetworkVideo);
    if (midiOutConfigured)
        add("Midi Output", CueCode::Midi);
    if (lightingConfigured)
        add("ZU Revodiro Cue", CueCode::Lighting);
    add("Mixer Mute & Control", CueCode::Mixer);
    add("DMX Command", CueCode::Dmx);
    return list;
}

QStringList advanceModes() {
    return {QStringLiteral("NO Auto Adv"),    QStringLiteral("Adv at End"),
            QStringLiteral("Adv at Start"),   QStringLiteral("Adv at Fade"),
            QStringLiteral("Adv at V Pause"), QStringLiteral("Adv at Load")};
}

int advanceShown(int stored) {
    // A stored value of 7 shows as 1.
    return stored >= 6 ? stored - 6 : stored;
}

QString hotKeyText(int cueKey) {
    // 13 gives "k", 14 gives "l", and any other value outside 1..12 gives empty text.
    if (cueKey >= 1 && cueKey <= 12)
        return QStringLiteral("F%1").arg(cueKey);
    if (cueKey == 13)
        return QStringLiteral("k");
    if (cueKey == 14)
        return QStringLiteral("l");
    return QString();
}

} // namespace tessaly::show
