/*
 * Turns a file of fixed-size old records into present cue records and writes them as one new cue
 * file. importOldLayout checks the paths and the file size, then cuts the bytes into records of
 * oldRecordSize and passes each one to fromTessaly328 or fromTessalyPro308. Both start from
 * newToolRecord and overwrite only the fields the old layout holds. A damaged value is replaced,
 * not refused. Records are collected in memory and writeAllRecords is called once, at the end.
 */
#include "show/tools/ImportOldLayout.h"

#include <algorithm>
#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "show/CueFile.h"
#include "show/CueTypes.h"

namespace tessaly::show::tools {
namespace {

const QString kUnableToImport = QStringLiteral("Unable to Import");
// Checked before readAll, so an oversized file is refused without being loaded; 64 MiB over 308
// bytes also keeps the record count well within int.
constexpr qint64 kMaxOldFileSize = 64LL * 1024 * 1024;

// Reads four bytes as a little-endian integer, last byte first: bytes 10 00 00 00 give 16, bytes
// FF FF FF FF give -1.
std::int32_t int32At(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<std::int32_t>(v);
}

// A one-character text field of an old record, when it is one of `allowed`.
QString codeAt(const char* p, const QString& allowed, const QString& fallback) {
    // Byte 0 is the stored length, and only a length of exactly 1 is read. An empty or longer text
    // takes the fallback, and so does a letter outside `allowed`: length 1 and 'x' against "012"
    // gives the fallback.
    const int n = static_cast<unsigned char>(p[0]);
    if (n != 1)
        return fallback;
    const QChar c = QLatin1Char(p[1]);
    return allowed.contains(c) ? QString(c) : fallback;
}

// Clamped rather than replaced: 150 becomes 100 and -3 becomes 0, whereas tenths below turns
// 123456 into 0.
int level(const char* p) {
    return std::clamp(int32At(p), 0, 100);
}

int tenths(const char* p) {
    const int v = int32At(p);
    return v < 0 || v > 99999 ? 0 : v;
}

// The fields the two layouts share, at the offsets of the 328-byte layout
// (levels from 204) or of the 308-byte one (levels from 244).
void copyShared(CueRecord& r, const char* old, int levelsAt) {
    r.setInteger(Field::RightLevel, level(old + levelsAt));
    r.setInteger(Field::LeftLevel, level(old + levelsAt + 4));
    r.setInteger(Field::EndRightLevel, level(old + levelsAt + 8));
    r.setInteger(Field::EndLeftLevel, level(old + levelsAt + 12));
    r.setInteger(Field::MixTime, tenths(old + levelsAt + 16));
    r.setText(Field::LoopMode, codeAt(old + levelsAt + 20, QStringLiteral("012"), "0"));
}

// Description (length byte and up to 100 letters) at 0, file name (length byte and up to 102) at
// 101, shared fields from 204; every other field keeps newToolRecord's value.
CueRecord fromTessaly328(const char* old, const RecordDefaults& d) {
    CueRecord r = newToolRecord(d);
    copyText(r, Field::Description, old, 100);
    copyText(r, Field::FileName, old + 101, 102);
    copyShared(r, old, 204);
    return r;
}

CueRecord fromTessalyPro308(const char* old, const RecordDefaults& d) {
    CueRecord r = newToolRecord(d);
    copyText(r, Field::Description, old, 120);
    copyText(r, Field::FileName, old + 121, 120);
    copyShared(r, old, 244);
    const int fade = int32At(old + 268);
    r.setInteger(Field::FadeTime, fade < -99999 || fade > 99999 ? d.fadeDur : fade);
    const Field eq[] = {Field::Eq80,   Field::Eq250,     Field::Eq1000,    Field::Eq4000,
                        Field::Eq8000, Field::ReverbMix, Field::ReverbTime};
    // Seven integers at 272, 276 up to 296. The five equaliser bands must lie in -30..30, else 0.
    // Reverb mix must lie in -100..100, else -20, the value newToolRecord also sets. Reverb time
    // must lie in 0..99999, else 0.
    for (int i = 0; i < 7; ++i) {
        const int v = int32At(old + 272 + 4 * i);
        const bool sane = i < 5    ? v >= -30 && v <= 30
                          : i == 5 ? v >= -100 && v <= 100
                                   : v >= 0 && v <= 99999;
        r.setInteger(eq[i], sane ? v : (i == 5 ? -20 : 0));
    }
    // Types of that version were one character. Its Sound cues were of two
    // kinds, "0" and "1": both are Sound cues now. Anything else unknown
    // takes the default.
    QString type = codeAt(old + 300, QStringLiteral("0123456789"), d.cueType);
    if (type == QLatin1String("0") || type == QLatin1String("1"))
        type = CueCode::Sound;
    r.setText(Field::CueType, type);
    r.setText(Field::Advance, codeAt(old + 302, QStringLiteral("012345"), d.advance));
    r.setText(Field::AutoPlay, codeAt(old + 304, QStringLiteral("01"), "0"));
    return r;
}

} // namespace

int oldRecordSize(OldLayout layout) {
    return layout == OldLayout::Tessaly328 ? 328 : 308;
}

ToolResult importOldLayout(OldLayout layout, const QString& oldPath, const QString& newPath,
                           const RecordDefaults& defaults) {
    const QFileInfo oldInfo(oldPath);
    // Compared as absolute paths before either file is opened, so "show.cue" and "./show.cue"
    // count as the same file.
    if (QFileInfo(newPath).absoluteFilePath() == oldInfo.absoluteFilePath())
        return ToolResult::failed(
            kUnableToImport, QStringLiteral("The New file and the Old file cannot be the same. "
                                            "Please try again with a different name or "
                                            "location."));
    const int size = oldRecordSize(layout);
    const QString name = oldInfo.fileName();
    QFile old(oldPath);
    if (!old.open(QIODevice::ReadOnly))
        return ToolResult::failed(
            kUnableToImport, QStringLiteral("Cannot read %1: %2").arg(oldPath, old.errorString()));
    if (old.size() > kMaxOldFileSize)
        return ToolResult::failed(kUnableToImport,
                                  QStringLiteral("%1 is too large to be a cue file of that "
                                                 "layout.")
                                      .arg(name));
    const QByteArray all = old.readAll();
    // A short read is refused as a read failure instead of importing part of the records.
    if (all.size() != old.size())
        return ToolResult::failed(
            kUnableToImport, QStringLiteral("Cannot read %1: %2").arg(oldPath, old.errorString()));
    if (all.isEmpty())
        return ToolResult::failed(kUnableToImport,
                                  QStringLiteral("%1 has no cues: nothing to import.").arg(name));
    // Example: 656 bytes of 328-byte records make 2 cues; 650 bytes are refused and nothing is
    // written.
    if (all.size() % size != 0)
        return ToolResult::failed(
            kUnableToImport, QStringLiteral("%1 is not a cue file of this layout: its size (%2 "
                                            "bytes) is not a whole number of %3-byte cues.")
                                 .arg(name)
                                 .arg(all.size())
                                 .arg(size));

    const int count = static_cast<int>(all.size() / size);
    std::vector<CueRecord> records;
    records.reserve(count);
    // A copy, so the caller's defaults stay as they are while every imported record stores 0
    // speakers and master level 0.
    RecordDefaults d = defaults;
    d.speakers = 0;
    d.masterLevel = 0;
    for (int i = 0; i < count; ++i) {
        const char* rec = all.constData() + static_cast<qint64>(i) * size;
        records.push_back(layout == OldLayout::Tessaly328 ? fromTessaly328(rec, d)
                                                          : fromTessalyPro308(rec, d));
    }
    QString why;
    if (!writeAllRecords(newPath, records, &why))
        return ToolResult::failed(kUnableToImport, why);
    return {};
}

} // namespace tessaly::show::tools
