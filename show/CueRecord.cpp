/*
 * Maps each Field to its offset, type and capacity inside a record's raw bytes, and reads and
 * writes values in place. A text field is a length byte followed by up to capacity bytes of 8-bit
 * text. Numbers are little-endian integers or IEEE floats built byte by byte, so the host's byte
 * order does not matter. real and setReal fall back to integer access for non-float fields.
 * Integer access yields 0, or writes nothing, for text and float fields.
 */
#include "show/CueRecord.h"

#include <bit>
#include <cstring>

#include "core/Ansi.h"
#include "show/CueColumns.h"

namespace tessaly::show {
namespace {

using T = FieldType;
// fieldDef indexes this array by the Field value, so entries must stay in enum order. A text slot
// takes capacity + 1 bytes: Description at 0 with 120 fills bytes 0..120, and FileName starts at
// 121. A column of -1 keeps the field out of the cue table.
constexpr std::array<FieldDef, static_cast<int>(Field::Count)> kFields = {{
    {Field::Description, 0, T::Text, 120, -1, "Description"},
    {Field::FileName, 121, T::Text, 120, Col::FileName, "FileName"},
    {Field::RightLevel, 244, T::Int32, 0, Col::RightLevel, "RightLevel"},
    {Field::LeftLevel, 248, T::Int32, 0, Col::LeftLevel, "LeftLevel"},
    {Field::EndRightLevel, 252, T::Int32, 0, Col::EndRightLevel, "EndRightLevel"},
    {Field::EndLeftLevel, 256, T::Int32, 0, Col::EndLeftLevel, "EndLeftLevel"},
    {Field::MixTime, 260, T::Int32, 0, Col::MixTime, "MixTime"},
    {Field::LoopMode, 264, T::Text, 1, Col::LoopMode, "LoopMode"},
    {Field::FadeTime, 268, T::Int32, 0, Col::FadeTime, "FadeTime"},
    {Field::Eq80, 272, T::Int32, 0, Col::Eq80, "Eq80"},
    {Field::Eq250, 276, T::Int32, 0, Col::Eq250, "Eq250"},
    {Field::Eq1000, 280, T::Int32, 0, Col::Eq1000, "Eq1000"},
    {Field::Eq4000, 284, T::Int32, 0, Col::Eq4000, "Eq4000"},
    {Field::Eq8000, 288, T::Int32, 0, Col::Eq8000, "Eq8000"},
    {Field::ReverbMix, 292, T::Int32, 0, Col::ReverbMix, "ReverbMix"},
    {Field::ReverbTime, 296, T::Int32, 0, Col::ReverbTime, "ReverbTime"},
    {Field::CueType, 300, T::Text, 2, Col::CueType, "CueType"},
    {Field::Advance, 303, T::Text, 2, Col::Advance, "Advance"},
    {Field::AutoPlay, 306, T::Text, 1, Col::AutoPlay, "AutoPlay"},
    {Field::TextColor, 308, T::Int32, 0, Col::TextColor, "TextColor"},
    {Field::BgndColor, 312, T::Int32, 0, Col::BgndColor, "BgndColor"},
    {Field::PowerCue, 316, T::Text, 10, Col::PowerCue, "PowerCue"},
    {Field::Speakers, 328, T::Int32, 0, Col::Speakers, "Speakers"},
    {Field::CueKey, 332, T::Int32, 0, Col::CueKey, "CueKey"},
    {Field::MasterLevel, 336, T::Int32, 0, -1, "MasterLevel"},
    {Field::Device, 340, T::Text, 1, Col::Device, "Device"},
    {Field::CueAction, 342, T::Text, 1, Col::CueAction, "CueAction"},
    {Field::Stereo, 344, T::Text, 1, Col::Stereo, "Stereo"},
    {Field::XFade, 346, T::Text, 1, Col::XFade, "XFade"},
    {Field::NetVideoPorts, 348, T::Int32, 0, Col::NetVideoPorts, "NetVideoPorts"},
    {Field::OutTime, 352, T::Int32, 0, Col::OutTime, "OutTime"},
    {Field::VideoLeft, 356, T::Int16, 0, Col::VideoLeft, "VideoLeft"},
    {Field::VideoTop, 358, T::Int16, 0, Col::VideoTop, "VideoTop"},
    {Field::VideoRight, 360, T::Int16, 0, Col::VideoRight, "VideoRight"},
    {Field::VideoBottom, 362, T::Int16, 0, Col::VideoBottom, "VideoBottom"},
    {Field::TimeLine, 364, T::Bool, 0, Col::TimeLine, "TimeLine"},
    {Field::TriggerCue, 368, T::Int32, 0, Col::TriggerCue, "TriggerCue"},
    {Field::TriggerTime, 372, T::Float32, 0, Col::TriggerTime, "TriggerTime"},
    {Field::StartTime, 376, T::Float64, 0, Col::StartTime, "StartTime"},
    {Field::StopTime, 384, T::Float64, 0, Col::StopTime, "StopTime"},
    {Field::Speed, 392, T::Int16, 0, Col::Speed, "Speed"},
    {Field::XFadeCue, 394, T::Int16, 0, Col::XFadeCue, "XFadeCue"},
    {Field::Mask, 396, T::Bool, 0, Col::Mask, "Mask"},
}};

// Bytes are taken from the highest down: 0x34, 0x12 with size 2 gives 0x1234.
std::uint64_t loadLE(const std::uint8_t* p, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The low byte is written first, and bits above size bytes are dropped.
void storeLE(std::uint8_t* p, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) {
        p[i] = static_cast<std::uint8_t>(v & 0xff);
        v >>= 8;
    }
}

} // namespace

const std::array<FieldDef, static_cast<int>(Field::Count)>& fieldDefs() {
    return kFields;
}
const FieldDef& fieldDef(Field f) {
    return kFields[static_cast<int>(f)];
}

QString CueRecord::text(Field f) const {
    const FieldDef& d = fieldDef(f);
    // A damaged length byte is clamped: a length of 200 in a 120-character field reads 120
    // characters.
    const int n = std::min<int>(bytes_[d.offset], d.capacity);
    return fromAnsi(reinterpret_cast<const char*>(&bytes_[d.offset + 1]), n);
}

bool CueRecord::setText(Field f, const QString& value) {
    const FieldDef& d = fieldDef(f);
    QByteArray b = toAnsi(value);
    bool exact = isAnsiRepresentable(value);
    // The cut counts encoded bytes, not characters of the QString.
    if (b.size() > d.capacity) {
        b.truncate(d.capacity);
        exact = false;
    }
    // Bytes past the new length keep their earlier contents; only the length byte and the copied
    // bytes change.
    bytes_[d.offset] = static_cast<std::uint8_t>(b.size());
    std::memcpy(&bytes_[d.offset + 1], b.constData(), b.size());
    return exact;
}

std::int32_t CueRecord::integer(Field f) const {
    const FieldDef& d = fieldDef(f);
    const std::uint8_t* p = &bytes_[d.offset];
    switch (d.type) {
    case T::Int32:
        // The cast through the unsigned type restores the sign: 0xFFFFFFFF reads as -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(loadLE(p, 4)));
    case T::Int16:
        // The 16-bit value is sign-extended: 0xFFFF reads as -1.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(loadLE(p, 2)));
    case T::Bool:
        // Only the first byte is read, and any nonzero value counts as 1.
        return p[0] != 0 ? 1 : 0;
    default:
        return 0;
    }
}

void CueRecord::setInteger(Field f, std::int32_t value) {
    const FieldDef& d = fieldDef(f);
    std::uint8_t* p = &bytes_[d.offset];
    switch (d.type) {
    case T::Int32:
        storeLE(p, static_cast<std::uint32_t>(value), 4);
        break;
    case T::Int16:
        // Only the low 16 bits are kept: 70000 is stored as 4464.
        storeLE(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)), 2);
        break;
    case T::Bool:
        // A Bool occupies one byte, and its neighbouring padding bytes are left untouched.
        p[0] = value != 0 ? 1 : 0;
        break;
    default:
        break;
    }
}

double CueRecord::real(Field f) const {
    const FieldDef& d = fieldDef(f);
    const std::uint8_t* p = &bytes_[d.offset];
    if (d.type == T::Float32)
        return std::bit_cast<float>(static_cast<std::uint32_t>(loadLE(p, 4)));
    if (d.type == T::Float64)
        return std::bit_cast<double>(loadLE(p, 8));
    // Integer fields widen to double, and text fields give 0.
    return integer(f);
}

void CueRecord::setReal(Field f, double value) {
    const FieldDef& d = fieldDef(f);
    std::uint8_t* p = &bytes_[d.offset];
    // A Float32 field is narrowed from double, so precision beyond float is lost on write.
    if (d.type == T::Float32)
        storeLE(p, std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
    else if (d.type == T::Float64)
        storeLE(p, std::bit_cast<std::uint64_t>(value), 8);
    else
        setInteger(f, static_cast<std::int32_t>(value));
}

} // namespace tessaly::show
