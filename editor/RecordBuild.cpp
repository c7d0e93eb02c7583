/*
 * Checks the cue dialog's fields and packs them into one cue record. buildRecord tests the type,
 * both texts (storable characters, then length), the whole-number fields, the start and stop
 * seconds, the trigger time and the device, in that order. It writes nothing to the record until
 * every test has passed, so a refusal leaves the record as it was. Each failed test goes through
 * refuse, which fills the optional Refusal with a box title, a message and the field to focus.
 * savedFileName and effectiveStopText give the saved file text and stop text on their own as well.
 */
#include "editor/RecordBuild.h"

#include <algorithm>
#include <cmath>

#include "core/Ansi.h"
#include "core/Helpers.h"
#include "playback/FileTypes.h"

namespace tessaly::editor {

using show::Field;

namespace {

// Longest description or file text a record takes, counted in UTF-16 units of the QString.
constexpr int kTextCapacity = 120;
const QString kCouldNotSave = QStringLiteral("Could not Save");

// Always returns false, so every check can end with "return refuse(...)"; a null Refusal just
// drops the reason.
bool refuse(Refusal* r, const QString& title, const QString& text, FormField focus) {
    if (r)
        *r = Refusal{title, text, focus};
    return false;
}

// A whole number field: empty gives `empty`; anything but digits (with an
// optional sign) or a value outside lo..hi is refused.
bool wholeNumber(const QString& text, int empty, int lo, int hi, const QString& label,
                 FormField focus, int& value, Refusal* r) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = empty;
        return true;
    }
    bool ok = false;
    // Read as 64-bit and then range-checked, so "+12" within 0..9999 gives 12, while "-1" or
    // "5000000000" gets the range message rather than a wrapped int.
    const long long v = t.toLongLong(&ok, 10);
    if (!ok || v < lo || v > hi)
        return refuse(r, kCouldNotSave,
                      QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\".")
                          .arg(label)
                          .arg(lo)
                          .arg(hi)
                          .arg(t),
                      focus);
    value = static_cast<int>(v);
    return true;
}

bool realNumber(const QString& text, const QString& label, FormField focus, double& value,
                Refusal* r) {
    // Refuses text that does not convert, infinities and NaN, and negatives; the message quotes
    // the trimmed text.
    if (!TryFloatOf(text.trimmed(), value) || !std::isfinite(value) || value < 0)
        return refuse(r, kCouldNotSave,
                      QStringLiteral("%1 must be a number of seconds such as 12.5, not \"%2\".")
                          .arg(label, text.trimmed()),
                      focus);
    return true;
}

bool storableText(const QString& text, const QString& what, FormField focus, Refusal* r) {
    const QString bad = unstorableCharacters(text);
    if (!bad.isEmpty())
        return refuse(r, kCouldNotSave,
                      QStringLiteral("The %1 holds characters that a cue file cannot store: %2\n\r"
                                     "Please replace them.")
                          .arg(what, bad),
                      focus);
    return true;
}

} // namespace

QString unstorableCharacters(const QString& text) {
    QString bad;
    for (int i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is one pair of halves here.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        // A high half at the very end has no partner and is tested on its own.
        const QString ch = pair ? text.mid(i, 2) : QString(text[i]);
        if (pair)
            ++i;
        // A two-unit character is listed without asking isAnsiRepresentable; single units are
        // tested one at a time, and a repeated character is listed only on its first appearance.
        if ((pair || !isAnsiRepresentable(ch)) && !bad.contains(ch))
            bad += ch;
    }
    return bad;
}

QString effectiveStopText(const CueForm& form, long long videoDuration) {
    const QString stop = form.stopTime.trimmed();
    // An empty or "0" stop means play to the end: pictures get 99999, anything else the measured
    // duration, which is "0" when none was measured.
    if (!stop.isEmpty() && stop != QLatin1String("0"))
        return stop;
    // Only the path before the first ";" decides, so a field already saved as "path;start,stop"
    // still tests its path.
    const QString file = form.fileField.section(QLatin1Char(';'), 0, 0);
    if (playback::IsPicture(file))
        return QStringLiteral("99999");
    return QString::number(videoDuration);
}

QString savedFileName(const CueForm& form, const QString& typeCode, long long videoDuration) {
    // Non-video types, and a numeric field naming a cue to act on, keep the text as typed.
    if (!show::isVideoCode(typeCode) || IsNumeric(form.fileField))
        return form.fileField;
    const QString path = form.fileField.section(QLatin1Char(';'), 0, 0);
    const QString start =
        form.startTime.trimmed().isEmpty() ? QStringLiteral("0") : form.startTime.trimmed();
    const QString stop = effectiveStopText(form, videoDuration);
    // Example: path "a.mp4", empty start, empty stop, duration 450 gives "a.mp4;0,450"; with
    // endsInImage it becomes "a.mp4;0,450,450".
    QString name = path + QLatin1Char(';') + start + QLatin1Char(',') + stop;
    if (form.endsInImage)
        name += QLatin1Char(',') + stop;
    return name;
}

bool buildRecord(const CueForm& f, const BuildContext& ctx, show::CueRecord& rec, Refusal* r) {
    // Without a type list the code stays empty, and the save is refused just as if no type were
    // chosen.
    const QString code = ctx.types ? typeCodeOf(f, *ctx.types) : QString();
    if (code.isEmpty())
        return refuse(r, kCouldNotSave,
                      QStringLiteral("Please select a Cue Type. It can't be blank."),
                      FormField::Type);

    // Texts: the whole line must fit and every character must have a byte.
    const QString description = joinDescription(f.cueCall, f.description);
    // Characters are tested before length, so a line that is both too long and unstorable reports
    // the characters first.
    if (!storableText(description, QStringLiteral("cue line"), FormField::Description, r))
        return false;
    if (description.size() > kTextCapacity)
        return refuse(r, kCouldNotSave,
                      QStringLiteral("The cue line (cue call, \"-\" and description) has %1 "
                                     "letters; at most 120 fit. Please shorten it.")
                          .arg(description.size()),
                      FormField::Description);
    // The file text is tested in its saved form, so a video cue's ";start,stop" suffix counts
    // toward the 120.
    const QString fileName = savedFileName(f, code, ctx.videoDuration);
    if (!storableText(fileName, QStringLiteral("file name or command"), FormField::FileField, r))
        return false;
    if (fileName.size() > kTextCapacity)
        return refuse(r, kCouldNotSave,
                      QStringLiteral("Cue file path and name is too long (>120 letters). Please "
                                     "shorten it."),
                      FormField::FileField);

    int mix = 0, fade = 0, out = 0, xfadeCue = 0, trigger = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    // The || chain stops at the first refusal, leaving later fields unparsed; the empty defaults
    // are 0, except the timed cue, which is -1.
    if (!wholeNumber(f.mixTime, 0, 0, 9999, QStringLiteral("The fade (mix) time"),
                     FormField::MixTime, mix, r) ||
        !wholeNumber(f.fadeTime, 0, 0, 9999, QStringLiteral("The fade out time"),
                     FormField::FadeTime, fade, r) ||
        !wholeNumber(f.outTime, 0, 0, 9999, QStringLiteral("The out time"), FormField::OutTime, out,
                     r) ||
        !wholeNumber(f.xfadeCue, 0, 0, 32767, QStringLiteral("The XFade cue #"),
                     FormField::XFadeCue, xfadeCue, r) ||
        !wholeNumber(f.triggerCue, -1, -1, 99999, QStringLiteral("The timed cue #"),
                     FormField::TriggerCue, trigger, r) ||
        !wholeNumber(f.videoLeft, 0, 0, 999, QStringLiteral("Left%"), FormField::VideoPosition,
                     left, r) ||
        !wholeNumber(f.videoTop, 0, 0, 999, QStringLiteral("Top%"), FormField::VideoPosition, top,
                     r) ||
        !wholeNumber(f.videoRight, 0, 0, 999, QStringLiteral("Right%"), FormField::VideoPosition,
                     right, r) ||
        !wholeNumber(f.videoBottom, 0, 0, 999, QStringLiteral("Bottom%"), FormField::VideoPosition,
                     bottom, r))
        return false;

    double start = 0, stop = 0, triggerTime = -1;
    // Only an empty start becomes "0"; other text goes through untrimmed because realNumber trims
    // it.
    const QString startText = f.startTime.trimmed().isEmpty() ? QStringLiteral("0") : f.startTime;
    if (!realNumber(startText, QStringLiteral("The start time"), FormField::StartTime, start, r) ||
        !realNumber(effectiveStopText(f, ctx.videoDuration), QStringLiteral("The stop time"),
                    FormField::StopTime, stop, r))
        return false;
    const QString spot = f.triggerTime.trimmed();
    // An empty trigger time keeps -1.
    if (!spot.isEmpty()) {
        // Timed cue 0 reads the text as a clock time: "19:30" becomes 19 * 60 + 30 = 1170.
        if (trigger == 0) {
            // Clock: "h:mm" over 24 hours, stored as minutes of the day.
            const int colon = spot.indexOf(QLatin1Char(':'));
            bool hOk = false, mOk = false;
            // Without a colon neither part is parsed, the ok flags stay false and the text is
            // refused.
            const int h = colon < 0 ? -1 : spot.left(colon).toInt(&hOk);
            const int m = colon < 0 ? -1 : spot.mid(colon + 1).toInt(&mOk);
            if (!hOk || !mOk || h < 0 || h > 23 || m < 0 || m > 59)
                return refuse(r, QStringLiteral("Clock time problem"),
                              QStringLiteral("The format for clock time is hh:mm over 24 hours"),
                              FormField::TriggerTime);
            triggerTime = h * 60 + m;
        } else if (!realNumber(spot, QStringLiteral("The time in the playing cue"),
                               FormField::TriggerTime, triggerTime, r)) {
            return false;
        }
    }

    // The form's device index is 0-based; index 0 is stored as "1", and an index of -1 gives 0,
    // which is refused.
    const int device = (f.stereo ? f.device : f.monoDevice) + 1;
    if (device < 1 || device > 9)
        return refuse(r, kCouldNotSave,
                      QStringLiteral("A cue can only name output devices 1 to 9; device %1 "
                                     "cannot be stored.")
                          .arg(device),
                      FormField::Device);

    // Every check has passed; from here on the record is only written, and no step can fail.
    rec.setText(Field::Description, description);
    rec.setText(Field::FileName, fileName);
    rec.setInteger(Field::LeftLevel, f.startLeft);
    rec.setInteger(Field::RightLevel, f.startRight);
    // A sound cue with no mix time stores its start levels as its end levels, so nothing is mixed.
    const bool noMix = mix == 0 && code == show::CueCode::Sound;
    rec.setInteger(Field::EndLeftLevel, noMix ? f.startLeft : f.endLeft);
    rec.setInteger(Field::EndRightLevel, noMix ? f.startRight : f.endRight);
    rec.setInteger(Field::MixTime, mix);
    // Vamp takes precedence over loop: "2", else "1", else "0".
    rec.setText(Field::LoopMode, f.vamped ? QStringLiteral("2")
                                 : f.loop ? QStringLiteral("1")
                                          : QStringLiteral("0"));
    rec.setInteger(Field::Eq80, f.eq[0]);
    rec.setInteger(Field::Eq250, f.eq[1]);
    rec.setInteger(Field::Eq1000, f.eq[2]);
    rec.setInteger(Field::Eq4000, f.eq[3]);
    rec.setInteger(Field::Eq8000, f.eq[4]);
    rec.setInteger(Field::ReverbMix, f.reverbMix);
    rec.setInteger(Field::ReverbTime, f.reverbTime);
    // Auto fade is stored as a negative fade time, e.g. 30 becomes -30; a fade of 0 stays 0 either
    // way.
    rec.setInteger(Field::FadeTime, f.autoFade ? -fade : fade);
    rec.setText(Field::CueType, code);
    rec.setText(Field::Advance,
                QString::number(f.advance + (code == show::CueCode::SecondaryVideo ? 6 : 0)));
    rec.setText(Field::AutoPlay, f.autoPlay ? QStringLiteral("1") : QStringLiteral("0"));

    int textColor = f.textColor;
    // With auto colour on, advance 5 or autoplay gives lime; a file field of exactly "0" then
    // takes the other fixed colour, overriding lime.
    if (ctx.autoColor) {
        if (f.advance == 5 || f.autoPlay)
            textColor = show::LineColor::Lime;
        if (fileName == QLatin1String("0"))
            textColor = 0x2F90FF;
    }
    rec.setInteger(Field::TextColor, textColor);
    rec.setInteger(Field::BgndColor, f.bgndColor);

    QString power;
    // A power cue is stored only for type codes whose integer value is 1 or less, with a device
    // named and a choice made: the choice number followed by the device, cut to 10 characters.
    if (!f.powerDevice.trimmed().isEmpty() && IntOf(code) <= 1 && f.powerChoice != PowerNone)
        power = QString::number(f.powerChoice) + f.powerDevice.trimmed();
    rec.setText(Field::PowerCue, power.left(10));
    rec.setInteger(Field::Speakers, speakerMaskOf(f));
    rec.setInteger(Field::CueKey, f.cueKey);
    rec.setInteger(Field::MasterLevel, ctx.masterLevel);
    rec.setText(Field::Device, QString::number(device));
    // Out-of-range actions are pulled into 0..8 rather than refused.
    rec.setText(Field::CueAction, QString::number(std::clamp(f.cueAction, 0, 8)));
    rec.setText(Field::Stereo, f.stereo ? QStringLiteral("1") : QStringLiteral("0"));
    rec.setText(Field::XFade, f.xfade ? QStringLiteral("1") : QStringLiteral("0"));
    rec.setInteger(Field::NetVideoPorts, code == show::CueCode::NetworkVideo ? portMaskOf(f) : 0);
    rec.setInteger(Field::OutTime, out);
    // Positions pass the check up to 999 but are stored as at most 100.
    rec.setInteger(Field::VideoLeft, std::min(100, left));
    rec.setInteger(Field::VideoTop, std::min(100, top));
    rec.setInteger(Field::VideoRight, std::min(100, right));
    rec.setInteger(Field::VideoBottom, std::min(100, bottom));
    rec.setFlag(Field::TimeLine, f.timeLine);
    rec.setInteger(Field::TriggerCue, trigger);
    rec.setReal(Field::TriggerTime, triggerTime);
    rec.setReal(Field::StartTime, start);
    rec.setReal(Field::StopTime, stop);
    // Sound cues store the tempo, all others the video speed, in the same field.
    rec.setInteger(Field::Speed, code == show::CueCode::Sound ? f.tempo : f.videoSpeed);
    rec.setInteger(Field::XFadeCue, xfadeCue);
    rec.setFlag(Field::Mask, f.mask);
    return true;
}

} // namespace tessaly::editor
