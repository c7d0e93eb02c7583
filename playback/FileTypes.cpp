/*
 * Sorts cue file names into sound, video and picture by searching fixed extension lists for the
 * extension. The video and picture tests first drop anything after a semicolon. Upper-case ".GIF"
 * and ".PNG" are tested before any lower-casing.
 */
#include "playback/FileTypes.h"

namespace tessaly::playback {
namespace {

// "Contains" is a plain text search in the list: an empty extension is never found.
bool listed(const QString& ext, QLatin1String list) {
    return !ext.isEmpty() && QString(list).contains(ext);
}

// Keeps the name up to its first semicolon, or the whole name if there is none: "clip.mp4;2,9"
// gives "clip.mp4", so the extension test sees ".mp4".
QString beforeSemicolon(const QString& fileName) {
    const int cut = fileName.indexOf(QLatin1Char(';'));
    return cut < 0 ? fileName : fileName.left(cut);
}

const QLatin1String kVideoLower(".mpg.avi.divx.wmv.mov.mp4.mpv.mkv.m4v.mpeg.vob");

} // namespace

bool IsSound(const QString& fileName) {
    return listed(fileExtension(fileName).toLower(),
                  QLatin1String(".wav.mp3.wma.ogg.m4a.flac.ac3.aif.aiff"));
}

bool IsVideo(const QString& fileName) {
    const QString ext = fileExtension(beforeSemicolon(fileName));
    return listed(ext, QLatin1String(".GIF.PNG")) || listed(ext.toLower(), kVideoLower);
}

// ".GIF" matches neither picture test: the first needs lower case, and ".gif" is not in the
// lower-cased list. ".JPG" lowers to ".jpg" and is a picture.
bool IsPicture(const QString& fileName) {
    const QString ext = fileExtension(beforeSemicolon(fileName));
    return listed(ext, QLatin1String(".gif.png")) ||
           listed(ext.toLower(), QLatin1String(".jpg.jpeg.jfif.bmp.tif"));
}

} // namespace tessaly::playback
