/*
 * Connects the MIDI ports to the cue player. It keeps the device lists and the chosen input and
 * output by index and name, opens and closes them through MidiPorts, parses and sends output cues,
 * and turns incoming channel messages into actions on MidiHost. GetMidi fills the lists and
 * applies the saved names. The menu handlers close both ports, change one side and reopen whatever
 * is still chosen. Input reaches MidiInput1MidiInput through the ports' onInput hook, and a failed
 * open resets that side to "None" and tells the operator.
 */
#include "remote/midi/MidiLink.h"

#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "remote/midi/MidiCommand.h"
#include "remote/sync/OutsideCommand.h"

namespace tessaly::remote {

namespace {
// These are the status high nibbles of the channel messages acted on; 123 is the controller number
// that input treats as stop all.
constexpr int kNoteOff = 0x80, kNoteOn = 0x90, kControl = 0xB0, kProgram = 0xC0;
constexpr int kAllNotesOff = 123;
} // namespace

MidiLink::MidiLink(MidiPorts& ports, MidiHost& host, QObject* parent)
    : QObject(parent), ports_(ports), host_(host) {
    // The ports call this hook from the event loop whenever messages are waiting.
    ports_.onInput = [this] { MidiInput1MidiInput(); };
}

MidiLink::~MidiLink() {
    // The hook is cleared before the ports close, so a notification that is still queued cannot
    // call into a destroyed link.
    ports_.onInput = nullptr;
    ports_.closeInput();
    ports_.closeOutput();
}

void MidiLink::GetMidi(const QString& inputName, const QString& outputName) {
    inIndex_ = outIndex_ = -1;
    inName_ = outName_ = QStringLiteral("None");
    inputs_ = ports_.inputNames();
    outputs_ = ports_.outputNames();
    // indexOf gives -1 for a name not in the list, which includes "None" and an empty name, so
    // that side stays unchosen.
    inIndex_ = static_cast<int>(inputs_.indexOf(inputName));
    outIndex_ = static_cast<int>(outputs_.indexOf(outputName));
    if (inIndex_ >= 0)
        inName_ = inputName;
    if (outIndex_ >= 0)
        outName_ = outputName;
    if (inIndex_ >= 0 || outIndex_ >= 0)
        OpenDevs();
    // A device named in the settings that is not there (unplugged, or a
    // machine without MIDI) cannot be opened either: the operator is told.
    auto named = [](const QString& name) {
        return !name.isEmpty() && name != QLatin1String("None");
    };
    // The contains test keeps a listed device that failed to open from being reported twice:
    // OpenDevs has already called openFailed for it and set its index to -1.
    if (named(inputName) && inIndex_ < 0 && !inputs_.contains(inputName))
        openFailed(true, inputName, QStringLiteral("not present"));
    if (named(outputName) && outIndex_ < 0 && !outputs_.contains(outputName))
        openFailed(false, outputName, QStringLiteral("not present"));
    emit devicesChanged();
}

void MidiLink::openFailed(bool input, const QString& name, const QString& error) {
    if (logLevel() > 0)
        Log(QStringLiteral("Midi ") +
            (input ? QStringLiteral("input ") : QStringLiteral("output ")) + name +
            QStringLiteral(" not opened: ") + error);
    tell(input ? QStringLiteral("Midi Input problem") : QStringLiteral("Midi Output problem"),
         name + QStringLiteral(" could not be opened or started.") + QStringLiteral("\n\r") +
             (input ? QStringLiteral("Midi In will be set to \"None\".")
                    : QStringLiteral("Midi Out will be set to \"None\".")),
         MsgKind::Error);
    // Resetting the index matters because isOpen and OpenDevs both test it. A failed output is
    // then never sent to, and a failed input is not reopened by the next menu action.
    if (input) {
        inIndex_ = -1;
        inName_ = QStringLiteral("None");
    } else {
        outIndex_ = -1;
        outName_ = QStringLiteral("None");
    }
}

void MidiLink::OpenDevs() {
    if (inIndex_ >= 0) {
        QString error;
        // The result of the output open is not stored here; isOpen asks the ports each time it is
        // called.
        inOpen_ = ports_.openInput(inName_, &error);
        if (!inOpen_)
            openFailed(true, inName_, error);
    }
    if (outIndex_ >= 0) {
        QString error;
        if (!ports_.openOutput(outName_, &error))
            openFailed(false, outName_, error);
    }
    emit devicesChanged();
}

void MidiLink::CloseDevs() {
    ports_.closeInput();
    inOpen_ = false;
    ports_.closeOutput();
    Wait(10);
}

void MidiLink::MidiClick(int index) {
    if (index < 0 || index >= inputs_.size())
        return;
    // Both ports are closed and OpenDevs reopens every chosen side, so choosing an input also
    // reopens the current output.
    CloseDevs();
    inIndex_ = index;
    inName_ = inputs_[index];
    OpenDevs();
}

void MidiLink::MidiOutClick(int index) {
    if (index < 0 || index >= outputs_.size())
        return;
    CloseDevs();
    outIndex_ = index;
    outName_ = outputs_[index];
    OpenDevs();
    // openFailed resets outIndex_ when the open fails, so outputChosen is emitted only when the
    // new output actually opened.
    if (outIndex_ >= 0)
        emit outputChosen();
}

void MidiLink::NoMidiClick() {
    CloseDevs();
    inIndex_ = -1;
    inName_ = QStringLiteral("None");
    // The output, if any, opens again: only the input was let go.
    OpenDevs();
}

void MidiLink::NomidioutClick() {
    CloseDevs();
    outIndex_ = -1;
    outName_ = QStringLiteral("None");
    OpenDevs();
}

bool MidiLink::isOpen() const {
    return outIndex_ >= 0 && ports_.outputOpen();
}

bool MidiLink::sendShort(const playback::MidiBytes& bytes) {
    if (!isOpen())
        return false;
    // A refused parse leaves status 0, and any value below 0x80 is a data byte rather than a
    // status. Returning true counts the cue as done instead of as an output failure.
    if (bytes[0] < 0x80) {
        // The cue's command could not be read when it was prepared (the
        // operator was told then): nothing goes out in its place.
        if (logLevel() > 0)
            Log(QStringLiteral("Midi command not sent: the cue's command could not be read"));
        return true;
    }
    if (logLevel() > 0)
        Log(QStringLiteral("Midi out %1 %2 %3").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]));
    return ports_.putShort({bytes[0], bytes[1], bytes[2]});
}

bool MidiLink::ParseMidi(const QString& command, playback::MidiBytes& bytes) {
    // channel_ is passed so the parser can warn when the cue's device digit equals MidiChannel +
    // 1.
    const MidiCommandResult r = ParseMidiCommand(command, channel_, bytes);
    // Each note is logged and shown in order. The '\r' breaks become spaces in the log only, and a
    // warning note does not make the result false.
    for (const MidiCommandNote& note : r.notes) {
        if (logLevel() > 0)
            Log(QStringLiteral("Midi command \"") + command + QStringLiteral("\": ") +
                QString(note.text).replace(QLatin1Char('\r'), QLatin1Char(' ')));
        tell(note.title, note.text, note.warning ? MsgKind::Warning : MsgKind::Error);
    }
    return r.ok;
}

void MidiLink::selectOrFirst(int row) {
    if (row != host_.selectedRow() && !host_.selectRow(row)) {
        if (logLevel() > 0)
            Log(QStringLiteral("Midi error in row ") + QString::number(row));
        host_.selectRow(0);
    }
}

void MidiLink::MidiInput1MidiInput() {
    // Actions wait (arming, Stop All); messages that arrive meanwhile are
    // taken by the loop that is already running.
    if (handling_)
        return;
    handling_ = true;
    // This object is held for the whole pass over the queue.
    const OutsideCommand outside;
    MidiShort m;
    while (ports_.nextMessage(m)) {
        // Before a show is loaded, messages are still taken off the queue, so they are discarded
        // rather than kept for later.
        if (!host_.showLoaded())
            continue;
        const int type = m.status & 0xF0;
        // Example: status 0x92 gives type 0x90 and channel 3. With channel_ 1 the message is
        // skipped below; with channel_ 0 or 3 it is acted on.
        const int channel = (m.status & 0x0F) + 1;
        if (logLevel() > 0)
            Log(QStringLiteral("Midi %1 %2 %3").arg(type).arg(m.data1).arg(m.data2));
        if (type == 0xF0 || (channel_ != 0 && channel != channel_))
            continue;
        int kind = type;
        // A note on with velocity 0 is a note off (running status keyboards
        // release their keys that way).
        if (kind == kNoteOn && m.data2 == 0)
            kind = kNoteOff;
        // Note or program number n addresses line n, held as row n - 1, so note 5 is row 4.
        const int row = m.data1 - 1;
        if (kind == kControl && m.data1 == kAllNotesOff) {
            // Any value of controller 123 triggers stop all; other controllers fall through all
            // branches and do nothing.
            host_.btnStopAllClick();
            host_.ClickCueList();
        } else if (kind == kNoteOn) {
            selectOrFirst(row);
            host_.ClickCueList();
            host_.PlayaFile(QStringLiteral("midi"));
        } else if (kind == kProgram) {
            selectOrFirst(row);
            host_.ClickCueList();
        } else if (kind == kNoteOff) {
            // A note off for a line other than the selected one first selects that line, as note
            // on does.
            if (row != host_.selectedRow()) {
                selectOrFirst(row);
                host_.ClickCueList();
            }
            // A release velocity of 0 pauses the row, and this includes a note on with velocity 0
            // mapped above. Any other velocity stops and rewinds.
            if (m.data2 != 0) {
                host_.StopPlay(row);
                host_.DoRewind();
            } else {
                host_.pauseRow(row);
            }
        }
        // On shutdown the loop stops early and leaves any remaining messages in the queue.
        if (applicationTerminating())
            break;
    }
    handling_ = false;
}

} // namespace tessaly::remote
