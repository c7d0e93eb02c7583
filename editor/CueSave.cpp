/*
 * Turns a save from the cue edit dialog into a write on a show::CueFile. saveIndex picks the
 * record index from the mode, writeCue writes at it (in place, appended with an optional control
 * cue from controlCueFor, or inserted), and actionCuesReferTo scans the table for later cues
 * naming the saved one.
 */
#include "editor/CueSave.h"

#include "core/Helpers.h"
#include "show/CueListEdit.h"
#include "show/CueTypes.h"

namespace tessaly::editor {

using show::Field;

int saveIndex(EditMode mode, int row, int count) {
    switch (mode) {
    case EditMode::Edit:
        return row;
    case EditMode::Add:
        return count;
    case EditMode::Insert:
        break;
    }
    // Insert clamps the row into 0..count, so with 5 records a row of 7 inserts at 5 and a row of
    // -1 at 0.
    return std::clamp(row, 0, count);
}

show::CueRecord controlCueFor(const show::CueRecord& record, int index) {
    show::CueRecord control = record;
    // The control cue keeps every other field of the saved record; its file field names the new
    // cue by its 1-based number.
    control.setText(Field::Description, QStringLiteral("Control cue for #%1").arg(index + 1));
    control.setText(Field::FileName, QString::number(index + 1));
    control.setText(Field::CueAction, QStringLiteral("3"));
    control.setText(Field::Advance, QStringLiteral("1"));
    return control;
}

bool writeCue(show::CueFile& file, EditMode mode, int row, const show::CueRecord& record,
              bool addControl, int& index, QString* error) {
    const int count = file.count();
    index = saveIndex(mode, row, count);
    // Edit writes in place, so a row at or beyond the current record count, for example after the
    // file shrank, is refused rather than appended.
    if (mode == EditMode::Edit && (index < 0 || index >= count)) {
        if (error)
            *error = QStringLiteral("Cue #%1 is no longer in the cue file.").arg(index + 1);
        return false;
    }
    if (mode == EditMode::Insert)
        return show::insertCue(file, index, record, error);
    if (mode == EditMode::Add && addControl)
        return show::appendCues(file, {record, controlCueFor(record, index)}, error);
    return file.write(index, record, error);
}

bool actionCuesReferTo(const show::CueTable& table, int index, int count) {
    // Stops at `count` or at the table's last row, whichever comes first.
    for (int r = index; r < count && r < table.rowCount(); ++r) {
        const QString type = table.cell(show::Col::CueType, r);
        const QString file = table.cell(show::Col::FileName, r);
        // MIDI, lighting and mixer cues keep other text in the file field, and "0" names no cue,
        // so these rows are skipped.
        if (type == show::CueCode::Midi || type == show::CueCode::Lighting ||
            type == show::CueCode::Mixer || file == QLatin1String("0"))
            continue;
        if (IsNumeric(file) && IntOf(file) == index + 1)
            return true;
    }
    return false;
}

} // namespace tessaly::editor
