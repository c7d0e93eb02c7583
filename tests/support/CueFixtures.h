#pragma once
// Builds cue records and cue files byte by byte for tests, independently of
// the record class under test where the bytes themselves are the point.
#include <cstdint>
#include <cstring>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace tessaly::test {

// A raw 416-byte record with helpers that poke fields at their offsets.
struct RawRecord {
    QByteArray b = QByteArray(416, '\0');

    RawRecord& text(int offset, const QByteArray& s) {
        b[offset] = static_cast<char>(s.size());
        std::memcpy(b.data() + offset + 1, s.constData(), s.size());
        return *this;
    }
    RawRecord& i32(int offset, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[offset + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
        return *this;
    }
    RawRecord& i16(int offset, std::int16_t v) {
        b[offset] = static_cast<char>(v & 0xff);
        b[offset + 1] = static_cast<char>((static_cast<std::uint16_t>(v) >> 8) & 0xff);
        return *this;
    }
    RawRecord& f32(int offset, float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(offset, static_cast<std::int32_t>(u));
    }
    RawRecord& f64(int offset, double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            b[offset + i] = static_cast<char>((u >> (8 * i)) & 0xff);
        return *this;
    }
    RawRecord& byte(int offset, unsigned char v) {
        b[offset] = static_cast<char>(v);
        return *this;
    }

    // A plain Sound cue as the editor would write it.
    static RawRecord sound(const QByteArray& description, const QByteArray& file) {
        RawRecord r;
        r.text(0, description).text(121, file);
        r.i32(244, 80).i32(248, 80).i32(252, 80).i32(256, 80);
        r.text(264, "0").text(300, "2").text(303, "0").text(306, "0");
        r.i32(312, -16777201).text(340, "1").text(342, "0").text(344, "1").text(346, "0");
        r.i32(368, -1);
        return r;
    }
};

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray joinRecords(const std::vector<RawRecord>& records) {
    QByteArray all;
    for (const auto& r : records)
        all += r.b;
    return all;
}

} // namespace tessaly::test
