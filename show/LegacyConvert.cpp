#include "show/LegacyConvert.h"

#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "core/Helpers.h"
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

    // The old file is kept first, then the new one takes the show's name.
    // Each is written whole under a temporary name of its own and renamed into
    // place, so no other file in the folder is touched, and a failure (a full
    // disk) leaves the show's file as it was.
    if (!CopyFileTo(path, legacyCopyName(path), error))
        return false;
    return writeAllRecords(path, records, error);
}

} // namespace tessaly::show
