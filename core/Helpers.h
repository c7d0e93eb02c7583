#pragma once
// The forgiving conversions and small text and file functions that every part
// of the program uses. A malformed number reads as 0 and never raises: the cue
// table is text, and a damaged cell must not stop a show.
#include <cstdint>
#include <QString>
#include <QStringList>

namespace tessaly {

// Signed integer; 0 when empty or not an integer ("12a", "1.5", overflow).
// Accepts surrounding blanks and "$1F" / "0x1F" hexadecimal.
int IntOf(const QString& text);
// Floating value with "." as decimal separator; 0 when empty or not a number.
double FloatOf(const QString& text);
// True when the text parses as a floating value in the program's number format.
bool IsNumeric(const QString& text);
// Strict parsers used by the two above.
bool TryIntOf(const QString& text, int& value);
bool TryFloatOf(const QString& text, double& value);

inline int Min(int a, int b) {
    return a < b ? a : b;
}
inline int Max(int a, int b) {
    return a > b ? a : b;
}
inline QString BoolText(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Text before the first occurrence of sep (case-insensitive); the whole text when absent.
QString TextBefore(const QString& sep, const QString& text);
// Text after the first occurrence of sep (case-insensitive); empty when absent.
QString TextAfter(const QString& sep, const QString& text);
// Pieces between separators; a trailing separator gives no empty last piece.
QStringList SplitText(const QString& text, QChar sep);

std::uint32_t SwapBytes32(std::uint32_t v);

// Copies a whole file through a 1 MiB buffer; the target is created or
// overwritten. Returns false (and an explanation) on any failure; a failed
// copy never leaves a partial target behind.
bool CopyFileTo(const QString& source, const QString& target, QString* error = nullptr);

// Number formats. The program's number format is fixed: "." decimal, ","
// thousands; nothing here reads the system's regional settings.
// General format with `digits` significant digits: shortest fixed notation,
// scientific ("1.2346E5", "1E-6") when the exponent is >= digits or the value
// is non-zero and below 0.00001.
QString FormatGeneral(double value, int digits = 5);
// printf-style "%w.pf" with the fixed "." decimal separator.
QString FormatFixed(double value, int decimals);

} // namespace tessaly
