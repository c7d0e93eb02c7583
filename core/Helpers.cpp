/*
 * Parses and formats numbers through std::from_chars and std::to_chars, so no result depends on
 * the C locale, and copies files through WholeFileWriter. The Try parsers do the strict checking
 * and report failure; IntOf, FloatOf and IsNumeric only map that failure to 0 or false.
 * FormatGeneral rounds once in scientific notation and lets the rounded value's exponent choose
 * the layout before trailing zeros are stripped.
 */
#include "core/Helpers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "core/WholeFile.h"

namespace tessaly {

bool TryIntOf(const QString& text, int& value) {
    const QByteArray s = text.trimmed().toLatin1();
    if (s.isEmpty())
        return false;
    const char* p = s.constData();
    const char* end = p + s.size();
    bool negative = false;
    // The sign is taken here so it may precede a hex prefix: "-$1F" gives -31.
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    if (p < end && *p == '$') {
        base = 16;
        ++p;
    } else if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // A lone sign or "$" leaves nothing to parse.
    if (p == end)
        return false;
    // Parsed as long long so the int range is checked afterwards: "-2147483648" is accepted
    // because its magnitude fits before negation, while "2147483648" is rejected.
    long long v = 0;
    auto [ptr, ec] = std::from_chars(p, end, v, base);
    if (ec != std::errc() || ptr != end)
        return false;
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    // value is written only on success, so a failed parse leaves the caller's variable untouched.
    value = static_cast<int>(v);
    return true;
}

int IntOf(const QString& text) {
    int v = 0;
    return TryIntOf(text, v) ? v : 0;
}

bool TryFloatOf(const QString& text, double& value) {
    const QByteArray s = text.trimmed().toLatin1();
    if (s.isEmpty())
        return false;
    const char* p = s.constData();
    const char* end = p + s.size();
    // from_chars rejects a leading "+", so it is skipped here; a "-" is left for from_chars.
    if (*p == '+')
        ++p;
    // Only digits, one ".", an exponent and signs: no "inf", "nan" or hex floats.
    for (const char* q = p; q < end; ++q) {
        const char c = *q;
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return false;
    }
    double v = 0;
    // The general format takes both fixed and exponent forms, e.g. "1.5e3" gives 1500;
    // out-of-range text such as "1e999" fails through ec.
    auto [ptr, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double FloatOf(const QString& text) {
    double v = 0;
    return TryFloatOf(text, v) ? v : 0.0;
}

bool IsNumeric(const QString& text) {
    double v;
    return TryFloatOf(text, v);
}

QString TextBefore(const QString& sep, const QString& text) {
    // An empty separator counts as absent.
    const int at = sep.isEmpty() ? -1 : text.indexOf(sep, 0, Qt::CaseInsensitive);
    return at < 0 ? text : text.left(at);
}

QString TextAfter(const QString& sep, const QString& text) {
    const int at = sep.isEmpty() ? -1 : text.indexOf(sep, 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : text.mid(at + sep.size());
}

QStringList SplitText(const QString& text, QChar sep) {
    QStringList parts = text.split(sep);
    // Only one trailing empty piece goes: "a,b,," gives "a", "b", "", and empty text gives no
    // pieces.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

std::uint32_t SwapBytes32(std::uint32_t v) {
    // Reverses the byte order, e.g. 0x11223344 becomes 0x44332211.
    return ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
}

bool CopyFileTo(const QString& source, const QString& target, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    // The target only gets its final contents through commit(); every earlier return skips it.
    WholeFileWriter out(target);
    if (!out.open())
        return fail(QStringLiteral("Cannot write %1: %2").arg(target, out.error()));
    std::vector<char> buffer(1 << 20);
    for (;;) {
        // 0 means end of file, a negative count a read error.
        const qint64 n = in.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (n < 0)
            return fail(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
        if (n == 0)
            break;
        if (!out.write(buffer.data(), n))
            return fail(QStringLiteral("Cannot write %1: %2").arg(target, out.error()));
    }
    if (!out.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(target, out.error()));
    return true;
}

QString FormatGeneral(double value, int digits) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");
    char buf[64] = {};
    // Round to the significant digits first; the exponent of the rounded value
    // decides between fixed and scientific notation. to_chars never looks at
    // the C locale, so the decimal separator is always ".".
    auto res =
        std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, digits - 1);
    *res.ptr = 0;
    // Rounding first matters at carries: 99999.5 with 5 digits becomes "1.0000e+05", exponent 5,
    // so it prints as "1E5" rather than a six-digit number.
    const char* e = std::strchr(buf, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    double rounded = 0;
    std::from_chars(buf, res.ptr, rounded);
    QString out;
    // 0.000001 becomes "1E-6", while 0.00001 itself is not below the limit and takes fixed
    // notation as "0.00001".
    if (exponent >= digits || std::fabs(rounded) < 0.00001) {
        // Mantissa without trailing zeros, then "E" and the exponent without "+".
        QString mantissa = QString::fromLatin1(buf, static_cast<int>(e - buf));
        if (mantissa.contains(QLatin1Char('.'))) {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        out = mantissa + QLatin1Char('E') + QString::number(exponent);
    } else {
        // Keeps exactly `digits` significant digits: 123.456 has exponent 2, so 5 digits give 2
        // decimals and "123.46".
        const int decimals = std::max(0, digits - 1 - exponent);
        res = std::to_chars(buf, buf + sizeof buf - 1, rounded, std::chars_format::fixed, decimals);
        *res.ptr = 0;
        out = QString::fromLatin1(buf);
        if (out.contains(QLatin1Char('.'))) {
            while (out.endsWith(QLatin1Char('0')))
                out.chop(1);
            if (out.endsWith(QLatin1Char('.')))
                out.chop(1);
        }
        // A negative value that prints as zero is shown as plain "0".
        if (out == QLatin1String("-0"))
            out = QStringLiteral("0");
    }
    return out;
}

QString FormatFixed(double value, int decimals) {
    // The buffer covers every integer digit a double can have plus moderate decimals; to_chars
    // stops one byte short so the terminator written at res.ptr stays inside.
    char buf[400] = {};
    auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::fixed, decimals);
    *res.ptr = 0;
    return QString::fromLatin1(buf);
}

} // namespace tessaly
