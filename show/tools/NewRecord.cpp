/*
 * Builds fresh records from defaults and fills text fields from the raw bytes of older layouts,
 * writing straight into the record's byte buffer at the field's offset.
 */
#include "show/tools/NewRecord.h"

#include <algorithm>
#include <cstring>

namespace tessaly::show::tools {

CueRecord newToolRecord(const RecordDefaults& d) {
    CueRecord r;
    r.setText(Field::LoopMode, QStringLiteral("0"));
    r.setInteger(Field::ReverbMix, -20);
    r.setInteger(Field::FadeTime, d.fadeDur);
    r.setText(Field::CueType, d.cueType);
    r.setText(Field::Advance, d.advance);
    r.setText(Field::AutoPlay, QStringLiteral("0"));
    r.setInteger(Field::TextColor, d.textColor);
    r.setInteger(Field::BgndColor, d.bgndColor);
    r.setInteger(Field::Speakers, d.speakers);
    r.setInteger(Field::MasterLevel, d.masterLevel);
    r.setText(Field::Device, d.device);
    r.setText(Field::CueAction, QStringLiteral("0"));
    r.setText(Field::Stereo, QStringLiteral("1"));
    r.setText(Field::XFade, QStringLiteral("0"));
    r.setInteger(Field::VideoRight, 100);
    r.setInteger(Field::VideoBottom, 100);
    return r;
}

void copyText(CueRecord& to, Field field, const char* from, int fromCapacity) {
    const FieldDef& d = fieldDef(field);
    // The stored length is held to both capacities: a length byte of 200 with fromCapacity 120 and
    // a field capacity of 100 copies 100 bytes, with no change of code page.
    const int n =
        std::min({static_cast<int>(static_cast<unsigned char>(from[0])), fromCapacity, d.capacity});
    to.bytes()[d.offset] = static_cast<std::uint8_t>(n);
    std::memcpy(&to.bytes()[d.offset + 1], from + 1, n);
}

} // namespace tessaly::show::tools
