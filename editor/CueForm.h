#pragma once
// What the cue edit dialog's controls hold, as plain values: the dialog
// copies its widgets into a CueForm before checking or saving and back after
// a check changed something. Loading a record into a form and building a
// record from one live here, free of widgets, so both can be tested alone.
#include <array>
#include <QString>

#include "show/CueRecord.h"
#include "show/CueTypes.h"

namespace tessaly::editor {

// Controls a check can send the focus to.
enum class FormField {
    None,
    CueCall,
    Description,
    FileField,
    Type,
    MixTime,
    FadeTime,
    AutoFade,
    TriggerCue,
    TriggerTime,
    StartTime,
    StopTime,
    XFadeCue,
    OutTime,
    VideoPosition,
    Device,
    CueAction,
    Advance,
};

// Power options (the power group of older cue types).
enum PowerChoice {
    PowerNone = 0,
    PowerOnAtStart = 1,
    PowerOffAtStart,
    PowerOnAtStop,
    PowerOffAtStop
};

struct CueForm {
    QString cueCall;     // Edit3: before the "-" of the description
    QString description; // Edit1
    QString fileField;   // Edit2: path, cue number or command text
    int typeIndex = 0;   // TypeComboBox; -1 when nothing is selected

    int startLeft = 80, startRight = 80; // RxSlider1, RxSlider2
    int endLeft = 80, endRight = 80;     // RxSlider3, RxSlider4
    bool startLinked = true, endLinked = true;
    QString mixTime = QStringLiteral("0");

    bool loop = false;
    bool vamped = false; // set by the start/stop plot; wins over Loop
    std::array<int, 5> eq{};
    int reverbMix = -20;
    int reverbTime = 0;
    QString fadeTime;
    bool autoFade = false;

    int cueAction = 0; // 0 Play .. 8 Play Loaded
    int advance = 0;   // autoadv index
    bool autoPlay = false;
    bool playKey = true;
    bool timeLine = false;
    QString triggerCue;  // Stimecue
    QString triggerTime; // Stimespot
    int cueKey = 0;      // 0 "No", 1..12 F1..F12, 13 "k", 14 "l"; -1 none

    int textColor = 0;
    int bgndColor = show::LineColor::ButtonFace;
    bool xfade = false;
    QString xfadeCue;

    bool stereo = true;     // MonoSwitch on
    int device = 0;         // cardpick index
    int monoDevice = 0;     // Monocardpick index
    int matrixMask = 0;     // the mask as loaded (kept for "Matrix")
    int sourceChannels = 0; // channels of the cue's file; 0 unknown
    bool spkAll = false, spkFront = false, spkCenter = false, spkRear = false, spk71 = false;
    bool spkMatrix = false;
    std::array<bool, 8> mono{};

    QString startTime, stopTime, outTime;
    QString videoLeft = QStringLiteral("0"), videoTop = QStringLiteral("0");
    QString videoRight = QStringLiteral("100"), videoBottom = QStringLiteral("100");
    int videoSpeed = 0; // vspeed
    int tempo = 0;      // temponew
    bool mask = false;
    bool endsInImage = false; // Endpict; otherwise "Ends in Black"
    std::array<bool, 4> ports{};

    QString powerDevice;
    int powerChoice = PowerNone;

    QString position; // Cuenum: 1-based position of the cue
};

// Splits a description at a "-" in positions 1..6 into call and text.
void splitDescription(const QString& description, QString& call, QString& text);
// Edit3 trimmed + "-" + Edit1, or Edit1 when there is no call.
QString joinDescription(const QString& call, const QString& text);

// Loads a record by the dialog's load rules. A new cue (Add, Insert) keeps
// the optional number fields empty where the record holds their "unset" value.
CueForm formFromRecord(const show::CueRecord& record, const show::TypeList& types, bool newCue);

// Item of the type list whose code is `code`; -1 when the list has none.
int typeIndexOf(const show::TypeList& types, const QString& code);
// Code of the selected type; empty when nothing is selected.
QString typeCodeOf(const CueForm& form, const show::TypeList& types);

// Shows a speaker mask on the labels (setspkrs).
void showSpeakers(CueForm& form, int mask);
// The mask saved from the labels.
int speakerMaskOf(const CueForm& form);

// Network video port mask (buildNVport).
int portMaskOf(const CueForm& form);

} // namespace tessaly::editor
