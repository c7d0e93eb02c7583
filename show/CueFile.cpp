/*
 * Keeps one QFile of fixed-size cue records with no header, so record i starts at byte i ×
 * kRecordSize and the record count follows from the file size. Each member checks that the file is
 * open and reports failure through fail, which fills the optional message and returns false.
 * Single records are read and overwritten in place. replaceAll and replaceContent write a whole
 * new image through writeAllRecords or saveWholeFile, then close and reopen by path so later
 * access reaches the new file.
 */
#include "show/CueFile.h"

#include <cstring>
#include <vector>

#include "core/WholeFile.h"

namespace tessaly::show {
namespace {
bool fail(QString* error, const QString& what) {
    if (error)
        *error = what;
    return false;
}
} // namespace

bool CueFile::open(const QString& path, QString* error) {
    close();
    file_.setFileName(path);
    // Opening for read and write creates the file when it is missing, so a new show starts as an
    // empty file with a count of 0.
    if (file_.open(QIODevice::ReadWrite))
        return true;
    // A show on a read-only medium still opens and plays; changes to it fail
    // with a message when they are written.
    if (QFile::exists(path) && file_.open(QIODevice::ReadOnly))
        return true;
    return fail(error, QStringLiteral("Cannot open %1: %2").arg(path, file_.errorString()));
}

void CueFile::close() {
    if (file_.isOpen())
        file_.close();
}

int CueFile::count() const {
    if (!file_.isOpen())
        return 0;
    // Integer division drops a trailing partial record: a file of 2 × kRecordSize + 10 bytes
    // counts 2.
    return static_cast<int>(file_.size() / kRecordSize);
}

bool CueFile::read(int index, CueRecord& record, QString* error) {
    if (!file_.isOpen())
        return fail(error, QStringLiteral("No cue file is open."));
    if (index < 0 || index >= count())
        return fail(error, QStringLiteral("Cue record %1 does not exist.").arg(index + 1));
    // The offset is computed in 64 bits, and anything other than exactly one record's bytes counts
    // as a failure.
    if (!file_.seek(static_cast<qint64>(index) * kRecordSize) ||
        file_.read(reinterpret_cast<char*>(record.bytes().data()), kRecordSize) != kRecordSize)
        return fail(error, QStringLiteral("Cannot read cue record %1: %2")
                               .arg(index + 1)
                               .arg(file_.errorString()));
    return true;
}

bool CueFile::readAll(std::vector<CueRecord>& records, QString* error) {
    records.clear();
    if (!file_.isOpen())
        return fail(error, QStringLiteral("No cue file is open."));
    const int n = count();
    records.resize(n);
    if (n == 0)
        return true;
    // The comma operator discards the seek result; a failed seek shows up as a short read below.
    const QByteArray all = (file_.seek(0), file_.read(static_cast<qint64>(n) * kRecordSize));
    // Any short read fails the whole call, and the vector's length is cut to the number of whole
    // records the read returned.
    if (all.size() != static_cast<qint64>(n) * kRecordSize) {
        records.resize(all.size() / kRecordSize);
        return fail(error, QStringLiteral("Cannot read the cue file: %1").arg(file_.errorString()));
    }
    for (int i = 0; i < n; ++i)
        std::memcpy(records[i].bytes().data(),
                    all.constData() + static_cast<qint64>(i) * kRecordSize, kRecordSize);
    return true;
}

bool CueFile::write(int index, const CueRecord& record, QString* error) {
    if (!file_.isOpen())
        return fail(error, QStringLiteral("No cue file is open."));
    if (!file_.isWritable())
        return fail(error, QStringLiteral("The cue file %1 is read-only.").arg(path()));
    const int n = count();
    // index == n appends, and larger values are refused: with n = 3, indexes 0 to 2 overwrite, 3
    // appends and 4 fails.
    if (index < 0 || index > n)
        return fail(error, QStringLiteral("Cue record %1 does not exist.").arg(index + 1));
    const qint64 at = static_cast<qint64>(index) * kRecordSize;
    const qint64 oldSize = file_.size();
    // flush is part of success, so an error in pushing the buffered record out is reported here
    // rather than at a later write.
    const bool ok = file_.seek(at) &&
                    file_.write(reinterpret_cast<const char*>(record.bytes().data()),
                                kRecordSize) == kRecordSize &&
                    file_.flush();
    if (!ok) {
        const QString why = file_.errorString();
        // An overwrite keeps the file length, so only an append needs cutting back to the size
        // taken before the write.
        if (index == n)
            file_.resize(oldSize); // no partial record at the end
        return fail(error,
                    QStringLiteral("Cannot write cue record %1: %2").arg(index + 1).arg(why));
    }
    return true;
}

bool CueFile::truncate(int keep, QString* error) {
    if (!file_.isOpen())
        return fail(error, QStringLiteral("No cue file is open."));
    // Buffered writes are flushed before the size changes; a negative keep is treated as 0 and
    // empties the file.
    if (!file_.flush() || !file_.resize(static_cast<qint64>(std::max(keep, 0)) * kRecordSize))
        return fail(error,
                    QStringLiteral("Cannot shorten the cue file: %1").arg(file_.errorString()));
    return true;
}

bool CueFile::replaceAll(const std::vector<CueRecord>& records, QString* error) {
    if (!file_.isOpen())
        return fail(error, QStringLiteral("No cue file is open."));
    if (!file_.isWritable())
        return fail(error, QStringLiteral("The cue file %1 is read-only.").arg(path()));
    const QString name = path();
    QString why;
    if (!writeAllRecords(name, records, &why))
        return fail(error, why + QStringLiteral("\nThe cue file is unchanged."));
    // Reopening by path makes later reads and writes reach the file that now stands at that path;
    // if that open fails, the call returns false with open's message and the file stays closed.
    file_.close();
    return open(name, error);
}

bool CueFile::replaceContent(const QByteArray& bytes, QString* error) {
    if (!file_.isOpen())
        return fail(error, QStringLiteral("No cue file is open."));
    if (!file_.isWritable())
        return fail(error, QStringLiteral("The cue file %1 is read-only.").arg(path()));
    const QString name = path();
    QString why;
    if (!saveWholeFile(name, bytes, &why))
        return fail(
            error,
            QStringLiteral("Cannot write %1: %2\nThe cue file is unchanged.").arg(name, why));
    file_.close();
    return open(name, error);
}

bool readAllRecords(const QString& path, std::vector<CueRecord>& records, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("Cannot open %1: %2").arg(path, f.errorString()));
    // The whole file is read at once; a trailing partial record is dropped, and every element left
    // after the resize is overwritten.
    const QByteArray all = f.readAll();
    const int n = static_cast<int>(all.size() / kRecordSize);
    records.resize(n);
    for (int i = 0; i < n; ++i)
        std::memcpy(records[i].bytes().data(),
                    all.constData() + static_cast<qint64>(i) * kRecordSize, kRecordSize);
    return true;
}

bool writeAllRecords(const QString& path, const std::vector<CueRecord>& records, QString* error) {
    QByteArray all;
    all.reserve(static_cast<qsizetype>(records.size()) * kRecordSize);
    for (const CueRecord& r : records)
        all.append(reinterpret_cast<const char*>(r.bytes().data()), kRecordSize);
    QString why;
    if (!saveWholeFile(path, all, &why))
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(path, why));
    return true;
}

} // namespace tessaly::show
