/*
 * Fills an ArmedCue from one cue table row and answers the control-cue questions about it. fromRow
 * reads each column through two local helpers: one keeps the cell text, the other passes it
 * through IntOf, so every numeric field is the cell text as IntOf reads it. The description, the
 * stereo default and the TimeLine and Mask flags are the only fields taken another way.
 */
#include "playback/ArmedCue.h"

#include "core/Helpers.h"
#include "show/CueTypes.h"

namespace tessaly::playback {

// File field "3" with a non-command type makes this a control cue acting on cue 3; a command-type
// code rules it out even when the file field is numeric.
bool ArmedCue::isControl() const {
    return !show::isCommandCode(cueType) && IsNumeric(fileName);
}

// File "3" gives row 2, and a wait cue's "0" gives -1, which is not a row, so callers must check
// the result against the table.
int ArmedCue::targetRow() const {
    return IntOf(fileName) - 1;
}

ArmedCue fromRow(const show::CueTable& table, int row) {
    using namespace show;
    auto text = [&](Col c) { return table.cell(c, row); };
    auto num = [&](Col c) { return IntOf(table.cell(c, row)); };

    ArmedCue a;
    a.row = row;
    // Only the description is guarded by isRow; every other field is read through cell() without
    // that check.
    if (table.isRow(row))
        a.description = table.description(row);
    a.fileName = text(Col::FileName);
    a.leftLevel = num(Col::LeftLevel);
    a.rightLevel = num(Col::RightLevel);
    a.endLeftLevel = num(Col::EndLeftLevel);
    a.endRightLevel = num(Col::EndRightLevel);
    a.mixTime = num(Col::MixTime);
    a.loopMode = text(Col::LoopMode);
    const Col bands[5] = {Col::Eq80, Col::Eq250, Col::Eq1000, Col::Eq4000, Col::Eq8000};
    for (int i = 0; i < 5; ++i)
        a.eq[static_cast<std::size_t>(i)] = num(bands[i]);
    a.reverbMix = num(Col::ReverbMix);
    a.reverbTime = num(Col::ReverbTime);
    a.fadeTime = num(Col::FadeTime);
    // Trimmed so that comparisons with cue type codes still match a padded cell.
    a.cueType = text(Col::CueType).trimmed();
    a.advance = num(Col::Advance);
    // AutoPlay and XFade are true only for the exact text "1"; "2" or " 1" read as false.
    a.autoPlay = text(Col::AutoPlay) == QLatin1String("1");
    a.textColor = num(Col::TextColor);
    a.bgndColor = num(Col::BgndColor);
    a.powerCue = text(Col::PowerCue);
    a.speakers = num(Col::Speakers);
    a.cueKey = num(Col::CueKey);
    a.device = text(Col::Device);
    a.cueAction = text(Col::CueAction);
    a.stereo = text(Col::Stereo);
    // An empty Stereo cell reads as stereo, the same as the field's own default.
    if (a.stereo.isEmpty())
        a.stereo = QStringLiteral("1");
    a.xfade = text(Col::XFade) == QLatin1String("1");
    a.xfadeCue = num(Col::XFadeCue);
    a.netVideoPorts = num(Col::NetVideoPorts);
    a.outTime = num(Col::OutTime);
    a.videoLeft = num(Col::VideoLeft);
    a.videoTop = num(Col::VideoTop);
    a.videoRight = num(Col::VideoRight);
    a.videoBottom = num(Col::VideoBottom);
    a.timeLine = table.flag(Col::TimeLine, row);
    a.triggerCue = num(Col::TriggerCue);
    a.triggerTime = text(Col::TriggerTime);
    a.startTime = text(Col::StartTime);
    a.stopTime = text(Col::StopTime);
    a.speed = num(Col::Speed);
    a.mask = table.flag(Col::Mask, row);
    return a;
}

} // namespace tessaly::playback
