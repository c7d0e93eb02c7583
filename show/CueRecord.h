#pragma once
// One 416-byte cue file record, kept as its bytes. Fields are read and written
// at their fixed offsets, little-endian, so padding and reserved bytes of a
// record read from disk survive a rewrite untouched.
#include <array>
#include <cstdint>
#include <QString>

namespace tessaly::show {

constexpr int kRecordSize = 416;
constexpr int kLegacyRecordSize = 380;

enum class FieldType { Text, Int32, Int16, Bool, Float32, Float64 };

enum class Field : int {
    Description,
    FileName,
    RightLevel,
    LeftLevel,
    EndRightLevel,
    EndLeftLevel,
    MixTime,
    LoopMode,
    FadeTime,
    Eq80,
    Eq250,
    Eq1000,
    Eq4000,
    Eq8000,
    ReverbMix,
    ReverbTime,
    CueType,
    Advance,
    AutoPlay,
    TextColor,
    BgndColor,
    PowerCue,
    Speakers,
    CueKey,
    MasterLevel,
    Device,
    CueAction,
    Stereo,
    XFade,
    NetVideoPorts,
    OutTime,
    VideoLeft,
    VideoTop,
    VideoRight,
    VideoBottom,
    TimeLine,
    TriggerCue,
    TriggerTime,
    StartTime,
    StopTime,
    Speed,
    XFadeCue,
    Mask,
    Count
};

struct FieldDef {
    Field field;
    int offset;
    FieldType type;
    int capacity; // characters, for text fields
    int column;   // cue table column; -1 for the description and the master level
    const char* name;
};

const FieldDef& fieldDef(Field f);
// All fields in record order.
const std::array<FieldDef, static_cast<int>(Field::Count)>& fieldDefs();

class CueRecord {
public:
    CueRecord() { bytes_.fill(0); }

    std::array<std::uint8_t, kRecordSize>& bytes() { return bytes_; }
    const std::array<std::uint8_t, kRecordSize>& bytes() const { return bytes_; }

    // Text fields: the length byte is clamped to the capacity when damaged.
    QString text(Field f) const;
    // Stores at most the field's capacity; returns false when the text had to
    // be cut or had characters the 8-bit code page cannot hold.
    bool setText(Field f, const QString& value);

    std::int32_t integer(Field f) const; // Int32, Int16 and Bool fields
    void setInteger(Field f, std::int32_t value);
    double real(Field f) const; // Float32 and Float64 fields
    void setReal(Field f, double value);
    bool flag(Field f) const { return integer(f) != 0; }
    void setFlag(Field f, bool value) { setInteger(f, value ? 1 : 0); }

    bool operator==(const CueRecord& o) const { return bytes_ == o.bytes_; }

private:
    std::array<std::uint8_t, kRecordSize> bytes_;
};

} // namespace tessaly::show
