#pragma once
// The in-memory show: one row per cue in show order, 44 text columns each,
// plus the runtime slots that playback owns. The table is a cache of the cue
// file and is rebuilt wholesale from it after every change.
#include <array>
#include <cstdint>
#include <QString>
#include <vector>

#include "show/CueColumns.h"
#include "show/CueRecord.h"

namespace tessaly::show {

// Which sample procedure a row's source channel runs.
enum class SampleProc { StereoLevel, MonoFold };

// Per-row state of the running show. Handles are the sound engine's
// (0 = none). Their use belongs to playback.
struct RowRuntime {
    std::uint32_t source = 0;
    std::uint32_t mixer = 0;
    std::uint32_t sampleProcHandle = 0;
    SampleProc sampleProc = SampleProc::StereoLevel;
    int balance = 0;
    std::array<std::uint32_t, 6> effects{}; // five equaliser bands, then the reverb
    std::uint32_t endSync = 0;
    std::uint32_t fadeSync = 0;
    double playLength = 0;
    double delayRemaining = 0;
    int videoSlot = 0;
    bool active = false;
    bool fadeToPause = false;
    bool loaded = false;
};

struct CueRow {
    QString description;
    std::array<QString, kColumnCount> cols;
    int lineColor = 0; // type swatch colour (colour value)
};

// Facts gathered while the table is rebuilt.
struct ShowFacts {
    bool hasPowerCues = false;
    bool hasVideoCues = false;
    bool hasSecondaryVideoCues = false;
};

struct RowContext {
    QString cueFolder; // folder of the cue file, for network video paths
    bool logging = false;
};

class CueTable {
public:
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // rows - 1, and 0 for an empty table.
    int lastRow() const { return rows_.empty() ? 0 : rowCount() - 1; }
    bool isRow(int row) const { return row >= 0 && row < rowCount(); }

    const CueRow& row(int r) const { return rows_[r]; }
    // Text of a cell; empty for a row or column out of range.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // A yes/no column (TimeLine, Mask): the table keeps true as "-1", as the
    // cue file's reader writes it; "1" and "true" (any case) count as true too.
    bool flag(int col, int row) const { return cellIsTrue(cell(col, row)); }
    static bool cellIsTrue(const QString& text);
    const QString& description(int row) const { return rows_[row].description; }

    RowRuntime& runtime(int row) { return runtime_[row]; }
    const RowRuntime& runtime(int row) const { return runtime_[row]; }

    // Row of a hot key (0..30), -1 for none.
    int hotKeyRow(int key) const;
    const std::array<int, kHotKeyCount>& hotKeys() const { return hotKeys_; }
    // Row whose cue call is `call` (lower case), -1 for none.
    int rowOfCueCall(const QString& call) const;
    const QString& cueCall(int row) const { return cueCalls_[row]; }

    const ShowFacts& facts() const { return facts_; }

    // Rebuild: size the table (runtime slots of surviving rows keep their
    // values), clear the hot-key table and the facts.
    void beginRebuild(int count);
    // Builds row i from a record.
    void setRowFromRecord(int i, const CueRecord& record, const RowContext& context);
    // Empties the table (new or failed file).
    void clear();

private:
    std::vector<CueRow> rows_;
    std::vector<RowRuntime> runtime_;
    std::vector<QString> cueCalls_;
    std::array<int, kHotKeyCount> hotKeys_{};
    ShowFacts facts_;
};

// The cue call of a description: the lower-cased text before the first "-",
// or the whole description.
QString cueCallOf(const QString& description);

// Trigger time as shown: general format for a timed cue, "h:mm" for a clock
// trigger (value in minutes after midnight).
QString triggerTimeText(int triggerCue, double value);

} // namespace tessaly::show
