#pragma once
// Files replaced whole (the show, the settings, copies): the new content is
// written beside the file under a temporary name and takes the file's name
// only once all of it is on disk, so a full disk or a crash leaves the
// earlier file as it was. Every write goes straight to the disk, so a short
// write is seen where it happens and not taken for success at the end.
#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace tessaly {

class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString& path);
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    bool open();
    // All of `data` or false; after a failure nothing more is written and the
    // file keeps its earlier content.
    bool write(const char* data, qint64 size);
    // The new content takes the file's name.
    bool commit();
    // Why the last step failed ("File too large", "No space left on device").
    QString error() const { return error_; }

private:
    bool fail();

    QSaveFile file_;
    QString error_;
    bool failed_ = false;
};

// Replaces `path` with `bytes`; false and the reason on failure.
bool saveWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace tessaly
