#pragma once
// The controls of the cue edit dialog, built and laid out once, and the
// mapping between them and a CueForm. Every control carries the object name
// the operator's manual and the tests know it by ("Edit1", "TypeComboBox").
#include <array>
#include <QString>

#include "editor/CueForm.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QWidget;

namespace tessaly::editor {

struct CueEditWidgets {
    // Cue line, file and type.
    QLineEdit* Edit3 = nullptr; // cue call
    QLineEdit* Edit1 = nullptr; // description
    QLabel* Label2 = nullptr;   // file field caption
    QLineEdit* Edit2 = nullptr; // file, cue number or command
    QToolButton* BitBtn1 = nullptr;
    QComboBox* TypeComboBox = nullptr;
    QLineEdit* Cuenum = nullptr;
    QToolButton* CueUp = nullptr;
    QToolButton* CueDn = nullptr;
    QLabel* runtime = nullptr;
    QLabel* vampLabel = nullptr;

    // Levels.
    QGroupBox* levelGroup = nullptr;
    std::array<QSlider*, 4> RxSlider{};    // start left, start right, end left, end right
    std::array<QLabel*, 4> levelCaption{}; // Label3, Label4, Label6, Label7
    QCheckBox* slinked = nullptr;
    QCheckBox* elinked = nullptr;
    QLineEdit* MixTime = nullptr;

    // Sound groups.
    QGroupBox* eqGroup = nullptr;
    std::array<QSlider*, 5> Slider{};
    std::array<QLabel*, 5> eqCaption{}; // the gain above each band
    QGroupBox* reverbGroup = nullptr;
    QSlider* Reverb1 = nullptr;
    QSlider* Reverb2 = nullptr;
    QLabel* Reverb1Caption = nullptr; // mix + 20
    QLabel* Reverb2Caption = nullptr; // time, ms
    QGroupBox* tempoGroup = nullptr;
    QSlider* temponew = nullptr;
    QLabel* temponow = nullptr;

    // Video groups.
    QGroupBox* videoGroup = nullptr;
    QLineEdit* Xvpos = nullptr;
    QLineEdit* Yvpos = nullptr;
    QLineEdit* Xvsize = nullptr;
    QLineEdit* Yvsize = nullptr;
    QSlider* vspeed = nullptr;
    QLabel* tspeed = nullptr;
    QCheckBox* maskcheck = nullptr;
    QCheckBox* EndBlk = nullptr;
    QCheckBox* Endpict = nullptr;
    QPushButton* btnSetup = nullptr; // video editor
    QGroupBox* netVideoGroup = nullptr;
    std::array<QCheckBox*, 4> vport{};
    QGroupBox* powerGroup = nullptr;
    QLineEdit* PwrDevice = nullptr;
    std::array<QCheckBox*, 4> power{}; // Ponstart, PoffStart, PonStop, PoffStop

    // Cue settings.
    QCheckBox* loop = nullptr;
    QLabel* fadeLabel = nullptr;
    QLineEdit* fadetime = nullptr;
    QCheckBox* autofade = nullptr;
    QComboBox* cueaction = nullptr;
    QComboBox* autoadv = nullptr;
    QCheckBox* autoplay = nullptr;
    QCheckBox* TriggerPlay = nullptr;
    QCheckBox* TriggerTime = nullptr;
    QLineEdit* Stimecue = nullptr;
    QLineEdit* Stimespot = nullptr;
    QComboBox* cuekey = nullptr;
    QCheckBox* xfade = nullptr;
    QLabel* xfadelabel = nullptr;
    QLineEdit* xfadecue = nullptr;
    QLineEdit* OutTime = nullptr; // hidden
    QLineEdit* starttime = nullptr;
    QLineEdit* Stoptime = nullptr;
    QPushButton* btnPlot = nullptr;

    // Output.
    QGroupBox* outputGroup = nullptr;
    QCheckBox* MonoSwitch = nullptr; // ticked = stereo
    QComboBox* cardpick = nullptr;
    QComboBox* Monocardpick = nullptr;
    QCheckBox* AllSpkr = nullptr;
    QCheckBox* Fspkr = nullptr;
    QCheckBox* Rspkr = nullptr; // "Center"
    QCheckBox* Cspkr = nullptr; // "Rear"
    QCheckBox* Sspkr = nullptr; // "7.1 Rear"
    QCheckBox* SMatrix = nullptr;
    // Not controls: the routing mask behind "Matrix" and the channel count of
    // the cue's file (0 unknown), which the saved mask depends on.
    int matrixMask = 0;
    int sourceChannels = 0;
    QGroupBox* monoGroup = nullptr;
    std::array<QCheckBox*, 8> Mono{};

    // Colours.
    QPushButton* textColorButton = nullptr;
    QComboBox* CueColor = nullptr;
    QPushButton* bkgColorButton = nullptr;
    QComboBox* BkgColor = nullptr;

    // Buttons.
    QPushButton* btnTest = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnsave = nullptr;
    QPushButton* btnsaveadd = nullptr;
    QPushButton* btnexit = nullptr;
    QPushButton* btndelete = nullptr;
    QPushButton* btnclone = nullptr;

    // Creates every control inside `dialog` and lays them out.
    void build(QDialog* dialog);

    // Widgets <-> values. Lists that do not hold a value get an entry for it
    // (colours) or fall back to their first item (devices).
    void read(CueForm& form) const;
    void write(const CueForm& form);

    // The control a check names.
    QWidget* widgetFor(FormField field) const;

    // Colour lists: the standard colours, plus the button face for backgrounds.
    static void fillColors(QComboBox* box, bool withButtonFace);
    static void selectColor(QComboBox* box, int color);
    static int colorOf(const QComboBox* box);
};

// A colour value (0x00BBGGRR, or a system colour) as a Qt colour.
QString colorCss(int color);

} // namespace tessaly::editor
