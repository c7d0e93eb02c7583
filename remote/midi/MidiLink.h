#pragma once
// MIDI in and out of the running show: the device lists and the chosen
// input and output (opened by name, "None" for none), MIDI output cues, and
// MIDI input that selects, plays, pauses and stops cues.
//
// Input: note on n selects line n and plays it; note off n stops and rewinds
// line n (release velocity above 0) or pauses it (0); program change n
// selects line n; controller 123 stops everything. Only messages on the
// "MidiChannel" setting's channel count (1 to 16; 0 takes every channel),
// and only once a cue file has been read. Line numbers outside the list are
// logged and line 1 is taken instead.
#include <QObject>
#include <QString>
#include <QStringList>

#include "playback/Links.h"
#include "remote/midi/MidiPorts.h"

namespace tessaly::remote {

// What MIDI input acts on (the player, in the program).
class MidiHost {
public:
    virtual ~MidiHost() = default;
    virtual bool showLoaded() const = 0;
    virtual int selectedRow() const = 0;
    // False when the cue list has no such row.
    virtual bool selectRow(int row) = 0;
    virtual void ClickCueList() = 0;
    virtual void PlayaFile(const QString& trigger) = 0;
    virtual void btnStopAllClick() = 0;
    virtual void StopPlay(int row) = 0;
    virtual void DoRewind() = 0;
    virtual void pauseRow(int row) = 0;
};

class MidiLink final : public QObject, public playback::MidiOut {
    Q_OBJECT
public:
    MidiLink(MidiPorts& ports, MidiHost& host, QObject* parent = nullptr);
    ~MidiLink() override;

    void setMidiChannel(int channel) { channel_ = channel; }

    // Builds the device lists and selects the devices named in the settings
    // (`GetMidi`), then opens them when either is chosen.
    void GetMidi(const QString& inputName, const QString& outputName);
    void OpenDevs();
    void CloseDevs();
    // The menu items: a device by its index in the list, or "None".
    void MidiClick(int index);
    void MidiOutClick(int index);
    void NoMidiClick();
    void NomidioutClick();

    const QStringList& inputs() const { return inputs_; }
    const QStringList& outputs() const { return outputs_; }
    int inputIndex() const { return inIndex_; }
    int outputIndex() const { return outIndex_; }
    const QString& inputName() const { return inName_; }
    const QString& outputName() const { return outName_; }

    // playback::MidiOut
    bool isOpen() const override;
    bool sendShort(const playback::MidiBytes& bytes) override;
    bool ParseMidi(const QString& command, playback::MidiBytes& bytes) override;

    // Takes every waiting input message and acts on it.
    void MidiInput1MidiInput();

signals:
    // The chosen devices changed (the menus show the new choice).
    void devicesChanged();
    // An output device was chosen ("Midi Output" joins the cue types).
    void outputChosen();

private:
    void selectOrFirst(int row);
    // "Midi Input problem" / "Midi Output problem"; that side becomes "None".
    void openFailed(bool input, const QString& name, const QString& error);

    MidiPorts& ports_;
    MidiHost& host_;
    int channel_ = 1;
    QStringList inputs_, outputs_;
    int inIndex_ = -1, outIndex_ = -1;
    QString inName_ = QStringLiteral("None");
    QString outName_ = QStringLiteral("None");
    bool inOpen_ = false;
    bool handling_ = false;
};

} // namespace tessaly::remote
