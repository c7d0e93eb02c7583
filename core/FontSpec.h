#pragma once
// A font as the settings store keeps it under the key "Font": name, character
// set, colour, point size and style bits, separated by ",".
#include <QString>

namespace tessaly {

class IniFile;

struct FontSpec {
    enum Style { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    QString name = QStringLiteral("DejaVu Sans");
    int charset = 1;
    int color = 0;
    int size = 12;
    int style = 0;
};

QString fontText(const FontSpec& font);
// Applies each non-empty part in turn; a part that is not a number keeps the
// current value.
void applyFontText(const QString& text, FontSpec& font);

void WriteFont(IniFile& ini, const QString& section, const FontSpec& font);
void ReadFont(const IniFile& ini, const QString& section, FontSpec& font);

} // namespace tessaly
