/*
 * Carries out the cue-list commands on an in-memory vector of records. editShow reads the whole
 * show, runs a lambda that may refuse with a message, and hands the result to CueFile::replaceAll,
 * writing nothing when the read or the lambda fails. moveLater and removeRecord move records and
 * pass each moved one through an Adjust callback that shifts the cue numbers it holds, under
 * conditions each command sets. Copy and Paste go through a caller-owned Scratchpad.
 */
#include "show/CueListEdit.h"

#include <cmath>
#include <functional>
#include <vector>

#include "core/Helpers.h"
#include "show/CueTypes.h"

namespace tessaly::show {
namespace {

bool fail(QString* error, const QString& what) {
    if (error)
        *error = what;
    return false;
}

bool checkOpen(CueFile& file, QString* error) {
    if (!file.isOpen())
        return fail(error, QStringLiteral("No cue file is open."));
    return true;
}

// The cue number a control cue's FileName holds, when it holds one.
bool fileNameNumber(const CueRecord& rec, double& value) {
    return TryFloatOf(rec.text(Field::FileName), value);
}

QString numberText(double value) {
    // Whole values below 2e9 in size print without a decimal point, so 12.0 gives "12"; other
    // values, such as 12.5, print with up to 15 significant digits.
    if (value == std::floor(value) && std::fabs(value) < 2e9)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', 15);
}

void shiftFileName(CueRecord& rec, double value, int by) {
    rec.setText(Field::FileName, numberText(value + by));
}

bool timeLineOn(const CueRecord& rec) {
    return rec.flag(Field::TimeLine) && rec.integer(Field::TriggerCue) > 0;
}

bool crossFadingSound(const CueRecord& rec) {
    return rec.text(Field::XFade) == QLatin1String("1") &&
           rec.text(Field::CueType) == CueCode::Sound;
}

using Adjust = std::function<void(CueRecord&)>;
using Records = std::vector<CueRecord>;

// Moves records from..count-1 one place later, last first, adjusting each;
// record `from` keeps its old content until the caller overwrites it.
void moveLater(Records& recs, int from, const Adjust& adjust) {
    const int n = static_cast<int>(recs.size());
    // The pushed copy makes room, then the loop copies upward from the last record so none is
    // overwritten before it moves: for n = 4, from = 1, recs[4] to recs[2] take adjusted copies of
    // recs[3] to recs[1], and recs[1] keeps its old content. With from == n nothing moves.
    if (from < n)
        recs.push_back(recs[n - 1]);
    for (int i = n - 1; i >= from; --i) {
        CueRecord rec = recs[i];
        adjust(rec);
        recs[i + 1] = rec;
    }
}

// Removes record `row`: the later records move one place earlier, in file
// order, adjusted, and the show ends after the last of them.
bool removeRecord(Records& recs, int row, const Adjust& adjust, QString* error) {
    const int n = static_cast<int>(recs.size());
    if (row < 0 || row >= n)
        return fail(error, QStringLiteral("Cue %1 does not exist.").arg(row + 1));
    // Copied in file order, so each record is read before its slot is overwritten; pop_back then
    // drops the stale last copy. Only records after row are adjusted; earlier ones keep their
    // references.
    for (int i = row + 1; i < n; ++i) {
        CueRecord rec = recs[i];
        adjust(rec);
        recs[i - 1] = rec;
    }
    recs.pop_back();
    return true;
}

// Runs an edit on the whole show in memory and writes the result as a new
// file that replaces the old one once complete: whatever happens meanwhile,
// the show on disk is the old one or the new one.
template <typename Edit> bool editShow(CueFile& file, QString* error, Edit edit) {
    if (!checkOpen(file, error))
        return false;
    Records recs;
    if (!file.readAll(recs, error) || !edit(recs))
        return false;
    return file.replaceAll(recs, error);
}

// Types whose numeric FileName is a value of their own, not a cue number.
bool fileNameIsCueNumber(const CueRecord& rec) {
    // Midi, Lighting, Mixer and type "0" are excluded here; delete and paste use their own,
    // shorter exclusion lists.
    const QString type = rec.text(Field::CueType);
    return type != CueCode::Midi && type != QLatin1String("0") && type != CueCode::Lighting &&
           type != CueCode::Mixer;
}

void shiftForInsert(Records& recs, int row) {
    // Cue numbers are 1-based and row is 0-based, so a number above row names the record at row or
    // later: with row = 2, numbers 3 and up become 4 and up.
    moveLater(recs, row, [row](CueRecord& rec) {
        if (crossFadingSound(rec) && rec.integer(Field::XFadeCue) > row)
            rec.setInteger(Field::XFadeCue, rec.integer(Field::XFadeCue) + 1);
        double v = 0;
        if (fileNameNumber(rec, v) && fileNameIsCueNumber(rec) && v > row)
            shiftFileName(rec, v, +1);
        if (timeLineOn(rec) && rec.integer(Field::TriggerCue) > row)
            rec.setInteger(Field::TriggerCue, rec.integer(Field::TriggerCue) + 1);
    });
}

bool checkInsertRow(const Records& recs, int row, QString* error) {
    if (row < 0 || row > static_cast<int>(recs.size()))
        return fail(error, QStringLiteral("Cue %1 does not exist.").arg(row + 1));
    return true;
}

} // namespace

bool makeRoomForInsert(CueFile& file, int row, QString* error) {
    return editShow(file, error, [&](Records& recs) {
        if (!checkInsertRow(recs, row, error))
            return false;
        shiftForInsert(recs, row);
        return true;
    });
}

bool insertCue(CueFile& file, int row, const CueRecord& record, QString* error) {
    return editShow(file, error, [&](Records& recs) {
        if (!checkInsertRow(recs, row, error))
            return false;
        shiftForInsert(recs, row);
        // After shiftForInsert the vector has grown unless row was at the end, so row == size only
        // when appending.
        if (row == static_cast<int>(recs.size()))
            recs.push_back(record);
        else
            recs[row] = record;
        return true;
    });
}

bool appendCues(CueFile& file, const std::vector<CueRecord>& records, QString* error) {
    return editShow(file, error, [&](Records& recs) {
        recs.insert(recs.end(), records.begin(), records.end());
        return true;
    });
}

bool deleteCue(CueFile& file, int row, QString* error) {
    // The deleted cue's 1-based number: deleting row 2 (cue 3) turns references of 3 into 2 and 5
    // into 4.
    const int n = row + 1; // the deleted cue's number
    return editShow(file, error, [&](Records& recs) {
        return removeRecord(
            recs, row,
            [n](CueRecord& rec) {
                if (crossFadingSound(rec) && rec.integer(Field::XFadeCue) >= n)
                    rec.setInteger(Field::XFadeCue, rec.integer(Field::XFadeCue) - 1);
                const QString type = rec.text(Field::CueType);
                double v = 0;
                // Only Midi and Mixer are excluded here, so numeric FileNames of Lighting and type
                // "0" records shift as well.
                if (fileNameNumber(rec, v) && type != CueCode::Midi && type != CueCode::Mixer &&
                    v >= n)
                    shiftFileName(rec, v, -1);
                if (timeLineOn(rec) && rec.integer(Field::TriggerCue) >= n)
                    rec.setInteger(Field::TriggerCue, rec.integer(Field::TriggerCue) - 1);
            },
            error);
    });
}

bool deleteCueRange(CueFile& file, int first, int last, QString* error) {
    return editShow(file, error, [&](Records& recs) {
        if (first < 0 || last < first || last >= static_cast<int>(recs.size()))
            return fail(error,
                        QStringLiteral("Cues %1 to %2 do not exist.").arg(first + 1).arg(last + 1));
        // Going from the last row down keeps lower indexes valid, and each pass adjusts only
        // records after the whole range. With first = 1, last = 2, a FileName of 5 falls to 4 for
        // cue 3, then to 3 for cue 2. Here XFadeCue shifts only above d, and only Midi is spared
        // the FileName shift.
        for (int i = last; i >= first; --i) {
            const int d = i + 1;
            removeRecord(
                recs, i,
                [d](CueRecord& rec) {
                    if (crossFadingSound(rec) && rec.integer(Field::XFadeCue) > d)
                        rec.setInteger(Field::XFadeCue, rec.integer(Field::XFadeCue) - 1);
                    double v = 0;
                    if (fileNameNumber(rec, v) && rec.text(Field::CueType) != CueCode::Midi &&
                        v >= d)
                        shiftFileName(rec, v, -1);
                    if (timeLineOn(rec) && rec.integer(Field::TriggerCue) >= d)
                        rec.setInteger(Field::TriggerCue, rec.integer(Field::TriggerCue) - 1);
                },
                error);
        }
        return true;
    });
}

QString scratchpadTooSmallMessage(int rows) {
    return QStringLiteral("The scratchpad holds at most %1 cues; %2 are selected.\n"
                          "Please select %1 cues or fewer to copy.")
        .arg(kScratchpadSize)
        .arg(rows);
}

bool copyCues(CueFile& file, Scratchpad& pad, int first, int last, bool range, QString* error) {
    if (!checkOpen(file, error))
        return false;
    if (!range) {
        CueRecord rec;
        if (!file.read(first, rec, error))
            return false;
        // Only the single buffer is filled; the range part keeps its records, but rangeCopied goes
        // false so Paste uses this one.
        pad.single = rec;
        pad.hasSingle = true;
        pad.rangeCopied = false;
        return true;
    }
    const int rows = last - first + 1;
    if (first < 0 || rows < 1 || last >= file.count())
        return fail(error,
                    QStringLiteral("Cues %1 to %2 do not exist.").arg(first + 1).arg(last + 1));
    if (rows > kScratchpadSize)
        return fail(error, scratchpadTooSmallMessage(rows));
    // Reading into a local array first leaves the scratchpad as it was when a read fails partway.
    std::array<CueRecord, kScratchpadSize> copied{};
    for (int i = 0; i < rows; ++i)
        if (!file.read(first + i, copied[i], error))
            return false;
    pad.records = copied;
    pad.count = rows;
    pad.rangeCopied = true;
    return true;
}

bool pasteCues(CueFile& file, Scratchpad& pad, int afterRow, QString* error) {
    if (!checkOpen(file, error))
        return false;
    const bool range = pad.rangeCopied && pad.count > 0;
    if (!range && !pad.hasSingle)
        return fail(error, QStringLiteral("Nothing has been copied yet."));
    if (afterRow < -1 || afterRow >= file.count())
        return fail(error, QStringLiteral("Cue %1 does not exist.").arg(afterRow + 1));
    const int at = afterRow + 1; // the first pasted cue's row
    // References to cues after the insertion point (numbers above at) follow
    // them; XFadeCue is left as it is.
    const Adjust adjust = [at](CueRecord& rec) {
        // With afterRow = 1, at = 2, so cue numbers 3 and up, the records that move, grow by one;
        // only Midi is spared the FileName shift.
        double v = 0;
        if (fileNameNumber(rec, v) && rec.text(Field::CueType) != CueCode::Midi && v > at)
            shiftFileName(rec, v, +1);
        if (timeLineOn(rec) && rec.integer(Field::TriggerCue) > at)
            rec.setInteger(Field::TriggerCue, rec.integer(Field::TriggerCue) + 1);
    };
    auto pasteOne = [&](Records& recs, const CueRecord& rec) {
        // Records pasted earlier in this command sit at `at` and later, so the next paste moves
        // and adjusts them too.
        moveLater(recs, at, adjust);
        if (at == static_cast<int>(recs.size()))
            recs.push_back(rec);
        else
            recs[at] = rec;
    };
    const bool ok = editShow(file, error, [&](Records& recs) {
        // Pasting from the last record to the first at one row keeps copied order: for A, B, C, C
        // goes in first, then B above it, then A.
        if (range)
            for (int k = pad.count - 1; k >= 0; --k)
                pasteOne(recs, pad.records[k]);
        else
            pasteOne(recs, pad.single);
        return true;
    });
    // The flag is cleared only on success, so the next Paste falls back to the single buffer, or
    // fails when that was never filled.
    if (ok && range)
        pad.rangeCopied = false;
    return ok;
}

QString cueCallKind(const CueRecord& record) {
    const QString type = record.text(Field::CueType);
    if (isVideoCode(type))
        return QStringLiteral("V");
    if (isCommandCode(type) ||
        (type == CueCode::Sound && record.text(Field::FileName) == QLatin1String("0")))
        return QStringLiteral("C");
    return QStringLiteral("S");
}

QString renumberedDescription(const QString& description, const QString& call) {
    const int dash = description.indexOf(QLatin1Char('-'));
    // A dash within the first five characters marks an existing call, dropped with the dash:
    // "S12-Door bell" with call "S3" becomes "S3-Door bell". The result is cut to 120 characters.
    const QString kept = (dash >= 0 && dash < 5) ? description.mid(dash + 1) : description;
    return (call + QLatin1Char('-') + kept).left(120);
}

bool renumberCueCalls(CueFile& file, int step, QString* error) {
    return editShow(file, error, [&](Records& recs) {
        // Each kind counts on its own from step: with step 10 the videos become V10, V20 and the
        // sounds S10, S20, whatever their order.
        int video = step, command = step, sound = step;
        for (CueRecord& rec : recs) {
            const QString kind = cueCallKind(rec);
            int& counter = kind == QLatin1String("V")   ? video
                           : kind == QLatin1String("C") ? command
                                                        : sound;
            rec.setText(Field::Description, renumberedDescription(rec.text(Field::Description),
                                                                  kind + QString::number(counter)));
            counter += step;
        }
        return true;
    });
}

QString nextCueCall(const QString& lastDescription, int recordCount, int step) {
    if (recordCount < 2)
        return QStringLiteral("S1");
    const int dash = lastDescription.indexOf(QLatin1Char('-'));
    if (dash < 0 || dash > 5)
        return QString();
    const QString call = lastDescription.left(dash);
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    QString prefix;
    QString rest = call;
    // Up to two leading non-digit characters form the prefix: "SQ12" gives prefix "SQ" and number
    // text "12".
    for (int k = 0; k < 2 && !rest.isEmpty() && !isDigit(rest.front()); ++k) {
        prefix += rest.front();
        rest.remove(0, 1);
    }
    double value = 0;
    if (!TryFloatOf(rest, value))
        return call;
    // trunc drops any fraction after the step is added: "S12.5" with step 1 gives 13.5 and then
    // "S13".
    return prefix + numberText(std::trunc(value + step));
}

QString autoCueCall(CueFile& file, int step) {
    const int n = file.count();
    CueRecord last;
    if (n >= 2 && !file.read(n - 1, last))
        return QString();
    return nextCueCall(n >= 2 ? last.text(Field::Description) : QString(), n, step);
}

void shiftCueReferences(CueRecord& rec, int by) {
    // XFadeCue is shifted only when it is positive and the result stays within 32767; otherwise it
    // is left as it was.
    if (crossFadingSound(rec) && rec.integer(Field::XFadeCue) > 0 &&
        rec.integer(Field::XFadeCue) + by <= 32767) // the field holds 16 bits
        rec.setInteger(Field::XFadeCue, rec.integer(Field::XFadeCue) + by);
    double v = 0;
    if (fileNameNumber(rec, v) && fileNameIsCueNumber(rec) && v >= 1)
        shiftFileName(rec, v, by);
    if (timeLineOn(rec))
        rec.setInteger(Field::TriggerCue, rec.integer(Field::TriggerCue) + by);
}

} // namespace tessaly::show
