/*
 * Settles the show's default output device after the device list may have changed, and can
 * re-point every cue's device in the cue file. The saved default number is checked against the
 * live list. If the saved default name now sits at another position, the operator is asked whether
 * to follow it. On yes, each record's device is mapped by name from the previous list to the
 * current one, and the file is written back in one go. Engine calls go through the passed actions,
 * either of which may be empty.
 */
#include "playback/DeviceCheck.h"

#include <QFileInfo>
#include <vector>

#include "core/Helpers.h"
#include "core/Prompter.h"
#include "show/CueFile.h"
#include "show/CueTypes.h"

namespace tessaly::playback {

using namespace tessaly::show;

DeviceCheckResult checkDevices(const DeviceCheckInput& in, const DeviceCheckActions& act) {
    DeviceCheckResult out;
    auto setCurrent = [&](int n) {
        if (act.setCurrent)
            act.setCurrent(n);
    };
    out.defaultDevice = in.defaultDevice;
    // A default outside 1..count, such as 5 with 3 devices, becomes device 1, list index 0.
    if (in.available.size() < in.defaultDevice || in.defaultDevice < 1) {
        out.selectedIndex = 0;
        out.defaultDevice = 1;
    } else {
        out.selectedIndex = in.defaultDevice - 1;
    }

    const int found =
        in.defaultName.isEmpty() ? -1 : static_cast<int>(in.available.indexOf(in.defaultName));
    // There is no saved name, or the name is still at the default's number, so nothing has moved.
    if (in.defaultName.isEmpty() || found + 1 == out.defaultDevice) {
        setCurrent(out.defaultDevice);
        return out;
    }
    // The saved name is no longer listed: the default number is kept and the operator told.
    if (found < 0) {
        setCurrent(out.defaultDevice);
        tell(QStringLiteral("Device Name not available"),
             QStringLiteral("\"") + in.defaultName +
                 QStringLiteral("\" is not available for automatic selection.") +
                 QStringLiteral("\n\r") +
                 QStringLiteral(
                     "Please set the Device from the Options > Set Defaults tool after loading."),
             MsgKind::Information);
        return out;
    }

    // p is the name's current 1-based position; it becomes the default if the operator agrees.
    const int p = found + 1;
    const MsgButton answer =
        ask(QStringLiteral("Device Name and Number mismatch"),
            QStringLiteral("The device list has changed since last time.\n\rHowever, \"") +
                in.defaultName + QStringLiteral("\" is still listed.") + QStringLiteral("\n\n\r") +
                QStringLiteral("Set Default to that device and adjust those cues?") +
                QStringLiteral("\n\r") + QStringLiteral("(Other cues may still need editing!)"),
            MsgKind::Question, BtnYes | BtnNo, BtnYes);
    if (answer != BtnYes) {
        setCurrent(out.defaultDevice);
        return out;
    }

    setCurrent(p);
    // An init failure is reported, but p is still adopted as the default below.
    if (act.init && !act.init(p))
        tell(QStringLiteral("Hardware Initialize problem"),
             QStringLiteral("Can't initialize the previous default sound card!\n\rThe Default Cue "
                            "Device will need to be confirmed."),
             MsgKind::Error);
    out.selectedIndex = p - 1;
    out.settingChanged = true;
    out.defaultDevice = p;

    // Every cue is re-pointed in memory and the show written once, as a new
    // file that replaces the old one when complete.
    std::vector<CueRecord> records;
    bool ok = !in.cueFile.isEmpty() && QFileInfo(in.cueFile).isFile() &&
              QFileInfo(in.cueFile).isWritable() && readAllRecords(in.cueFile, records);
    for (int i = 0; ok && i < static_cast<int>(records.size()); ++i) {
        CueRecord& rec = records[i];
        // The old number is looked up by name in the previous list, then found in the current one.
        // If old "2" named a device that is now fourth, the record gets "4".
        const int old = IntOf(rec.text(Field::Device)) - 1;
        const QString name = old >= 0 && old < in.previous.size() ? in.previous[old] : QString();
        const int q = name.isEmpty() ? -1 : static_cast<int>(in.available.indexOf(name));
        // The field holds one character: devices past 9 cannot be named there.
        const bool placed = q >= 0 && q + 1 <= 9;
        // A device that cannot be placed gets "-". Sound cues playing a file then get p instead,
        // with a message; other cue types keep "-".
        rec.setText(Field::Device, placed ? QString::number(q + 1) : QStringLiteral("-"));
        if (!placed && rec.text(Field::CueType).trimmed() == CueCode::Sound &&
            !IsNumeric(rec.text(Field::FileName))) {
            tell(QStringLiteral("Missing sound device"),
                 QStringLiteral("The device ") + name + QStringLiteral(" is not installed!") +
                     QStringLiteral("\n\r") + QStringLiteral("The cue ") +
                     rec.text(Field::Description).left(15) +
                     QStringLiteral("... is set to default."),
                 MsgKind::Error);
            rec.setText(Field::Device, QString::number(p));
        }
    }
    // The file is written only if it was read and holds records; cuesChanged counts every record
    // written, not only those whose device changed.
    if (ok && !records.empty()) {
        ok = writeAllRecords(in.cueFile, records);
        if (ok)
            out.cuesChanged = static_cast<int>(records.size());
    }
    // A missing, unwritable or unreadable file, or a failed write, all give the same message.
    if (!ok)
        tell(
            QStringLiteral("Missing Cue file"),
            QStringLiteral("There is no Cue file active to change.\n\rPlease set the Cues from the "
                           "Options > Set Defualts tool after loading."),
            MsgKind::Error);
    return out;
}

} // namespace tessaly::playback
