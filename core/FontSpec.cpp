#include "core/FontSpec.h"

#include "core/Helpers.h"
#include "core/IniFile.h"

namespace tessaly {

QString fontText(const FontSpec& f) {
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(f.name)
        .arg(f.charset)
        .arg(f.color)
        .arg(f.size)
        .arg(f.style);
}

void applyFontText(const QString& text, FontSpec& font) {
    const QStringList parts = text.split(QLatin1Char(','));
    int* numbers[] = {&font.charset, &font.color, &font.size, &font.style};
    // A font name has a sane length; a longer one is no font's and is passed over.
    constexpr int kMaxFontName = 128;
    if (!parts.isEmpty() && !parts[0].trimmed().isEmpty() &&
        parts[0].trimmed().size() <= kMaxFontName)
        font.name = parts[0].trimmed();
    for (int i = 1; i < parts.size() && i <= 4; ++i) {
        const QString part = parts[i].trimmed();
        if (part.isEmpty())
            continue;
        int v = 0;
        if (!TryIntOf(part, v) || (i == 3 && v <= 0))
            continue; // not a number (or no usable size): keep the current value
        *numbers[i - 1] = v;
    }
}

void WriteFont(IniFile& ini, const QString& section, const FontSpec& font) {
    ini.writeString(section, QStringLiteral("Font"), fontText(font));
}

void ReadFont(const IniFile& ini, const QString& section, FontSpec& font) {
    applyFontText(ini.readString(section, QStringLiteral("Font"), QStringLiteral(",,,,")), font);
}

} // namespace tessaly
