/*
 * Builds a video cue's raw record by starting from the bytes of a plain sound record, laying the
 * default fields over them, and then the caller's fields. Each field is written through the setter
 * that its defined type calls for.
 */
#pragma once
// A video cue's record as the editor writes it: full brightness, level 80,
// the whole screen, normal speed, a 2-second fade; then the fields given.
#include <algorithm>
#include <map>
#include <QString>

#include "show/CueRecord.h"
#include "support/CueFixtures.h"

namespace tessaly::test {

inline RawRecord videoCueRecord(const QString& description, const QString& fileField,
                                const char* type,
                                const std::map<show::Field, QString>& fields = {}) {
    using show::Field;
    show::CueRecord r;
    const QByteArray plain = RawRecord::sound("", "").b;
    // Copies the sound record's bytes into the start of r's buffer, so any byte that no field
    // below sets keeps the plain sound record's value.
    std::copy(plain.begin(), plain.end(), r.bytes().begin());
    std::map<Field, QString> all = {
        {Field::Description, description},
        {Field::FileName, fileField},
        {Field::CueType, QString::fromLatin1(type)},
        {Field::CueAction, "0"},
        {Field::EndLeftLevel, "100"},
        {Field::EndRightLevel, "80"},
        {Field::MixTime, "20"},
        {Field::VideoTop, "0"},
        {Field::VideoLeft, "0"},
        {Field::VideoBottom, "100"},
        {Field::VideoRight, "100"},
        {Field::Speed, "0"},
        {Field::NetVideoPorts, "1"},
    };
    // Map assignment replaces a default with the caller's value for the same field, or adds a
    // field that has no default.
    for (const auto& [f, v] : fields)
        all[f] = v;
    for (const auto& [f, v] : all) {
        switch (show::fieldDef(f).type) {
        case show::FieldType::Text:
            r.setText(f, v);
            break;
        case show::FieldType::Bool:
            // QString::toInt gives 0 for text that is not a number, so "True" clears the flag
            // here; only a nonzero number such as "1" or "-1" sets it.
            r.setFlag(f, v.toInt() != 0);
            break;
        default:
            r.setInteger(f, v.toInt());
            break;
        }
    }
    RawRecord out;
    // Exactly show::kRecordSize bytes are copied out of the record.
    out.b = QByteArray(reinterpret_cast<const char*>(r.bytes().data()), show::kRecordSize);
    return out;
}

} // namespace tessaly::test
