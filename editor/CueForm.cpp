/*
 * Loads a stored cue record into the dialog's plain values and packs some of those values back
 * into record form. formFromRecord is the entry point: it calls splitDescription for the
 * description, typeIndexOf for the cue type and showSpeakers for the speaker mask. speakerMaskOf
 * and portMaskOf go the other way, packing ticked boxes into masks. speakerMaskOf reads
 * matrixMask, which showSpeakers sets, and sourceChannels, which formFromRecord leaves at its
 * default.
 */
#include "editor/CueForm.h"

#include <cmath>

#include "core/Helpers.h"
#include "show/CueTable.h"

namespace tessaly::editor {

using show::Field;

void splitDescription(const QString& description, QString& call, QString& text) {
    const int dash = description.indexOf(QLatin1Char('-'));
    // Only a dash at index 0..5 marks a call: "A12-Open" gives call "A12" and text "Open", while
    // "Opening-song" (dash at 7) keeps the whole string as text and no call.
    if (dash >= 0 && dash <= 5) {
        call = description.left(dash);
        text = description.mid(dash + 1);
    } else {
        call.clear();
        text = description;
    }
}

QString joinDescription(const QString& call, const QString& text) {
    const QString c = call.trimmed();
    return c.isEmpty() ? text : c + QLatin1Char('-') + text;
}

int typeIndexOf(const show::TypeList& types, const QString& code) {
    for (int i = 0; i < static_cast<int>(types.codes.size()); ++i)
        if (types.codes[i] == code)
            return i;
    return -1;
}

QString typeCodeOf(const CueForm& form, const show::TypeList& types) {
    // Any index outside the list, including the -1 of no selection, yields an empty code rather
    // than reading past the list.
    if (form.typeIndex < 0 || form.typeIndex >= static_cast<int>(types.codes.size()))
        return QString();
    return types.codes[form.typeIndex];
}

void showSpeakers(CueForm& form, int mask) {
    form.matrixMask = mask;
    // The value 15 means all four pairs, so it clears the single boxes; mask 5 ticks Front and
    // Rear. Any bit above the low four counts as Matrix.
    form.spkAll = mask == 15;
    form.spkFront = !form.spkAll && (mask & 1);
    form.spkCenter = !form.spkAll && (mask & 2);
    form.spkRear = !form.spkAll && (mask & 4);
    form.spk71 = !form.spkAll && (mask & 8);
    form.spkMatrix = mask > 15;
    for (int i = 0; i < 8; ++i)
        form.mono[i] = !form.stereo && (mask & (16 << i));
}

int speakerMaskOf(const CueForm& form) {
    if (!form.stereo) {
        int mask = 0;
        for (int i = 0; i < 8; ++i)
            if (form.mono[i])
                mask |= 16 << i;
        // A mono cue with no box ticked keeps the loaded mask instead of saving 0.
        return mask != 0 ? mask : form.matrixMask;
    }
    if (form.spkMatrix)
        return form.matrixMask;
    // "All / Normal": a stereo file on the four speaker pairs, any other file
    // through the identity of a 4 x 4 routing matrix.
    if (form.spkAll)
        return form.sourceChannels > 0 && form.sourceChannels != 2 ? 0x8421 : 15;
    return (form.spkFront ? 1 : 0) | (form.spkCenter ? 2 : 0) | (form.spkRear ? 4 : 0) |
           (form.spk71 ? 8 : 0);
}

int portMaskOf(const CueForm& form) {
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (form.ports[i])
            mask |= 1 << i;
    return mask;
}

namespace {
QString numberText(double v) {
    // A non-finite value shows as "0" instead of an inf or nan text.
    return std::isfinite(v) ? FormatGeneral(v) : QStringLiteral("0");
}
} // namespace

CueForm formFromRecord(const show::CueRecord& r, const show::TypeList& types, bool newCue) {
    CueForm f;
    splitDescription(r.text(Field::Description), f.cueCall, f.description);
    f.fileField = r.text(Field::FileName);
    const QString code = r.text(Field::CueType).trimmed();
    // The codes "0" and "1" both load as the sound type.
    f.typeIndex = typeIndexOf(types, code == QLatin1String("0") || code == QLatin1String("1")
                                         ? show::CueCode::Sound
                                         : code);

    // Video cues carry ";start,stop" (and ",stop" again when they end in an image).
    if (show::isVideoCode(code) && f.fileField.contains(QLatin1Char(';'))) {
        // "clip;1.5,9" gives start "1.5" and stop "9". "clip;1.5,9,9" finds a second comma, so
        // stop is "9" and endsInImage is set.
        const QString tail = f.fileField.mid(f.fileField.indexOf(QLatin1Char(';')) + 1);
        const int comma = tail.indexOf(QLatin1Char(','));
        f.startTime = comma < 0 ? tail : tail.left(comma);
        const QString rest = comma < 0 ? QString() : tail.mid(comma + 1);
        const int second = rest.indexOf(QLatin1Char(','));
        f.endsInImage = second >= 0;
        f.stopTime = second < 0 ? rest : rest.mid(second + 1);
    }

    f.startLeft = r.integer(Field::LeftLevel);
    f.startRight = r.integer(Field::RightLevel);
    f.endLeft = r.integer(Field::EndLeftLevel);
    f.endRight = r.integer(Field::EndRightLevel);
    // Levels that are equal in the record start out linked.
    f.startLinked = f.startLeft == f.startRight;
    f.endLinked = f.endLeft == f.endRight;

    f.mixTime = QString::number(r.integer(Field::MixTime));
    const QString loopMode = r.text(Field::LoopMode);
    f.loop = loopMode == QLatin1String("1");
    f.vamped = loopMode == QLatin1String("2");
    f.xfade = r.text(Field::XFade) == QLatin1String("1");
    f.xfadeCue = f.xfade ? QString::number(r.integer(Field::XFadeCue)) : QString();

    const int fade = r.integer(Field::FadeTime);
    // The sign carries auto fade: a stored -30 shows "30" with autoFade ticked.
    f.fadeTime = QString::number(std::abs(fade));
    f.autoFade = fade < 0;

    f.eq = {r.integer(Field::Eq80), r.integer(Field::Eq250), r.integer(Field::Eq1000),
            r.integer(Field::Eq4000), r.integer(Field::Eq8000)};
    f.reverbMix = r.integer(Field::ReverbMix);
    f.reverbTime = r.integer(Field::ReverbTime);

    // A new cue keeps whatever start and stop the video parse left, or empty values, instead of
    // the record's numbers.
    if (!newCue) {
        f.outTime = QString::number(r.integer(Field::OutTime));
        f.startTime = numberText(r.real(Field::StartTime));
        f.stopTime = numberText(r.real(Field::StopTime));
    }
    f.videoLeft = QString::number(r.integer(Field::VideoLeft));
    f.videoTop = QString::number(r.integer(Field::VideoTop));
    f.videoRight = QString::number(r.integer(Field::VideoRight));
    f.videoBottom = QString::number(r.integer(Field::VideoBottom));
    f.mask = r.flag(Field::Mask);
    // One speed field seeds both the video speed slider and the tempo slider.
    f.videoSpeed = f.tempo = r.integer(Field::Speed);

    f.playKey = true;
    f.timeLine = r.flag(Field::TimeLine);
    if (f.timeLine) {
        const int trigger = r.integer(Field::TriggerCue);
        f.triggerCue = QString::number(trigger);
        const double t = r.real(Field::TriggerTime);
        // Trigger cue 0 formats its time through triggerTimeText; any other cue shows fixed two
        // decimals.
        f.triggerTime = trigger == 0 ? show::triggerTimeText(0, t) : FormatFixed(t, 2).trimmed();
    }

    f.autoPlay = r.text(Field::AutoPlay) == QLatin1String("1");
    f.advance = show::advanceShown(IntOf(r.text(Field::Advance)));
    const QString stereo = r.text(Field::Stereo);
    f.stereo = stereo == QLatin1String("1") || stereo.isEmpty();
    f.cueKey = r.integer(Field::CueKey);
    const int device = IntOf(r.text(Field::Device));
    // The stored device is 1-based; 3 selects index 2, and 0 or less falls back to the first item.
    f.device = f.monoDevice = device > 0 ? device - 1 : 0;
    f.cueAction = IntOf(r.text(Field::CueAction));
    f.textColor = r.integer(Field::TextColor);
    f.bgndColor = r.integer(Field::BgndColor);
    // This runs after stereo is set because the mono boxes depend on it.
    showSpeakers(f, r.integer(Field::Speakers));
    const int ports = r.integer(Field::NetVideoPorts);
    for (int i = 0; i < 4; ++i)
        f.ports[i] = code == show::CueCode::NetworkVideo && (ports & (1 << i));
    const QString power = r.text(Field::PowerCue).trimmed();
    // "2AB" gives choice 2 (off at start) and device "AB". A first character outside 1..4 leaves
    // the power choice at none.
    if (!power.isEmpty() && power[0] >= QLatin1Char('1') && power[0] <= QLatin1Char('4')) {
        f.powerChoice = power[0].unicode() - '0';
        f.powerDevice = power.mid(1, 2);
    }
    return f;
}

} // namespace tessaly::editor
