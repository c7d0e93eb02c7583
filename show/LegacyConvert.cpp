#include "show/LegacyConvert.h"

#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "core/Wait.h"
#include "show/CueFile.h"

namespace tessaly::show {

QString legacyCopyName(const QString& path) {
    const QFileInfo fi(path);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".313"));
}

bool convertLegacyCueFile(const QString& path, QString* error) {
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly)) {
        if (error)
            *error = old.errorString();
        return false;
    }
    const QByteArray all = old.readAll();
    old.close();
    const int count = static_cast<int>(all.size() / kLegacyRecordSize);
    std::vector<CueRecord> records(count);
    // Bytes 0..375 hold the same fields at the same offsets; the four bytes
    // after the trigger time were padding. Start, stop, speed, cross-fade cue
    // and mask start at zero.
    constexpr int kSharedBytes = 376;
    for (int i = 0; i < count; ++i) {
        CueRecord& r = records[i];
        std::memcpy(r.bytes().data(), all.constData() + static_cast<qint64>(i) * kLegacyRecordSize,
                    kSharedBytes);
        // Texts are copied no further than their capacities.
        for (const FieldDef& d : fieldDefs())
            if (d.type == FieldType::Text && d.offset < kSharedBytes &&
                r.bytes()[d.offset] > d.capacity)
                r.bytes()[d.offset] = static_cast<std::uint8_t>(d.capacity);
        r.setReal(Field::StartTime, 0.0);
        r.setReal(Field::StopTime, 0.0);
        r.setInteger(Field::Speed, 0);
        r.setInteger(Field::XFadeCue, 0);
        r.setFlag(Field::Mask, false);
    }

    const QString folder = QFileInfo(path).absolutePath();
    const QString update = QDir(folder).filePath(QStringLiteral("Update.cue"));
    if (!writeAllRecords(update, records, error)) {
        QFile::remove(update);
        return false;
    }
    Wait(50);
    const QString kept = legacyCopyName(path);
    QFile::remove(kept);
    if (!QFile::rename(path, kept)) {
        if (error)
            *error = QStringLiteral("Cannot rename %1 to %2").arg(path, kept);
        QFile::remove(update);
        return false;
    }
    if (!QFile::rename(update, path)) {
        QFile::rename(kept, path); // put the old file back
        if (error)
            *error = QStringLiteral("Cannot rename %1 to %2").arg(update, path);
        return false;
    }
    return true;
}

} // namespace tessaly::show
