/*
 * Checks and normalises a CueForm for the cue edit dialog. checkFileField classifies the file
 * field by the form's type code, rewrites it where needed (a bare name inside the cue folder, a
 * playlist for a folder) and records its decisions in a FileFieldState. checkForSave calls it
 * first and then runs its numbered checks in order, stopping at the first failure. A failing check
 * has already told the operator through ask or tell and returns ok false with the field to focus;
 * a default CheckOutcome means ok with no focus. The other functions react to a single choice in
 * the dialog and change the form in place.
 */
#include "editor/CueValidation.h"

#include <cmath>
#include <QDir>
#include <QFileInfo>

#include "core/Helpers.h"
#include "core/Prompter.h"
#include "editor/PlayList.h"
#include "playback/FileTypes.h"
#include "show/MediaPath.h"

namespace tessaly::editor {

using show::Col;

namespace {

const QString kOscTitle = QStringLiteral("OSC message error");
const QString kOscText = QStringLiteral(
    "An OSC message must begin with a \"/\"\n\rand have a space before the argument.");
const QString kSequenceTitle = QStringLiteral("Bad Sequence");
const QString kCouldNotSave = QStringLiteral("Could not Save");
const QString kNameConflict = QStringLiteral("File Name conflict");

// Error box with a Cancel button.
void errorCancel(const QString& title, const QString& text) {
    ask(title, text, MsgKind::Error, BtnCancel, BtnCancel);
}

// A default-built CheckOutcome is the success case; this builds the failing one with the control
// the dialog should focus.
CheckOutcome failed(FormField focus) {
    return CheckOutcome{false, focus};
}

// Text before the first ';'. For "clip.mp4;0,1200" this gives "clip.mp4", dropping the times
// checkForSave appends to video paths.
QString pathPart(const QString& fileField) {
    return fileField.section(QLatin1Char(';'), 0, 0);
}

// Backslashes become slashes first, so "C:\show\a.wav" and "C:/show/a.wav" both give "a.wav".
QString bareName(const QString& fileField) {
    QString path = pathPart(fileField);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.section(QLatin1Char('/'), -1);
}

// The cue's own 1-based number; checkCueNumber refuses cue numbers from here upward, and
// takeFromSource searches only rows before it.
int position(const CueForm& form) {
    return IntOf(form.position);
}

// Copies speakers, stereo switch and devices from cue `n` (1-based).
void copyOutputFrom(CueForm& form, const CheckContext& ctx, int n) {
    // The table stores the device 1-based and the form 0-based, so 3 becomes 2; 0 or less leaves
    // the form's devices as they were. An empty stereo cell counts as stereo.
    if (!ctx.table || !ctx.table->isRow(n - 1))
        return;
    const int row = n - 1;
    const int device = IntOf(ctx.table->cell(Col::Device, row));
    if (device > 0)
        form.device = form.monoDevice = device - 1;
    const QString stereo = ctx.table->cell(Col::Stereo, row);
    form.stereo = stereo == QLatin1String("1") || stereo.isEmpty();
    showSpeakers(form, IntOf(ctx.table->cell(Col::Speakers, row)));
}

// A row acts on cue n when its file field is the number n and its type is not a command type.
bool isActionRowOn(const show::CueTable& table, int row, int n) {
    const QString file = table.cell(Col::FileName, row);
    return IsNumeric(file) && !show::isCommandCode(table.cell(Col::CueType, row)) &&
           IntOf(file) == n;
}

// An action cue on cue n takes the levels, times and speakers that cue n
// (or the nearest earlier action cue on it) ends with.
void takeFromSource(CueForm& form, const CheckContext& ctx, int n) {
    // Does nothing without a table or when cue n is not a row.
    if (!ctx.table || !ctx.table->isRow(n - 1))
        return;
    const show::CueTable& t = *ctx.table;
    const int device = IntOf(t.cell(Col::Device, n - 1));
    if (device > 0)
        form.device = form.monoDevice = device - 1;
    int source = n - 1;
    // Searches backwards from the row just before this cue down to the row after cue n. With
    // position 10 and n 4, rows 8 down to 4 are tried; if none acts on cue 4, the source stays row
    // 3, cue 4 itself. The device above always comes from cue n.
    for (int r = std::min(position(form) - 2, t.rowCount() - 1); r > n - 1; --r)
        if (isActionRowOn(t, r, n)) {
            source = r;
            break;
        }
    if (ctx.types) {
        const int item = typeIndexOf(*ctx.types, t.cell(Col::CueType, source));
        // A type code missing from the type list leaves the form's type unchanged.
        if (item >= 0)
            form.typeIndex = item;
    }
    const int endLeft = IntOf(t.cell(Col::EndLeftLevel, source));
    const int endRight = IntOf(t.cell(Col::EndRightLevel, source));
    // The source's end levels become this cue's start levels, linked only when left and right
    // match.
    form.startLinked = endLeft == endRight;
    form.startLeft = endLeft;
    form.startRight = endRight;
    form.startTime = t.cell(Col::StartTime, source);
    form.stopTime = t.cell(Col::StopTime, source);
    showSpeakers(form, IntOf(t.cell(Col::Speakers, source)));
}

// An action cue has its start levels, loop and cross-fade disabled and its cue action enabled; any
// other cue has its cue action reset to 0.
void applyActionState(CueForm& form, FileFieldState& s) {
    s.startLevelsEnabled = s.loopEnabled = s.xfadeEnabled = !s.actionCue;
    s.cueActionEnabled = s.actionCue;
    if (!s.actionCue)
        form.cueAction = 0;
    if (s.actionCue) {
        form.xfade = false;
        s.xfadeCueVisible = false;
        // A looping action cue is forced to play automatically.
        if (form.loop)
            form.autoPlay = true;
    } else {
        s.xfadeCueVisible = true;
    }
}

// A cue number in the file field: a whole number from 0 up to the cue
// before this one.
bool checkCueNumber(const CueForm& form, int& n) {
    // With this cue at position 5, numbers 0 to 4 pass, 5 fails as acting on itself, and 6 or more
    // fails as coming before its source. A non-whole or negative text fails first. The message's
    // range is at least 1.
    const QString text = form.fileField.trimmed();
    bool whole = false;
    n = text.toInt(&whole);
    const int pos = position(form);
    if (!whole || n < 0) {
        errorCancel(kSequenceTitle,
                    QStringLiteral("\"%1\" is not a cue number. An action cue names the # of an "
                                   "earlier cue (1 to %2).")
                        .arg(text)
                        .arg(std::max(pos - 1, 1)));
        return false;
    }
    if (n > pos) {
        errorCancel(
            kSequenceTitle,
            QStringLiteral("You really cannot have a Volume cue prior\n\rto it's Sound File "
                           "cue."));
        return false;
    }
    if (n > 0 && n == pos) {
        errorCancel(kSequenceTitle,
                    QStringLiteral("Cue #%1 cannot act on itself. Please enter the # of an earlier "
                                   "cue.")
                        .arg(n));
        return false;
    }
    return true;
}

void takeNameAsDescription(CueForm& form) {
    // Only fills an empty description, so a typed one is kept.
    if (form.description.isEmpty())
        form.description = bareName(form.fileField);
}

} // namespace

// Empty or numeric text never names a folder. A trailing separator is enough; otherwise the disk
// is checked at the path show::mediaPathOf builds from the text and the cue folder.
bool namesFolder(const QString& fileField, const QString& cueFolder) {
    const QString t = fileField.trimmed();
    if (t.isEmpty() || IsNumeric(t))
        return false;
    if (t.endsWith(QLatin1Char('/')) || t.endsWith(QLatin1Char('\\')))
        return true;
    return QFileInfo(show::mediaPathOf(t, cueFolder)).isDir();
}

// Unchanged when there is no cue folder, the field is numeric, the path has no separator, or its
// folder differs from the cue folder after cleanPath in a case-insensitive comparison.
QString reducedToCueFolder(const QString& fileField, const QString& cueFolder) {
    if (cueFolder.isEmpty() || IsNumeric(fileField))
        return fileField;
    const QString path = pathPart(fileField);
    QString unified = path;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The separator is found in the path part but used on the whole field, so with cue folder
    // "D:/show", "D:/show/a.mp4;0,50" becomes "a.mp4;0,50". The indexes agree because the path is
    // a prefix of the field and the replace keeps its length.
    const int slash = unified.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return fileField;
    const QString folder = QDir::cleanPath(unified.left(slash));
    if (folder.compare(QDir::cleanPath(cueFolder), Qt::CaseInsensitive) != 0)
        return fileField;
    return fileField.mid(slash + 1);
}

CheckOutcome checkFileField(CueForm& form, FileFieldState& s, const CheckContext& ctx) {
    // These three flags are cleared first so that a re-run keeps nothing from an earlier type or
    // text.
    s.actionCue = s.videoType = s.mixerOsc = false;
    const QString code = ctx.types ? typeCodeOf(form, *ctx.types) : QString();
    const QString text = form.fileField;

    if (code == show::CueCode::Lighting)
        return {};
    if (code == show::CueCode::Osc) {
        // OSC text must start with '/', and a "/goto" message must also contain a space.
        const bool ok =
            text.startsWith(QLatin1Char('/')) &&
            (!text.startsWith(QLatin1String("/goto")) || text.contains(QLatin1Char(' ')));
        if (!ok) {
            errorCancel(kOscTitle, kOscText);
            return failed(FormField::FileField);
        }
        return {};
    }
    if (code == show::CueCode::Midi) {
        // A MIDI text the parser refuses fails here with no message of this function's own.
        if (ctx.parseMidi && !ctx.parseMidi(text))
            return failed(FormField::FileField);
        if (form.description.isEmpty())
            form.description = QStringLiteral("Midi Control - ") + text;
        return {};
    }
    if (code == show::CueCode::Dmx) {
        // DMX text needs an '@' and may not contain ';'.
        if (!text.contains(QLatin1Char('@')) || text.contains(QLatin1Char(';'))) {
            errorCancel(QStringLiteral("Bad DMX Command format"),
                        QStringLiteral("Please use \"xx@yyy\" to indicate channel and level, comma "
                                       "between each."));
            return failed(FormField::FileField);
        }
        return {};
    }
    if (code == show::CueCode::Mixer) {
        // Text that starts with '/' and contains " ," is taken as a mixer OSC message, and the
        // mute parser is skipped.
        if (text.startsWith(QLatin1Char('/')) && text.contains(QLatin1String(" ,"))) {
            s.mixerOsc = true;
            return {};
        }
        if (ctx.parseMutes && !ctx.parseMutes(text)) {
            errorCancel(QStringLiteral("Bad Channel list or Command"),
                        QStringLiteral("Please enter the numbers of the active channels\n\reach "
                                       "separated by a comma or \"None\". Otherwise\n\rcheck the "
                                       "Command syntax."));
            return failed(FormField::FileField);
        }
        return {};
    }
    // Video cues return before applyActionState, so their start levels, loop and cross-fade
    // controls keep their current state.
    if (show::isVideoCode(code)) {
        s.videoType = true;
        // Cue action is enabled for a numeric video field, or for any network video cue.
        s.cueActionEnabled = IsNumeric(text) || code == show::CueCode::NetworkVideo;
        if (!IsNumeric(text) && !text.isEmpty()) {
            form.fileField = reducedToCueFolder(text, ctx.cueFolder);
            takeNameAsDescription(form);
        }
        return {};
    }

    // Sound and every other type.
    if (IsNumeric(text)) {
        int n = 0;
        if (!checkCueNumber(form, n))
            return failed(FormField::FileField);
        s.actionCue = true;
        // A cue number of 0 makes an action cue but copies nothing from any cue.
        if (n > 0)
            takeFromSource(form, ctx, n);
    }
    applyActionState(form, s);
    // Action cues and empty fields need no file checks.
    if (s.actionCue || text.isEmpty())
        return {};

    if (namesFolder(text, ctx.cueFolder)) {
        if (ask(QStringLiteral("No Sound file selected"),
                QStringLiteral(
                    "Did you want to have all the files in this directory play as a cue?"),
                MsgKind::Question, BtnYes | BtnNo, BtnYes) == BtnYes) {
            // Names keep their case: the file system here tells them apart.
            QString folder = text.trimmed();
            // Backslash is kept only when the text has backslashes and no forward slashes.
            // Trailing separators are then removed, so "D:\music\" becomes
            // "D:\music\playlist.m3u".
            const QChar sep =
                folder.contains(QLatin1Char('\\')) && !folder.contains(QLatin1Char('/'))
                    ? QLatin1Char('\\')
                    : QLatin1Char('/');
            while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
                folder.chop(1);
            form.fileField = folder + sep + QStringLiteral("playlist.m3u");
            const QString listPath = show::mediaPathOf(form.fileField, ctx.cueFolder);
            // Any earlier playlist at that path is removed before a new one is made.
            QFile::remove(listPath);
            QString why;
            if (makePlayList(listPath, &why) < 0)
                errorCancel(QStringLiteral("List Creation Error"),
                            QStringLiteral("There was a problem creating the list. Please check "
                                           "the files."));
        }
        // The check passes whether the operator said Yes or No and whether the list was made.
        return {};
    }

    // A two-channel preview with mono chosen is set back to stereo and fails with no field to
    // focus. It is tested on the unreduced text before the field is shortened.
    if (ctx.previewChannels == 2 && !form.stereo) {
        errorCancel(QStringLiteral("File/Speaker mismatch"),
                    QStringLiteral("You selected Mono output for a Stereo input."));
        form.stereo = true;
        return failed(FormField::None);
    }
    form.fileField = reducedToCueFolder(text, ctx.cueFolder);
    takeNameAsDescription(form);
    return {};
}

// Unlike checkFileField, every OSC message needs a space, not just "/goto".
CheckOutcome checkFileFieldLeft(CueForm& form, FileFieldState& s, const CheckContext& ctx) {
    const QString code = ctx.types ? typeCodeOf(form, *ctx.types) : QString();
    const QString text = form.fileField;
    if (code == show::CueCode::Osc) {
        if (!text.startsWith(QLatin1Char('/')) || !text.contains(QLatin1Char(' '))) {
            errorCancel(kOscTitle, kOscText);
            return failed(FormField::FileField);
        }
        return {};
    }
    if (code == show::CueCode::Mixer && ctx.parseMutes && !ctx.parseMutes(text)) {
        errorCancel(QStringLiteral("Bad Channel list"),
                    QStringLiteral("Please enter the numbers of the active\n\rchannels each "
                                   "separated by a comma or \"None\"."));
        return failed(FormField::FileField);
    }
    // MIDI, DMX and mixer cues take no cue action, so it is reset and disabled.
    if (code == show::CueCode::Midi || code == show::CueCode::Dmx || code == show::CueCode::Mixer) {
        form.cueAction = 0;
        s.cueActionEnabled = false;
        return {};
    }
    if (show::isCommandCode(code) || !IsNumeric(text))
        return {};
    const int n = IntOf(text);
    // A field of exactly "0" sets type index 0, advance 1, automatic play and no cue action, and
    // is not treated as an action cue.
    if (text.trimmed() == QLatin1String("0")) {
        form.typeIndex = 0;
        form.advance = 1;
        form.autoPlay = true;
        form.cueAction = 0;
        return {};
    }
    if (code == show::CueCode::NetworkVideo) {
        s.cueActionEnabled = true;
        return {};
    }
    // Any other cue number makes an action cue with cue n's outputs and no cross-fade.
    s.actionCue = true;
    copyOutputFrom(form, ctx, n);
    s.cueActionEnabled = true;
    s.xfadeEnabled = false;
    s.xfadeCueVisible = false;
    return {};
}

CheckOutcome checkForSave(CueForm& form, FileFieldState& s, const CheckContext& ctx) {
    // The file field check runs first, so every later check sees the normalised field and fresh
    // FileFieldState.
    const CheckOutcome first = checkFileField(form, s, ctx);
    if (!first.ok)
        return first;
    const QString code = ctx.types ? typeCodeOf(form, *ctx.types) : QString();
    const QString path = pathPart(form.fileField);

    // 1. Missing file (sound cues, and the main and secondary video outputs).
    const bool localMedia = code == show::CueCode::Sound || code == show::CueCode::Video ||
                            code == show::CueCode::SecondaryVideo;
    // Skipped for action cues, numbers, a field that named a folder when shown, an empty path, or
    // a path containing ".com". Otherwise the file must resolve from the cue folder.
    if (localMedia && !s.actionCue && !IsNumeric(path) && !ctx.folderWhenShown &&
        !path.trimmed().isEmpty() && !path.contains(QLatin1String(".com")) &&
        show::resolveMediaFile(path, ctx.cueFolder).isEmpty()) {
        errorCancel(QStringLiteral("Missing File"),
                    QStringLiteral("Unable to find the entered file. Please check your spelling "
                                   "or directories."));
        return failed(FormField::FileField);
    }

    // 2. Time Line cues are timed on playing cues that exist.
    const int trigger = IntOf(form.triggerCue);
    if (form.timeLine && trigger > 0) {
        // The timed cue must be within the record count and a table row.
        if (trigger > ctx.recordCount || (ctx.table && !ctx.table->isRow(trigger - 1))) {
            errorCancel(QStringLiteral("Time Line problem"),
                        QStringLiteral("Cue #%1 does not exist. The timed cue must be a cue of "
                                       "this show (1 to %2), or 0 for the clock.")
                            .arg(trigger)
                            .arg(ctx.recordCount));
            return failed(FormField::TriggerCue);
        }
        // A trigger cue whose own file field is numeric is an action cue, and is refused.
        if (ctx.table && IsNumeric(ctx.table->cell(Col::FileName, trigger - 1))) {
            errorCancel(QStringLiteral("Action cue selected"),
                        QStringLiteral("Sorry, but Time Line cues only work with Playing cues."));
            return failed(FormField::TriggerCue);
        }
    }

    // 3. Auto fade longer than the file (when its length is known).
    const bool video = playback::IsVideo(path);
    // Video length comes from ctx.videoDuration; otherwise stopTime times 10, so "12.5" gives 125.
    // A fade time of 130 then fails and autoFade is cleared. A length of 0 or less is unknown and
    // skips the check.
    const double length =
        video ? static_cast<double>(ctx.videoDuration) : FloatOf(form.stopTime) * 10.0;
    if (form.autoFade && length > 0 && IntOf(form.fadeTime) > length) {
        errorCancel(
            QStringLiteral("Autofade problem"),
            QStringLiteral("Sorry, but the Autofade time is more than the time of the file."));
        form.autoFade = false;
        return failed(FormField::AutoFade);
    }

    // 4. Clock time.
    if (form.timeLine && form.triggerCue.trimmed() == QLatin1String("0") &&
        !form.triggerTime.contains(QLatin1Char(':'))) {
        errorCancel(QStringLiteral("Clock time problem"),
                    QStringLiteral("The format for clock time is hh:mm over 24 hours"));
        return failed(FormField::TriggerTime);
    }

    // 5. A stop point of 0 on a sound or video file.
    const bool stopShown = !s.actionCue && (playback::IsSound(path) || video);
    if (stopShown && FloatOf(form.stopTime) == 0) {
        errorCancel(QStringLiteral("Stop time is 0"),
                    QStringLiteral("A Stoptime of 0 will not play."));
        return failed(FormField::StopTime);
    }

    // 6. Cross-fade: a warning without a fade time; the cue it fades must exist.
    if (form.xfade && IntOf(form.mixTime) == 0)
        tell(QStringLiteral("Fade Time needed?"),
             QStringLiteral("A Fade Time of 0 will switch immediately."), MsgKind::Warning);
    if (form.xfade && IntOf(form.xfadeCue) > ctx.recordCount) {
        errorCancel(QStringLiteral("XFade problem"),
                    QStringLiteral("Cue #%1 does not exist. Please enter the # of the cue to "
                                   "cross-fade out (1 to %2).")
                        .arg(IntOf(form.xfadeCue))
                        .arg(ctx.recordCount));
        return failed(FormField::XFadeCue);
    }

    // 7. Both a cue line and a file.
    if (form.description.isEmpty() || form.fileField.isEmpty()) {
        tell(kCouldNotSave, QStringLiteral("You need both a Cue line and a File Name."),
             MsgKind::Error);
        return failed(form.description.isEmpty() ? FormField::Description : FormField::FileField);
    }

    // 8. A video file chosen as Sound becomes a Video cue.
    const QString ext = playback::fileExtension(path);
    // The extension is matched as a substring of this list; only a form with type index 0 or
    // below, and a type list holding a Video type, is switched.
    if (!ext.isEmpty() &&
        QStringLiteral(".mpg.avi.wmv.jpg.jpeg.jfif.bmp.png.gif.tif.mov.mp4.mpv.mkv.m4v.mpeg.vob."
                       "GIF.PNG")
            .contains(ext) &&
        form.typeIndex <= 0 && ctx.types) {
        const int item = typeIndexOf(*ctx.types, show::CueCode::Video);
        if (item >= 0) {
            form.typeIndex = item;
            s.videoType = true;
        }
    }
    // The type code is read again because step 8 may have changed the type.
    const QString finalCode = ctx.types ? typeCodeOf(form, *ctx.types) : code;

    // 9. A video path gets its times.
    if (show::isVideoCode(finalCode) && !form.fileField.contains(QLatin1Char(';')) &&
        !IsNumeric(form.fileField))
        form.fileField += QStringLiteral(";0,") + QString::number(ctx.videoDuration);

    // 10. A video played at brightness 0 cannot be seen.
    if (form.cueAction == 0 && show::isVideoCode(finalCode) && form.endLeft == 0) {
        tell(QStringLiteral("Video brightness"),
             QStringLiteral("Brightness setting of 0 cannot be seen."), MsgKind::Error);
        return failed(FormField::None);
    }

    // 11. Length of the file field.
    if (form.fileField.size() > 120) {
        tell(
            kCouldNotSave,
            QStringLiteral("Cue file path and name is too long (>120 letters). Please shorten it."),
            MsgKind::Error);
        form.fileField.truncate(120);
        return failed(FormField::FileField);
    }

    // 12. A type.
    if (finalCode.isEmpty()) {
        tell(kCouldNotSave, QStringLiteral("Please select a Cue Type. It can't be blank."),
             MsgKind::Error);
        return failed(FormField::Type);
    }
    return {};
}

CheckOutcome checkCueAction(CueForm& form, const CheckContext& ctx, bool& closeRequested) {
    // Cleared on every call, so only a refusal in case 5 leaves it set.
    closeRequested = false;
    const QString code = ctx.types ? typeCodeOf(form, *ctx.types) : QString();
    const bool number = IsNumeric(form.fileField);
    // Actions 5, 1, 3, 7 and 6 need a cue number in the file field, as their messages say; action
    // 5 also needs a Sound, Video or Secondary video cue. Any other value passes.
    switch (form.cueAction) {
    case 5:
        if (!number) {
            errorCancel(kNameConflict, QStringLiteral("Wait for End only works with a Cue #."));
            return failed(FormField::FileField);
        }
        if (code != show::CueCode::Sound && code != show::CueCode::Video &&
            code != show::CueCode::SecondaryVideo) {
            errorCancel(QStringLiteral("Cue type conflict"),
                        QStringLiteral("Only Sound or Video cues can wait."));
            closeRequested = true;
            return failed(FormField::FileField);
        }
        return {};
    case 1:
        if (!number) {
            errorCancel(kNameConflict, QStringLiteral("Pause only works with a Cue #."));
            return failed(FormField::FileField);
        }
        return {};
    case 3:
    case 7:
        if (!number) {
            errorCancel(kNameConflict, QStringLiteral("Fade only works with a Cue #."));
            return failed(FormField::FileField);
        }
        return {};
    case 6:
        if (!number) {
            errorCancel(kNameConflict, QStringLiteral("End Vamp only works with a Cue #."));
            return failed(FormField::FileField);
        }
        return {};
    default:
        return {};
    }
}

CheckOutcome checkAdvance(CueForm& form, const CheckContext& ctx) {
    const QString code = ctx.types ? typeCodeOf(form, *ctx.types) : QString();
    // Always ok; only the focus may change, to the mix time after the warning.
    CheckOutcome out;
    if (form.advance == 1 && show::isVideoCode(code) && IntOf(form.mixTime) <= 0) {
        tell(QStringLiteral("Fade Time needed?"),
             QStringLiteral("A Fade Time of 0 is an immediate switch."), MsgKind::Warning);
        out.focus = FormField::MixTime;
    }
    // Advance 2 is turned into 1 for a non-sound cue or a field of "0", unless show::codeIn finds
    // the code among those in "4578".
    const bool noStart = code != show::CueCode::Sound || form.fileField == QLatin1String("0");
    if (form.advance == 2 && noStart && !show::codeIn(code, QStringLiteral("4578"))) {
        form.advance = 1;
        tell(QStringLiteral("Advance at End is set"),
             QStringLiteral("Advance at Start is not needed."), MsgKind::Warning);
    }
    return out;
}

bool hotKeyChangesType(CueForm& form, const CheckContext& ctx) {
    const QString code = ctx.types ? typeCodeOf(form, *ctx.types) : QString();
    // Nothing changes without a hot key, for mixer cues, or when the type is already index 0.
    if (form.cueKey <= 0 || code == show::CueCode::Mixer || form.typeIndex == 0)
        return false;
    form.typeIndex = 0;
    return true;
}

bool acceptTextColor(CueForm& form, int color) {
    // On a clash the text colour keeps its old value.
    if (color == form.bgndColor) {
        tell(QStringLiteral("Invisible Setting"),
             QStringLiteral("Text color selected is the same as the Background."), MsgKind::Error);
        return false;
    }
    form.textColor = color;
    return true;
}

bool acceptBackgroundColor(CueForm& form, int color) {
    // On a clash the background is reset to ButtonFace, and the text colour stays as it was.
    if (color == form.textColor) {
        tell(QStringLiteral("Invisible Setting"),
             QStringLiteral("Background color selected is the same as the Text."), MsgKind::Error);
        form.bgndColor = show::LineColor::ButtonFace;
        return false;
    }
    form.bgndColor = color;
    return true;
}

} // namespace tessaly::editor
