#pragma once
// What the remote command interpreter needs of the running show: the cue
// list, the selection and the operator's own actions. Every remote command
// maps onto one of these, so remote control has no playback logic of its own.
// The main window implements it on top of the player; tests use their own.
#include <QString>

namespace tessaly::show {
class CueTable;
}

namespace tessaly::remote {

class RemoteHost {
public:
    virtual ~RemoteHost() = default;

    // The cue list: cue calls, hot keys, descriptions.
    virtual const show::CueTable& table() const = 0;
    virtual int selectedRow() const = 0;
    // Moves the selection to row without preparing it; false when the cue
    // list refuses the row (beyond the last cue, or before the first).
    virtual bool selectRow(int row) = 0;
    // Prepares the selected row as the current cue and waits up to a second
    // for it to be ready.
    virtual void ClickCueList() = 0;
    // GO on the current cue.
    virtual void PlayaFile(const QString& trigger, bool bremote) = 0;
    // Plays the cue of a hot key and restores the selection.
    virtual void PlayFkey(int key) = 0;

    // The transport buttons.
    virtual void btnStopAllClick() = 0;
    virtual void btnPauseClick() = 0;
    virtual void btnNotClick() = 0;
    virtual void FadeAllClick() = 0;

    // Full path of the open cue file (empty when none).
    virtual QString cueFilePath() const = 0;

    // "move": the selected cue is a video cue (type 4, 5 or 8).
    virtual bool selectedIsVideo() const = 0;
    // Moves the main video player by tenths of a second.
    virtual void moveVideo(int tenths) = 0;
    // Moves the sound of the row played last by whole seconds.
    virtual void moveSound(int seconds) = 0;
};

} // namespace tessaly::remote
