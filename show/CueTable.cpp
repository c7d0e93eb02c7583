/*
 * Turns cue records into the text rows of the in-memory show and builds the lookups that go with
 * them: each row's cue call, the hot-key-to-row map and the show facts. A rebuild calls
 * beginRebuild with the record count, then setRowFromRecord once per row. beginRebuild clears the
 * hot keys and facts, and setRowFromRecord fills them in again. setRowFromRecord also clamps
 * mixing values to their slider ranges, puts the cue folder in front of relative network video
 * media and formats the times.
 */
#include "show/CueTable.h"

#include <algorithm>
#include <cmath>

#include "core/Helpers.h"
#include "core/Log.h"
#include "show/CueTypes.h"
#include "show/MediaPath.h"

namespace tessaly::show {

QString cueCallOf(const QString& description) {
    const int dash = description.indexOf(QLatin1Char('-'));
    // "Intro-Music" gives "intro", and a description without a dash is lower-cased whole.
    return (dash < 0 ? description : description.left(dash)).toLower();
}

QString triggerTimeText(int triggerCue, double value) {
    if (triggerCue != 0)
        return FormatGeneral(value);
    // Minutes are rounded, and NaN or infinity becomes 0; values outside 0..1e9 also become 0,
    // which keeps the long long conversion in range.
    double minutes = std::isfinite(value) ? std::round(value) : 0;
    if (minutes < 0 || minutes > 1e9)
        minutes = 0;
    const auto v = static_cast<long long>(minutes);
    // 125.4 rounds to 125, which shows as "2:05".
    return QStringLiteral("%1:%2").arg(v / 60).arg(v % 60, 2, 10, QLatin1Char('0'));
}

QString CueTable::cell(int col, int row) const {
    if (!isRow(row) || col < 0 || col >= kColumnCount)
        return QString();
    return rows_[row].cols[col];
}

bool CueTable::cellIsTrue(const QString& text) {
    const QString t = text.trimmed();
    bool number = false;
    const int value = t.toInt(&number);
    // "-1" and "TRUE" are true, "0" is false, and a non-number such as "yes" is false.
    return number ? value != 0 : t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void CueTable::setCell(int col, int row, const QString& text) {
    if (isRow(row) && col >= 0 && col < kColumnCount)
        rows_[row].cols[col] = text;
}

int CueTable::hotKeyRow(int key) const {
    return key >= 0 && key < kHotKeyCount ? hotKeys_[key] : -1;
}

int CueTable::rowOfCueCall(const QString& call) const {
    // Linear search, so when rows share a cue call the first one wins.
    for (int i = 0; i < rowCount(); ++i)
        if (cueCalls_[i] == call)
            return i;
    return -1;
}

void CueTable::clear() {
    rows_.clear();
    runtime_.clear();
    cueCalls_.clear();
    hotKeys_.fill(-1);
    facts_ = {};
}

void CueTable::beginRebuild(int count) {
    // A negative count is treated as an empty table.
    count = std::max(count, 0);
    hotKeys_.fill(-1);
    rows_.assign(count, CueRow{});
    cueCalls_.assign(count, QString());
    // resize keeps the runtime slots of rows that survive, while rows and cue calls are replaced
    // outright.
    runtime_.resize(count);
    facts_ = {};
}

namespace {
// A network video cue's file field names media relative to the cue file's
// folder: a name before ";" that is no absolute or drive path, no web
// address and not the live input. Positions alone name nothing.
bool namesRelativeMedia(const QString& field) {
    const qsizetype semi = field.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return false;
    const QString name = field.left(semi).trimmed();
    return !name.isEmpty() && name.compare(QLatin1String("LIVE"), Qt::CaseInsensitive) != 0 &&
           !name.startsWith(QLatin1Char('/')) && !name.startsWith(QLatin1Char('\\')) &&
           !isDrivePath(name) && !name.contains(QLatin1String("://")) &&
           !name.toLower().contains(QLatin1String(".com"));
}
} // namespace

void CueTable::setRowFromRecord(int i, const CueRecord& rec, const RowContext& ctx) {
    if (!isRow(i))
        return;
    CueRow& row = rows_[i];
    row.description = rec.text(Field::Description);
    cueCalls_[i] = cueCallOf(row.description);

    // Every field that has a column gets its stored value as text first; the steps below overwrite
    // some of these cells.
    for (const FieldDef& d : fieldDefs()) {
        if (d.column < 0)
            continue;
        QString& out = row.cols[d.column];
        switch (d.type) {
        case FieldType::Text:
            out = rec.text(d.field);
            break;
        case FieldType::Int32:
        case FieldType::Int16:
            out = QString::number(rec.integer(d.field));
            break;
        case FieldType::Bool:
            // True is kept as "-1", the form that cellIsTrue and flag read back.
            out = rec.flag(d.field) ? QStringLiteral("-1") : QStringLiteral("0");
            break;
        case FieldType::Float32:
        case FieldType::Float64:
            out = FormatGeneral(rec.real(d.field));
            break;
        }
    }

    QString& type = row.cols[Col::CueType];
    // The check runs before trimming, so only exactly "0" or "1" become sound.
    if (type == QLatin1String("0") || type == QLatin1String("1"))
        type = CueCode::Sound;
    type = type.trimmed();
    if (type == CueCode::Video)
        facts_.hasVideoCues = true;
    if (type == CueCode::SecondaryVideo)
        facts_.hasSecondaryVideoCues = true;

    // Levels, equaliser, reverb and tempo beyond their ranges (a damaged or
    // hand-made file) are brought to the nearest value a cue can have, so
    // they never reach the speakers louder than the sliders allow.
    auto clampTo = [&](Field f, int lo, int hi) {
        // The clamp uses the record's value, not the cell text: a level of 130 becomes "100", and
        // a level of -5 becomes "0".
        row.cols[fieldDef(f).column] = QString::number(std::clamp(rec.integer(f), lo, hi));
    };
    for (Field f : {Field::LeftLevel, Field::RightLevel, Field::EndLeftLevel, Field::EndRightLevel})
        clampTo(f, 0, 100);
    for (Field f : {Field::Eq80, Field::Eq250, Field::Eq1000, Field::Eq4000, Field::Eq8000})
        clampTo(f, -15, 15);
    clampTo(Field::ReverbMix, -20, 0);
    clampTo(Field::ReverbTime, 0, 3000);
    if (isVideoCode(type))
        clampTo(Field::Speed, -100, 100); // playback speed
    else
        clampTo(Field::Speed, -25, 25); // tempo

    QString& file = row.cols[Col::FileName];
    // With cueFolder "/shows", "clip.mp4;1,2" becomes "/shows/clip.mp4;1,2".
    if (type == CueCode::NetworkVideo && namesRelativeMedia(file))
        file = ctx.cueFolder + QLatin1Char('/') + file;

    QString& power = row.cols[Col::PowerCue];
    power = power.trimmed();
    if (!power.isEmpty()) {
        facts_.hasPowerCues = true;
        if (ctx.logging)
            Log(QStringLiteral("Power cue at %1 %2 %3").arg(i).arg(row.description, power));
    }

    const int triggerCue = rec.integer(Field::TriggerCue);
    // Overwrites the general-format cell so that a TriggerCue of 0 shows as clock time.
    row.cols[Col::TriggerTime] = triggerTimeText(triggerCue, rec.real(Field::TriggerTime));
    for (Col c : {Col::StartTime, Col::StopTime}) {
        const double v = rec.real(c == Col::StartTime ? Field::StartTime : Field::StopTime);
        // A non-finite start or stop time shows as "0".
        row.cols[c] = std::isfinite(v) ? FormatGeneral(v) : QStringLiteral("0");
    }

    const int key = rec.integer(Field::CueKey);
    // Keys outside 0..kHotKeyCount-1 are ignored, and a later row with the same key replaces an
    // earlier one.
    if (key >= 0 && key < kHotKeyCount)
        hotKeys_[key] = i;

    // The colour uses the trimmed type and the file name after any folder prefix.
    row.lineColor = typeLineColor(type, file);

    RowRuntime& rt = runtime_[i];
    // Only these runtime fields are reset; the mixer, effect, sync and video handles keep their
    // values.
    rt.source = 0;
    rt.playLength = 0;
    rt.active = false;
    rt.fadeToPause = false;
    rt.loaded = false;
    rt.sampleProc = SampleProc::StereoLevel;
}

} // namespace tessaly::show
