/*
 * Tells media file names from command texts: fileExtension takes the extension by scanning back
 * from the end, and IsCommand compares it lowercased against the program's list.
 */
#include "show/MediaName.h"

#include "core/Helpers.h"

namespace tessaly::show {

QString fileExtension(const QString& fileName) {
    // The scan stops at a separator, so "show.v2/bell" has no extension, while "Bell.WAV" gives
    // ".WAV".
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName[i];
        if (c == QLatin1Char('.'))
            return fileName.mid(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            break;
    }
    return QString();
}

bool IsCommand(const QString& fileName) {
    if (IsNumeric(fileName))
        return true;
    const QString ext = fileExtension(fileName).toLower();
    return ext.isEmpty() ||
           !QStringLiteral(".mpg.avi.divx.wmv.mov.mp4.mpv.mkv.m4v.mpeg.vob.jpg.jpeg.jfif.bmp.gif."
                           "png.tif.wav.mp3.wma.ogg.mid.cda.m3u.m4a.flac.ac3.aif.aiff")
                .contains(ext);
}

} // namespace tessaly::show
