#include "core/WholeFile.h"

namespace tessaly {

WholeFileWriter::WholeFileWriter(const QString& path) : file_(path) {}

bool WholeFileWriter::open() {
    failed_ = false;
    error_.clear();
    // Unbuffered: a buffered write would only meet a full disk at the final
    // flush, where a short write can pass unnoticed.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    return true;
}

bool WholeFileWriter::write(const char* data, qint64 size) {
    if (failed_ || !file_.isOpen())
        return false;
    // A short write is followed by another, which fails with the reason.
    qint64 written = 0;
    while (written < size) {
        const qint64 n = file_.write(data + written, size - written);
        if (n <= 0)
            return fail();
        written += n;
    }
    return true;
}

bool WholeFileWriter::commit() {
    if (failed_ || !file_.isOpen())
        return false;
    if (!file_.commit())
        return fail();
    return true;
}

bool WholeFileWriter::fail() {
    failed_ = true;
    error_ = file_.errorString();
    if (error_.isEmpty())
        error_ = QStringLiteral("Write failed");
    // The temporary file goes; the earlier file stays.
    if (file_.isOpen()) {
        file_.cancelWriting();
        file_.commit();
    }
    return false;
}

bool saveWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    WholeFileWriter out(path);
    if (out.open() && out.write(bytes.constData(), bytes.size()) && out.commit())
        return true;
    if (error)
        *error = out.error();
    return false;
}

} // namespace tessaly
