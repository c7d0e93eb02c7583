#pragma once
// The open cue file: a headerless run of fixed-size records, changed in place
// record by record. Every access checks its result; a failure comes back as
// false with a message for the command that caused it.
#include <QFile>
#include <QString>
#include <vector>

#include "show/CueRecord.h"

namespace tessaly::show {

class CueFile {
public:
    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }

    // Whole records in the file; a trailing partial record is ignored.
    int count() const;
    bool read(int index, CueRecord& record, QString* error = nullptr);
    // Every whole record, in one read.
    bool readAll(std::vector<CueRecord>& records, QString* error = nullptr);
    // index < count overwrites, index == count appends. A failed append is
    // undone so the file never ends in a partial record.
    bool write(int index, const CueRecord& record, QString* error = nullptr);
    // Keeps the first `count` records.
    bool truncate(int count, QString* error = nullptr);
    // Replaces the whole show with these records: a new file is written and
    // renamed over the old one once complete, then opened in its place. The
    // file on disk is always the old show or the new one; on failure the old
    // one stays, still open, and the message says so.
    bool replaceAll(const std::vector<CueRecord>& records, QString* error = nullptr);
    // The same with the file's whole content given as bytes.
    bool replaceContent(const QByteArray& bytes, QString* error = nullptr);

private:
    QFile file_;
};

// Reads every record of a file without keeping it open.
bool readAllRecords(const QString& path, std::vector<CueRecord>& records, QString* error = nullptr);
// Replaces a file's content with these records: a new file is written and
// renamed over the old one, so the old file stays whole if anything fails.
bool writeAllRecords(const QString& path, const std::vector<CueRecord>& records,
                     QString* error = nullptr);

} // namespace tessaly::show
