/*
 * Builds a new cue file from a list of media files in two passes. The first pass checks every file
 * and plans where it is copied and how its name is stored; it fails with a message before any
 * copy. The second pass copies files into the show's folder, makes one cue per file (plus an
 * optional fade cue after each) and writes all records. A cancel or failure in the second pass
 * deletes the copies it made.
 */
#include "show/tools/CreateFromFiles.h"

#include <cmath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "core/Ansi.h"
#include "core/Helpers.h"
#include "show/CueFile.h"
#include "show/CueTypes.h"
#include "show/Show.h"

namespace tessaly::show::tools {
namespace {

const QString kFileProblem = QStringLiteral("File Problem");
// Each extension sits between dots so a whole extension is matched: ".mp4." is found, while ".mp."
// is not.
const QLatin1String kPictures(".jpg.jpeg.jfif.bmp.gif.png.tif.");
const QLatin1String kMovies(".mpg.avi.wmv.divx.mov.mp4.mpv.mkv.m4v.mpeg.vob.");

// Returns the last dot and what follows, lowercased: "Song.MP3" gives ".mp3", and a name without a
// dot gives an empty string.
QString lowerExtension(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

bool listed(const QString& ext, QLatin1String list) {
    // The empty check matters because "" + "." would be found in any list.
    return !ext.isEmpty() && QString(list).contains(ext + QLatin1Char('.'));
}

// The length is checked both in characters and in encoded ANSI bytes, and characters that ANSI
// cannot hold are refused.
bool storable(const QString& text) {
    return text.size() <= fieldDef(Field::FileName).capacity && isAnsiRepresentable(text) &&
           toAnsi(text).size() <= fieldDef(Field::FileName).capacity;
}

struct Planned {
    QString source; // as chosen
    QString copyTo; // empty when no copy is needed
    QString stored; // FileName without its suffix
};

} // namespace

bool filesLookNumbered(const QStringList& files) {
    if (files.isEmpty())
        return false;
    const QString name = QFileInfo(files.front()).fileName();
    // Only the first file's name is looked at.
    return !name.isEmpty() && name[0].isDigit();
}

ToolResult createCueFileFromFiles(const CreateFromFilesJob& job, const Progress& progress) {
    if (job.files.isEmpty())
        return ToolResult::failed(kFileProblem, QStringLiteral("No files were chosen."));
    // With fade-out cues each file makes two cues, so 600 files count as 1200.
    if (job.files.size() * (job.options.addFadeOut ? 2 : 1) > kMaxCues)
        return ToolResult::failed(kFileProblem,
                                  QStringLiteral("A show can hold at most %1 cues.").arg(kMaxCues));
    const QDir folder = QFileInfo(job.cuePath).absoluteDir();

    // Every file is checked before anything is copied or written.
    std::vector<Planned> plan;
    plan.reserve(job.files.size());
    for (const QString& file : job.files) {
        const QFileInfo fi(file);
        // The full path is tried first; `stored` falls back to the bare name further down.
        Planned p{file, {}, fi.absoluteFilePath()};
        if (!fi.isFile())
            return ToolResult::failed(kFileProblem,
                                      QStringLiteral("%1 is not there any more.").arg(file));
        const bool inFolder = fi.absoluteDir() == folder;
        if (!inFolder) {
            // The read-only refusal applies only to files that would be copied.
            if (!fi.isWritable())
                return ToolResult::failed(kFileProblem,
                                          file + QStringLiteral(" is Read-Only and cannot be "
                                                                "added.\r Please change it's "
                                                                "attributes and try again."));
            const QFileInfo target(folder.filePath(fi.fileName()));
            // A file of the same name and size already in the folder is taken as the same file: it
            // is neither refused nor copied, and the cue uses it.
            if (target.exists() && target.size() != fi.size())
                return ToolResult::failed(kFileProblem,
                                          QStringLiteral("A different file named \"%1\" is "
                                                         "already in %2. Nothing was copied.")
                                              .arg(fi.fileName(), folder.path()));
            if (!target.exists())
                p.copyTo = target.filePath();
        }
        // Either the full path, or (the file being in the show's folder) its
        // bare name, which resolves against the cue file's folder.
        const QString ext = lowerExtension(fi.fileName());
        // The longest suffix that can be appended later is reserved now, so the length check holds
        // for any movie length. The seven digits match the cap applied to the tenths further down.
        const QString longestSuffix = listed(ext, kMovies)     ? QStringLiteral(";0,9999999")
                                      : listed(ext, kPictures) ? QStringLiteral(";0,99999")
                                                               : QString();
        if (!storable(p.stored + longestSuffix)) {
            // The bare name works because the file is in the show's folder, has a copy planned
            // there, or already has an equal file there.
            p.stored = fi.fileName();
            if (!storable(p.stored + longestSuffix))
                return ToolResult::failed(kFileProblem,
                                          QStringLiteral("The name of %1 cannot be held by a cue "
                                                         "file: it is longer than 120 letters or "
                                                         "has letters a cue file cannot store. "
                                                         "Please rename it and try again.")
                                              .arg(file));
        }
        plan.push_back(p);
    }

    const int total = static_cast<int>(plan.size());
    QStringList copied;
    // Only files copied in this run are removed; files that were already in the folder are kept.
    auto undo = [&copied] {
        for (const QString& c : copied)
            QFile::remove(c);
    };
    std::vector<CueRecord> records;
    records.reserve(plan.size() * 2);
    const PlaylistOptions& o = job.options;
    const RecordDefaults& d = job.defaults;
    for (int i = 0; i < total; ++i) {
        // The progress callback runs before each file. A false return cancels and removes the
        // copies made so far.
        if (progress && !progress(i, total)) {
            undo();
            return ToolResult::cancelled();
        }
        const Planned& p = plan[i];
        if (!p.copyTo.isEmpty()) {
            QString why;
            if (!CopyFileTo(p.source, p.copyTo, &why)) {
                undo();
                return ToolResult::failed(kFileProblem, why);
            }
            copied << p.copyTo;
        }
        const QString name = QFileInfo(p.source).fileName();
        const QString ext = lowerExtension(name);
        CueRecord r = newToolRecord(d);
        r.setText(Field::Description,
                  ext.isEmpty() ? name : name.left(name.indexOf(ext, 0, Qt::CaseInsensitive)));
        QString fileName = p.stored;
        if (listed(ext, kPictures)) {
            r.setText(Field::CueType, CueCode::Video);
            fileName += QStringLiteral(";0,99999");
        } else if (listed(ext, kMovies)) {
            r.setText(Field::CueType, CueCode::Video);
            // Example: 83.46 seconds gives 834.6 tenths, rounded to 835, so the suffix is
            // ";0,835". An unknown, zero or non-finite length stores 0.
            const double seconds = job.movieSeconds ? job.movieSeconds(p.source) : -1;
            const long long tenths =
                std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 10) : 0;
            fileName += QStringLiteral(";0,") + QString::number(std::min(tenths, 9999999LL));
        }
        r.setText(Field::FileName, fileName);
        // With fade-in the cue starts at level 0 and mixes up to the end level of 100 over a mix
        // time of 10; without it the cue starts at full level with no mix.
        const int start = o.fadeIn ? 0 : 100;
        r.setInteger(Field::LeftLevel, start);
        r.setInteger(Field::RightLevel, start);
        r.setInteger(Field::EndLeftLevel, 100);
        r.setInteger(Field::EndRightLevel, 100);
        r.setInteger(Field::MixTime, o.fadeIn ? 10 : 0);
        // noAdvance wins over addFadeOut, and the defaults' advance applies only when neither is
        // chosen.
        r.setText(Field::Advance, o.noAdvance    ? QStringLiteral("0")
                                  : o.addFadeOut ? QStringLiteral("2")
                                                 : d.advance);
        r.setText(Field::AutoPlay, o.autoplay ? QStringLiteral("1") : QStringLiteral("0"));
        // The first cue never crossfades, since no cue comes before it.
        r.setText(Field::XFade, o.crossfade && i > 0 ? QStringLiteral("1") : QStringLiteral("0"));
        records.push_back(r);
        if (o.addFadeOut) {
            // After the push, records.size() is the 1-based number of cue r. For the second file
            // with fade cues (cue 1, fade 2, cue 3) it is 3, and the fade cue stores "3" as its
            // file name.
            const int cueNumber = static_cast<int>(records.size());
            CueRecord f = r;
            f.setText(Field::Description,
                      QStringLiteral("Fade cue for ") + r.text(Field::Description));
            f.setText(Field::FileName, QString::number(cueNumber));
            f.setText(Field::CueType, d.cueType);
            f.setText(Field::CueAction, QStringLiteral("3"));
            f.setText(Field::Advance, QStringLiteral("1"));
            f.setText(Field::AutoPlay, QStringLiteral("0"));
            f.setText(Field::XFade, QStringLiteral("0"));
            f.setInteger(Field::MixTime, d.fadeDur);
            f.setInteger(Field::TextColor, kFadeCueColor);
            records.push_back(f);
        }
    }
    QString why;
    // A failed write also removes the copies, so the folder is left as it was.
    if (!writeAllRecords(job.cuePath, records, &why)) {
        undo();
        return ToolResult::failed(kFileProblem, why);
    }
    return {};
}

} // namespace tessaly::show::tools
