/*
 * Exchanges two neighbouring cue records and renumbers the first later cue that refers to either
 * of them. planSwap works on a copy of the show read from the file and returns indexed record
 * writes. swapCues applies those writes to the copy and saves the whole show with one replaceAll.
 * moveCueUp and moveCueDown only turn a cue position into the first index of the pair.
 */
#include "show/CueMove.h"

#include "core/Helpers.h"
#include "show/CueTypes.h"

namespace tessaly::show {

std::vector<std::pair<int, CueRecord>> planSwap(const std::vector<CueRecord>& records, int first) {
    std::vector<std::pair<int, CueRecord>> writes;
    const int count = static_cast<int>(records.size());
    // No partner means an empty plan: with 3 records, first 2 fails because 3 >= 3.
    if (first < 0 || first + 1 >= count)
        return writes;
    writes.emplace_back(first, records[first + 1]);
    writes.emplace_back(first + 1, records[first]);

    // References store 1-based numbers, so first 4 gives a = 5, b = 6, and other maps 5 to 6 and 6
    // to 5.
    const int a = first + 1; // 1-based numbers of the two cues
    const int b = first + 2;
    auto other = [&](int n) { return n == a ? b : a; };
    // Row first + 1 is read from the original records, so the scan starts with the cue that moves
    // up.
    for (int row = first + 1; row < count; ++row) {
        CueRecord rec = records[row];
        const QString file = rec.text(Field::FileName);
        if (IsNumeric(file) && !isCommandCode(rec.text(Field::CueType).trimmed())) {
            const int n = IntOf(file);
            // A control cue that names some other cue ends the scan with nothing changed.
            if (n != a && n != b)
                break;
            rec.setText(Field::FileName, QString::number(other(n)));
        } else if (const int t = rec.integer(Field::TriggerCue); t == a || t == b) {
            rec.setInteger(Field::TriggerCue, other(t));
        } else if (const int x = rec.integer(Field::XFadeCue); x == a || x == b) {
            rec.setInteger(Field::XFadeCue, other(x));
        } else {
            continue;
        }
        // Row first + 1 already holds the other record from the swap, and writing it here would
        // undo that.
        if (row != first + 1)
            writes.emplace_back(row, rec);
        break;
    }
    return writes;
}

bool swapCues(CueFile& file, int first, QString* error) {
    std::vector<CueRecord> records;
    if (!file.readAll(records, error))
        return false;
    // Both records and the reference that follows them change in one
    // rewrite of the show, never one record at a time.
    for (const auto& [index, record] : planSwap(records, first))
        records[index] = record;
    return file.replaceAll(records, error);
}

bool moveCueUp(CueFile& file, int k, QString* error) {
    // k = 0 gives first = -1, so the plan is empty, yet replaceAll still rewrites the unchanged
    // records.
    return swapCues(file, k - 1, error);
}

bool moveCueDown(CueFile& file, int k, QString* error) {
    return swapCues(file, k, error);
}

} // namespace tessaly::show
