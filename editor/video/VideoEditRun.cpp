/*
 * Connects the cue edit dialog's fields to the video edit dialog. fieldsOf reads the line edits
 * into a VideoEditFields, runFor shows the dialog and returns its outcome, and writeBack copies
 * that outcome into the same line edits. Timing mode routes the preview's sound to the audition
 * output and carries the video's length in the caller's reference between runs. Shape mode needs a
 * video loaded on the player, sends its commands to the player, and its Test writes the placement
 * into the fields before pressing the cue dialog's own Test.
 */
#include "editor/video/VideoEditRun.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/Prompter.h"
#include "editor/CueEditWidgets.h"
#include "editor/EditRequest.h"
#include "editor/video/PreviewSound.h"
#include "editor/video/VideoEditDialog.h"
#include "playback/FileTypes.h"
#include "show/MediaPath.h"
#include "show/Show.h"

namespace tessaly::editor::video {

namespace {

// Empty or non-numeric text gives the fallback: " 40 " reads 40, "abc" reads the fallback.
int fieldNumber(const QLineEdit* e, int fallback) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Blank position fields read 0 and blank size fields read 100, so a cue with no placement yet
// opens at left 0, top 0, sizes 100.
ShapePercent shapeOf(const CueEditWidgets& w) {
    return {fieldNumber(w.Xvpos, 0), fieldNumber(w.Yvpos, 0), fieldNumber(w.Xvsize, 100),
            fieldNumber(w.Yvsize, 100)};
}

// The inverse of shapeOf: right and bottom go into the size fields Xvsize and Yvsize.
void writeShape(CueEditWidgets& w, const ShapePercent& s) {
    w.Xvpos->setText(QString::number(s.left));
    w.Yvpos->setText(QString::number(s.top));
    w.Xvsize->setText(QString::number(s.right));
    w.Yvsize->setText(QString::number(s.bottom));
}

VideoEditFields fieldsOf(const CueEditWidgets& w, EditorHost& host, long long duration) {
    VideoEditFields f;
    f.fileField = w.Edit2->text();
    // Only the text before the first ';' is the file, so "clip.mp4;12,80" gives "clip.mp4",
    // resolved against the show's folder; fileField keeps the whole text.
    const QString file = f.fileField.section(QLatin1Char(';'), 0, 0).trimmed();
    f.mediaPath = show::resolveMediaFile(file, host.show().folder());
    f.startText = w.starttime->text();
    f.stopText = w.Stoptime->text();
    f.loop = w.loop->isChecked();
    f.isVideo = playback::IsVideo(file);
    f.shape = shapeOf(w);
    f.duration = duration;
    return f;
}

// Escape returns false and touches nothing. On Close, timing mode always writes start, stop and
// loop and returns true; shape mode returns true only when the outcome is marked changed.
bool writeBack(CueEditWidgets& w, const VideoEditOutcome& out, bool timing) {
    if (!out.closed)
        return false; // Escape
    if (timing) {
        w.starttime->setText(QString::number(out.start));
        w.Stoptime->setText(QString::number(out.stop));
        w.loop->setChecked(out.loop);
    }
    if (!out.changed)
        return timing;
    // The file field, its tooltip and the placement are written only for a changed outcome, in
    // either mode.
    w.Edit2->setText(out.fileField);
    w.Edit2->setToolTip(out.fileField);
    writeShape(w, out.shape);
    return true;
}

} // namespace

bool runVideoTiming(CueEditWidgets& w, EditorHost& host, QWidget* parent,
                    long long& videoDuration) {
    VideoEditDialog dialog(VideoEditMode::Timing, parent);
    // The preview's sound is routed only when the dialog has a player.
    if (dialog.media())
        routePreviewSound(*dialog.media(), host.auditionOutput());
    const VideoEditOutcome out = dialog.runFor(fieldsOf(w, host, videoDuration));
    // A zero length from the dialog leaves the length the caller already knew.
    if (out.duration > 0)
        videoDuration = out.duration;
    return writeBack(w, out, true);
}

bool runVideoShape(CueEditWidgets& w, EditorHost& host, QWidget* parent) {
    // An error box and no dialog when the player has no video loaded.
    if (host.loadedVideoFile().isEmpty()) {
        ask(QStringLiteral("No cue selected"),
            QStringLiteral("Please select a video cue line first."), MsgKind::Error, BtnCancel,
            BtnCancel);
        return false;
    }
    VideoEditDialog dialog(VideoEditMode::Shape, parent);
    // Both callbacks hold references to host and w; the dialog that stores them is destroyed
    // before this function returns.
    dialog.sendToPlayer = [&host](const QString& command) { host.sendVideoCommand(command); };
    dialog.testShape = [&w](const ShapePercent& shape) {
        writeShape(w, shape);
        w.btnTest->click();
    };
    return writeBack(w, dialog.runFor(fieldsOf(w, host, 0)), false);
}

} // namespace tessaly::editor::video
