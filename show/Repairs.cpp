/*
 * Checks cue records read from disk against the field table. repairRecord fixes bad text lengths
 * and times and lists each fix, looksLikeEarlierLayout tests whether a file fits the 380-byte
 * layout, and repairReport turns the list into the operator's message.
 */
#include "show/Repairs.h"

#include <cmath>

namespace tessaly::show {

namespace {
// No cue starts or stops a day or more into its sound.
constexpr double kMaxSeconds = 100000.0;
// Repairs after this many lines are only counted.
constexpr int kReportLines = 12;
} // namespace

void repairRecord(CueRecord& record, int index, QStringList& repairs) {
    // index is zero-based; index 2 gives "Cue 3: ".
    const QString cue = QStringLiteral("Cue ") + QString::number(index + 1) + QStringLiteral(": ");
    for (const FieldDef& d : fieldDefs()) {
        if (d.type == FieldType::Text) {
            // A text field's first byte holds its length.
            const int length = record.bytes()[static_cast<std::size_t>(d.offset)];
            if (length > d.capacity) {
                // The reader keeps what fits; written back, the length is right.
                record.bytes()[static_cast<std::size_t>(d.offset)] =
                    static_cast<std::uint8_t>(d.capacity);
                repairs << cue + QString::fromLatin1(d.name) + QStringLiteral(" said ") +
                               QString::number(length) + QStringLiteral(" characters, room for ") +
                               QString::number(d.capacity) + QStringLiteral("; cut");
            }
        } else if (d.type == FieldType::Float32 || d.type == FieldType::Float64) {
            const double v = record.real(d.field);
            const bool time = d.field == Field::StartTime || d.field == Field::StopTime;
            // NaN and infinities are zeroed in any float field; the 100000-second limit applies
            // only to start and stop times, so a start of 150000 becomes 0 while another float
            // field with that value stays.
            if (!std::isfinite(v) || (time && std::abs(v) >= kMaxSeconds)) {
                record.setReal(d.field, 0.0);
                repairs << cue + QString::fromLatin1(d.name) + QStringLiteral(" was no time (") +
                               QString::number(v) + QStringLiteral("); now 0");
            }
        }
    }
}

bool looksLikeEarlierLayout(const QByteArray& bytes) {
    const qsizetype records = bytes.size() / kLegacyRecordSize;
    if (records < 1)
        return false;
    // Only whole 380-byte records are checked, and a trailing part record is ignored; text fields
    // starting beyond byte 380 are skipped because they lie outside that layout.
    for (qsizetype r = 0; r < records; ++r) {
        const auto* rec =
            reinterpret_cast<const std::uint8_t*>(bytes.constData()) + r * kLegacyRecordSize;
        for (const FieldDef& d : fieldDefs())
            if (d.type == FieldType::Text && d.offset < kLegacyRecordSize &&
                rec[d.offset] > d.capacity)
                return false;
    }
    return true;
}

QString repairReport(const QString& fileName, const QStringList& repairs) {
    QString text = QStringLiteral("The Cue file ") + fileName +
                   QStringLiteral(" was damaged. It has been read with these repairs:\n\r");
    for (int i = 0; i < repairs.size() && i < kReportLines; ++i)
        text += repairs[i] + QStringLiteral("\n\r");
    // With 15 repairs, 12 lines are listed and then "... and 3 more."
    if (repairs.size() > kReportLines)
        text += QStringLiteral("... and ") + QString::number(repairs.size() - kReportLines) +
                QStringLiteral(" more.\n\r");
    text += QStringLiteral("The damaged file is not copied into the backups.\n\rSave the repaired "
                           "show now? (The damaged file is kept beside it as \"") +
            fileName + QStringLiteral(".damaged\".)");
    return text;
}

} // namespace tessaly::show
