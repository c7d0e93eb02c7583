/*
 * Builds the cue editor's controls and moves values between them and a CueForm. build creates
 * every widget inside the dialog and lays it out; read copies the controls into a CueForm; write
 * copies a CueForm back into the controls; widgetFor returns the control that matches a form
 * field. build has to run before the other members, because read, write and widgetFor use the
 * control pointers that build assigns. matrixMask and sourceChannels have no control of their own:
 * write stores them and read hands them back. The helpers in the unnamed namespace name controls,
 * filter typed characters and set slider steps, and a named colour table fills the two colour
 * combo boxes.
 */
#include "editor/CueEditWidgets.h"

#include <tuple>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "show/CueTypes.h"

namespace tessaly::editor {
namespace {

// Sets the object name and returns the same pointer with its own type, so a control can be
// created, named and assigned in one expression, and can later be found by that name.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// A filtered edit: only the listed characters, at most maxLength of them.
QLineEdit* filtered(QWidget* parent, const char* name, const QString& chars, int maxLength) {
    auto* e = named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    // An empty set adds no validator, so the field takes any text up to maxLength (PwrDevice uses
    // this). Otherwise the escaped characters form one regular-expression class, so "." and ":"
    // match only themselves. For example, kDigits with maxLength 3 accepts "042", rejects "4a",
    // and stops a fourth digit. The validator is parented to the edit, so it is deleted along with
    // it.
    if (!chars.isEmpty()) {
        const QString cls = QRegularExpression::escape(chars);
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[%1]*").arg(cls)), e));
    }
    return e;
}

// Uses one step for arrow keys, page keys and tick spacing; a caller that wants a finer key step
// sets it afterwards, as the level sliders do.
QSlider* slider(QWidget* parent, const char* name, Qt::Orientation o, int lo, int hi, int step) {
    auto* s = named(new QSlider(o, parent), name);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setPageStep(step);
    s->setTickInterval(step);
    s->setTickPosition(QSlider::TicksBelow);
    return s;
}

const QString kDigits = QStringLiteral("0123456789");
// Mix and fade times are typed in tenths of a second.
const QString kTenths = QStringLiteral("tenths of a second");

// A colour name for the combo box, with the integer stored as that item's data.
struct NamedColor {
    const char* name;
    int value;
};
// Red sits in the low byte, as colorCss reads it. For example, "Red" is 0x0000FF and "Blue" is
// 0xFF0000.
constexpr NamedColor kColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    {"Cream", 0xF0FBFF},  {"Orange", 0x0080FF},
};

} // namespace

// Returns an empty string, meaning no style-sheet colour, for ButtonFace and for any value with a
// bit set in the top byte. Otherwise it returns "#rrggbb" in lowercase hex.
QString colorCss(int color) {
    if (color == show::LineColor::ButtonFace || (static_cast<unsigned>(color) & 0xFF000000u))
        return QString();
    // Worked example: Orange 0x0080FF gives r=0xFF, g=0x80 and b=0x00, so the result is "#ff8000".
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'));
}

// Items come in table order, and each item's data holds the colour value. Only the background box
// gets the extra "Button face" entry, placed after the table entries.
void CueEditWidgets::fillColors(QComboBox* box, bool withButtonFace) {
    for (const NamedColor& c : kColors)
        box->addItem(QLatin1String(c.name), c.value);
    if (withButtonFace)
        box->addItem(QStringLiteral("Button face"), show::LineColor::ButtonFace);
}

// A value not in the list is added as a "Custom N" item, then selected. A later call with the same
// value finds that item, so it is not added twice. The list grows by one for each distinct unknown
// colour.
void CueEditWidgets::selectColor(QComboBox* box, int color) {
    int i = box->findData(color);
    if (i < 0) {
        box->addItem(QStringLiteral("Custom %1").arg(color), color);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

// Reads the selected item's data. With no item selected the data is an invalid QVariant, and toInt
// gives 0.
int CueEditWidgets::colorOf(const QComboBox* box) {
    return box->currentData().toInt();
}

// Every widget and layout is parented to d, directly or through its group box, so the dialog owns
// them all. The root layout is installed on d here, so call this once for each dialog.
void CueEditWidgets::build(QDialog* d) {
    auto* root = new QVBoxLayout(d);

    // Cue line.
    auto* lineGrid = new QGridLayout;
    // The cue call allows up to 5 characters; write upper-cases it when filling the field.
    Edit3 = named(new QLineEdit(d), "Edit3");
    Edit3->setMaxLength(5);
    Edit1 = named(new QLineEdit(d), "Edit1");
    Edit1->setMaxLength(120);
    lineGrid->addWidget(new QLabel(QStringLiteral("Cue Call"), d), 0, 0);
    lineGrid->addWidget(new QLabel(QStringLiteral("Cue Description"), d), 0, 1);
    lineGrid->addWidget(Edit3, 1, 0);
    lineGrid->addWidget(Edit1, 1, 1);
    lineGrid->setColumnStretch(1, 1);
    Label2 = named(new QLabel(QStringLiteral("Sound File Name or Cue #:"), d), "Label2");
    Edit2 = named(new QLineEdit(d), "Edit2");
    Edit2->setMaxLength(120);
    BitBtn1 = named(new QToolButton(d), "BitBtn1");
    BitBtn1->setText(QStringLiteral("..."));
    BitBtn1->setToolTip(QStringLiteral("Browse for File"));
    lineGrid->addWidget(Label2, 2, 0, 1, 2);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Edit2, 1);
    fileRow->addWidget(BitBtn1);
    lineGrid->addLayout(fileRow, 3, 0, 1, 2);
    root->addLayout(lineGrid);

    auto* typeRow = new QHBoxLayout;
    TypeComboBox = named(new QComboBox(d), "TypeComboBox");
    typeRow->addWidget(new QLabel(QStringLiteral("Cue Type:"), d));
    typeRow->addWidget(TypeComboBox);
    typeRow->addSpacing(12);
    typeRow->addWidget(new QLabel(QStringLiteral("Cue #"), d));
    Cuenum = filtered(d, "Cuenum", kDigits, 3);
    // Wide enough for five zeros plus a margin, although the field holds at most three digits.
    Cuenum->setMaximumWidth(Cuenum->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    typeRow->addWidget(Cuenum);
    CueUp = named(new QToolButton(d), "CueUp");
    CueUp->setArrowType(Qt::UpArrow);
    CueUp->setToolTip(QStringLiteral("Move Up"));
    CueDn = named(new QToolButton(d), "CueDn");
    CueDn->setArrowType(Qt::DownArrow);
    CueDn->setToolTip(QStringLiteral("Move Down"));
    typeRow->addWidget(CueUp);
    typeRow->addWidget(CueDn);
    typeRow->addStretch(1);
    // Hidden until write shows it for a vamped cue.
    vampLabel = named(new QLabel(QStringLiteral("Vamp"), d), "vampLabel");
    vampLabel->setStyleSheet(QStringLiteral("color: #00ffff"));
    vampLabel->hide();
    typeRow->addWidget(vampLabel);
    runtime = named(new QLabel(d), "runtime");
    typeRow->addWidget(runtime);
    root->addLayout(typeRow);

    auto* middle = new QHBoxLayout;
    root->addLayout(middle, 1);

    // Levels.
    levelGroup = named(new QGroupBox(QStringLiteral("Levels"), d), "levelGroup");
    auto* lv = new QGridLayout(levelGroup);
    const char* sliderNames[] = {"RxSlider1", "RxSlider2", "RxSlider3", "RxSlider4"};
    const char* captionNames[] = {"Label3", "Label4", "Label6", "Label7"};
    for (int i = 0; i < 4; ++i) {
        // The shared helper gives a step of 10 to page keys and ticks; arrow keys are then set to
        // move the level by 1.
        RxSlider[i] = slider(levelGroup, sliderNames[i], Qt::Vertical, 0, 100, 10);
        RxSlider[i]->setSingleStep(1);
        levelCaption[i] = named(new QLabel(levelGroup), captionNames[i]);
        levelCaption[i]->setAlignment(Qt::AlignCenter);
        // Columns 0, 1, 3 and 4 hold the sliders, so start left/right and end left/right sit on
        // either side of the empty column 2. Slider 2 lands in column 3.
        lv->addWidget(levelCaption[i], 1, i + (i >= 2 ? 1 : 0));
        lv->addWidget(RxSlider[i], 2, i + (i >= 2 ? 1 : 0), Qt::AlignHCenter);
    }
    // The "Start" and "End" headings each span the two columns of their slider pair.
    lv->addWidget(new QLabel(QStringLiteral("Start"), levelGroup), 0, 0, 1, 2, Qt::AlignCenter);
    lv->addWidget(new QLabel(QStringLiteral("End"), levelGroup), 0, 3, 1, 2, Qt::AlignCenter);
    slinked = named(new QCheckBox(QStringLiteral("Linked"), levelGroup), "slinked");
    elinked = named(new QCheckBox(QStringLiteral("Linked"), levelGroup), "elinked");
    lv->addWidget(slinked, 3, 0, 1, 2);
    lv->addWidget(elinked, 3, 3, 1, 2);
    // Keeps the empty column 2 at least 8 pixels wide, so the start and end pairs stay visibly
    // apart.
    lv->setColumnMinimumWidth(2, 8);
    auto* mixRow = new QHBoxLayout;
    mixRow->addWidget(new QLabel(QStringLiteral("Fade"), levelGroup));
    MixTime = filtered(levelGroup, "MixTime", kDigits, 4);
    MixTime->setToolTip(QStringLiteral("Time is in Tenths of Seconds"));
    mixRow->addWidget(MixTime);
    // The unit on the dialog itself: 25 is two and a half seconds.
    mixRow->addWidget(named(new QLabel(kTenths, levelGroup), "MixTimeUnit"));
    mixRow->addStretch(1);
    lv->addLayout(mixRow, 4, 0, 1, 5);
    middle->addWidget(levelGroup);

    // Equaliser, reverb and tempo, or the video position group.
    auto* soundColumn = new QVBoxLayout;
    eqGroup = named(new QGroupBox(QStringLiteral("Equalizer"), d), "eqGroup");
    auto* eq = new QGridLayout(eqGroup);
    const char* eqNames[] = {"Slider1", "Slider2", "Slider3", "Slider4", "Slider5"};
    const char* eqBands[] = {"80", "250", "1000", "4000", "8000"};
    for (int i = 0; i < 5; ++i) {
        Slider[i] = slider(eqGroup, eqNames[i], Qt::Vertical, -15, 15, 3);
        // Names run EqCaption1 to EqCaption5. The QString is converted to Latin-1 first because
        // named takes a const char*.
        eqCaption[i] = named(new QLabel(QStringLiteral("0"), eqGroup),
                             QStringLiteral("EqCaption%1").arg(i + 1).toLatin1().constData());
        eq->addWidget(eqCaption[i], 0, i, Qt::AlignHCenter);
        eq->addWidget(Slider[i], 1, i, Qt::AlignHCenter);
        eq->addWidget(new QLabel(QLatin1String(eqBands[i]), eqGroup), 2, i, Qt::AlignHCenter);
    }
    soundColumn->addWidget(eqGroup, 1);
    reverbGroup = named(new QGroupBox(QStringLiteral("Reverb"), d), "reverbGroup");
    auto* rv = new QFormLayout(reverbGroup);
    // Mix runs from -20 to 0 and time from 0 to 3000. Each slider's caption is a separate label
    // set elsewhere, starting at "0".
    Reverb1 = slider(reverbGroup, "Reverb1", Qt::Horizontal, -20, 0, 2);
    Reverb2 = slider(reverbGroup, "Reverb2", Qt::Horizontal, 0, 3000, 300);
    Reverb1Caption = named(new QLabel(QStringLiteral("0"), reverbGroup), "Reverb1Caption");
    Reverb2Caption = named(new QLabel(QStringLiteral("0"), reverbGroup), "Reverb2Caption");
    // Each pair gets one form row: the slider stretches and the caption label sits to its right.
    for (auto [name, control, caption] : {std::tuple{"Mix", Reverb1, Reverb1Caption},
                                          std::tuple{"Time", Reverb2, Reverb2Caption}}) {
        auto* line = new QHBoxLayout;
        line->addWidget(control, 1);
        line->addWidget(caption);
        rv->addRow(QLatin1String(name), line);
    }
    soundColumn->addWidget(reverbGroup);
    tempoGroup = named(new QGroupBox(QStringLiteral("Tempo"), d), "tempoGroup");
    auto* tp = new QHBoxLayout(tempoGroup);
    // Tempo ranges from -25 to 25; write sets temponow to the same number followed by "%".
    temponew = slider(tempoGroup, "temponew", Qt::Horizontal, -25, 25, 2);
    temponow = named(new QLabel(QStringLiteral("0%"), tempoGroup), "temponow");
    tp->addWidget(temponew, 1);
    tp->addWidget(temponow);
    soundColumn->addWidget(tempoGroup);

    videoGroup = named(new QGroupBox(QStringLiteral("Position / Size / Speed"), d), "videoGroup");
    auto* vg = new QGridLayout(videoGroup);
    Xvpos = filtered(videoGroup, "Xvpos", kDigits, 3);
    Yvpos = filtered(videoGroup, "Yvpos", kDigits, 3);
    Xvsize = filtered(videoGroup, "Xvsize", kDigits, 3);
    Yvsize = filtered(videoGroup, "Yvsize", kDigits, 3);
    vg->addWidget(new QLabel(QStringLiteral("Left%"), videoGroup), 0, 0);
    vg->addWidget(Xvpos, 0, 1);
    vg->addWidget(new QLabel(QStringLiteral("Top%"), videoGroup), 0, 2);
    vg->addWidget(Yvpos, 0, 3);
    vg->addWidget(new QLabel(QStringLiteral("Right%"), videoGroup), 1, 0);
    vg->addWidget(Xvsize, 1, 1);
    vg->addWidget(new QLabel(QStringLiteral("Bottom%"), videoGroup), 1, 2);
    vg->addWidget(Yvsize, 1, 3);
    // Speed runs from -100 to 100; the tspeed label starts at "100%" and is not changed by write.
    vspeed = slider(videoGroup, "vspeed", Qt::Horizontal, -100, 100, 2);
    tspeed = named(new QLabel(QStringLiteral("100%"), videoGroup), "tspeed");
    vg->addWidget(new QLabel(QStringLiteral("Speed"), videoGroup), 2, 0);
    vg->addWidget(vspeed, 2, 1, 1, 2);
    vg->addWidget(tspeed, 2, 3);
    maskcheck = named(new QCheckBox(QStringLiteral("Mask"), videoGroup), "maskcheck");
    EndBlk = named(new QCheckBox(QStringLiteral("Ends in Black"), videoGroup), "EndBlk");
    Endpict = named(new QCheckBox(QStringLiteral("Ends in Image"), videoGroup), "Endpict");
    vg->addWidget(maskcheck, 3, 0);
    vg->addWidget(EndBlk, 3, 1, 1, 2);
    vg->addWidget(Endpict, 3, 3);
    btnSetup = named(new QPushButton(QStringLiteral("Video Setup"), videoGroup), "btnSetup");
    // Starts disabled; nothing in this file enables it.
    btnSetup->setEnabled(false);
    vg->addWidget(btnSetup, 4, 0, 1, 4);
    soundColumn->addWidget(videoGroup);

    netVideoGroup = named(new QGroupBox(QStringLiteral("Network Video"), d), "netVideoGroup");
    auto* nv = new QHBoxLayout(netVideoGroup);
    const char* portNames[] = {"vport1", "vport2", "vport3", "vport4"};
    for (int i = 0; i < 4; ++i) {
        vport[i] = named(new QCheckBox(QStringLiteral("Port #%1").arg(i + 1), netVideoGroup),
                         portNames[i]);
        nv->addWidget(vport[i]);
    }
    soundColumn->addWidget(netVideoGroup);

    powerGroup = named(new QGroupBox(QStringLiteral("Power Options"), d), "powerGroup");
    auto* pw = new QHBoxLayout(powerGroup);
    // No character filter, only a two-character limit.
    PwrDevice = filtered(powerGroup, "PwrDevice", QString(), 2);
    pw->addWidget(PwrDevice);
    const char* powerNames[] = {"Ponstart", "PoffStart", "PonStop", "PoffStop"};
    const char* powerTexts[] = {"ON at Start", "OFF at Start", "ON at Stop", "OFF at Stop"};
    for (int i = 0; i < 4; ++i) {
        power[i] = named(new QCheckBox(QLatin1String(powerTexts[i]), powerGroup), powerNames[i]);
        pw->addWidget(power[i]);
    }
    // The power group is built but starts hidden; read and write still use its controls.
    powerGroup->hide();
    soundColumn->addWidget(powerGroup);
    middle->addLayout(soundColumn, 1);

    // Cue settings.
    auto* settings = named(new QGroupBox(QStringLiteral("Cue Settings"), d), "settingsGroup");
    auto* st = new QGridLayout(settings);
    int row = 0;
    loop = named(new QCheckBox(QStringLiteral("Loop"), settings), "loop");
    st->addWidget(loop, row++, 0, 1, 2);
    fadeLabel = named(new QLabel(QStringLiteral("Fade Out time"), settings), "fadeLabel");
    fadetime = filtered(settings, "fadetime", kDigits, 4);
    fadetime->setToolTip(QStringLiteral("Fade button time"));
    st->addWidget(fadeLabel, row, 0);
    st->addWidget(fadetime, row, 1);
    st->addWidget(named(new QLabel(kTenths, settings), "fadetimeUnit"), row++, 2);
    autofade = named(new QCheckBox(QStringLiteral("Auto Fade"), settings), "autofade");
    st->addWidget(autofade, row++, 0, 1, 2);
    cueaction = named(new QComboBox(settings), "cueaction");
    cueaction->addItems({QStringLiteral("Play"), QStringLiteral("Pause"), QStringLiteral("Resume"),
                         QStringLiteral("Fade Out"), QStringLiteral("Stop"),
                         QStringLiteral("Wait for End"), QStringLiteral("End Vamp"),
                         QStringLiteral("Fade to Pause"), QStringLiteral("Play Loaded")});
    st->addWidget(new QLabel(QStringLiteral("Cue Action"), settings), row, 0);
    st->addWidget(cueaction, row++, 1);
    autoadv = named(new QComboBox(settings), "autoadv");
    autoadv->addItems(show::advanceModes());
    st->addWidget(new QLabel(QStringLiteral("Cue Advance"), settings), row, 0);
    st->addWidget(autoadv, row++, 1);
    autoplay = named(new QCheckBox(QStringLiteral("Auto Play"), settings), "autoplay");
    TriggerPlay = named(new QCheckBox(QStringLiteral("Play Key"), settings), "TriggerPlay");
    TriggerTime = named(new QCheckBox(QStringLiteral("Time Line"), settings), "TriggerTime");
    st->addWidget(autoplay, row, 0);
    st->addWidget(TriggerPlay, row++, 1);
    st->addWidget(TriggerTime, row++, 0, 1, 2);
    Stimecue = filtered(settings, "Stimecue", kDigits, 5);
    Stimecue->setToolTip(QStringLiteral("Playing cue being timed, 0 for clock"));
    // Accepts digits, ":" and "." so the field can hold either a time within the playing cue or a
    // clock time, per its tooltip.
    Stimespot = filtered(settings, "Stimespot", QStringLiteral(":.0123456789"), 7);
    Stimespot->setToolTip(QStringLiteral("Time in  playing cue to Play, or 24 hr. time"));
    st->addWidget(Stimecue, row, 0);
    st->addWidget(Stimespot, row++, 1);
    // "No" is at index 0 and hot keys 1 to 14 follow, so the combo index equals the key number
    // that read and write pass through cueKey.
    cuekey = named(new QComboBox(settings), "cuekey");
    cuekey->addItem(QStringLiteral("No"));
    for (int k = 1; k <= 14; ++k)
        cuekey->addItem(show::hotKeyText(k));
    st->addWidget(new QLabel(QStringLiteral("F key"), settings), row, 0);
    st->addWidget(cuekey, row++, 1);
    xfade = named(new QCheckBox(QStringLiteral("XFade"), settings), "xfade");
    xfadelabel = named(new QLabel(QStringLiteral("Cue #"), settings), "xfadelabel");
    xfadecue = filtered(settings, "xfadecue", kDigits, 4);
    xfadecue->setToolTip(QStringLiteral("Cue # to XFade out"));
    auto* xfRow = new QHBoxLayout;
    xfRow->addWidget(xfade);
    xfRow->addWidget(xfadelabel);
    xfRow->addWidget(xfadecue);
    st->addLayout(xfRow, row++, 0, 1, 2);
    // Never placed in a layout and hidden, yet still read into outTime and filled by write, so the
    // value survives an edit unchanged.
    OutTime = filtered(settings, "OutTime", kDigits, 4);
    OutTime->hide();
    starttime = filtered(settings, "starttime", QStringLiteral(".0123456789"), 7);
    starttime->setToolTip(QStringLiteral("Cue Start time"));
    Stoptime = filtered(settings, "Stoptime", QStringLiteral(".0123456789"), 7);
    Stoptime->setToolTip(QStringLiteral("Cue Stop time"));
    st->addWidget(new QLabel(QStringLiteral("Start / Stop"), settings), row++, 0, 1, 2);
    st->addWidget(starttime, row, 0);
    st->addWidget(Stoptime, row++, 1);
    btnPlot = named(new QPushButton(QStringLiteral("Plot"), settings), "btnPlot");
    st->addWidget(btnPlot, row++, 0, 1, 2);
    // The stretch row below the last control pushes the settings to the top of their group.
    st->setRowStretch(row, 1);
    middle->addWidget(settings);

    // Output: device and speakers.
    outputGroup = named(new QGroupBox(QStringLiteral("2 Speakers"), d), "outputGroup");
    auto* og = new QVBoxLayout(outputGroup);
    MonoSwitch = named(new QCheckBox(QStringLiteral("Stereo"), outputGroup), "MonoSwitch");
    og->addWidget(MonoSwitch);
    cardpick = named(new QComboBox(outputGroup), "cardpick");
    og->addWidget(cardpick);
    AllSpkr = named(new QCheckBox(QStringLiteral("All / Normal"), outputGroup), "AllSpkr");
    Fspkr = named(new QCheckBox(QStringLiteral("Front"), outputGroup), "Fspkr");
    // Rspkr is captioned "Center" and Cspkr "Rear"; read and write map them to spkCenter and
    // spkRear by caption, not by object name.
    Rspkr = named(new QCheckBox(QStringLiteral("Center"), outputGroup), "Rspkr");
    Cspkr = named(new QCheckBox(QStringLiteral("Rear"), outputGroup), "Cspkr");
    Sspkr = named(new QCheckBox(QStringLiteral("7.1 Rear"), outputGroup), "Sspkr");
    SMatrix = named(new QCheckBox(QStringLiteral("Matrix"), outputGroup), "SMatrix");
    SMatrix->setEnabled(false); // allowed by the device and the file when shown
    for (QCheckBox* c : {AllSpkr, Fspkr, Rspkr, Cspkr, Sspkr, SMatrix})
        og->addWidget(c);
    monoGroup = named(new QGroupBox(QStringLiteral("Mono"), outputGroup), "MonoSpeakers");
    auto* mg = new QGridLayout(monoGroup);
    Monocardpick = named(new QComboBox(monoGroup), "Monocardpick");
    mg->addWidget(Monocardpick, 0, 0, 1, 2);
    const char* monoTexts[] = {"Left Front", "Right Front", "Left Rear",  "Right Rear",
                               "Center",     "Sub Woofer",  "7.1 L-Rear", "7.1 R-Rear"};
    for (int i = 0; i < 8; ++i) {
        // Named Mono1 to Mono8 directly, because the name is built at run time. Two per row,
        // starting on grid row 1 under the device box.
        Mono[i] = new QCheckBox(QLatin1String(monoTexts[i]), monoGroup);
        Mono[i]->setObjectName(QStringLiteral("Mono%1").arg(i + 1));
        mg->addWidget(Mono[i], 1 + i / 2, i % 2);
    }
    og->addWidget(monoGroup);
    og->addStretch(1);

    // Colours.
    textColorButton =
        named(new QPushButton(QStringLiteral("Text Color"), outputGroup), "textColorButton");
    CueColor = named(new QComboBox(outputGroup), "CueColor");
    fillColors(CueColor, false);
    bkgColorButton =
        named(new QPushButton(QStringLiteral("Background"), outputGroup), "bkgColorButton");
    BkgColor = named(new QComboBox(outputGroup), "BkgColor");
    fillColors(BkgColor, true);
    og->addWidget(textColorButton);
    og->addWidget(CueColor);
    og->addWidget(bkgColorButton);
    og->addWidget(BkgColor);
    // The colour combos stay hidden, but write selects their values and read returns them, so
    // colours pass through unchanged.
    CueColor->hide();
    BkgColor->hide();
    middle->addWidget(outputGroup);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    // Each button is added to the bottom row in call order, with a tooltip only when a hint is
    // given. Turning autoDefault off stops any of them becoming the dialog's default button when
    // it takes focus.
    auto button = [&](const char* name, const QString& text, const QString& hint = QString()) {
        auto* b = named(new QPushButton(text, d), name);
        b->setAutoDefault(false);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        buttons->addWidget(b);
        return b;
    };
    btnTest = button("btnTest", QStringLiteral("&Test"));
    btnStop = button("btnStop", QStringLiteral("&Stop"));
    btnTest->setEnabled(false); // until the dialog has a player
    btnStop->setEnabled(false);
    buttons->addStretch(1);
    btnclone = button("btnclone", QStringLiteral("Same"),
                      QStringLiteral("Repeat settings of previous cue"));
    btndelete = button("btndelete", QStringLiteral("Delete"));
    buttons->addStretch(1);
    btnsave = button("btnsave", QStringLiteral("S&ave"), QStringLiteral("Save and Exit"));
    btnsaveadd = button("btnsaveadd", QStringLiteral("Save/A&dd"), QStringLiteral("Save and Add"));
    btnexit = button("btnexit", QStringLiteral("&Exit"));
    root->addLayout(buttons);
}

// Copies every control into f. Text fields are copied as typed, unchecked, and EndBlk is not read
// because endsInImage comes from Endpict alone.
void CueEditWidgets::read(CueForm& f) const {
    f.cueCall = Edit3->text();
    f.description = Edit1->text();
    f.fileField = Edit2->text();
    f.typeIndex = TypeComboBox->currentIndex();
    f.startLeft = RxSlider[0]->value();
    f.startRight = RxSlider[1]->value();
    f.endLeft = RxSlider[2]->value();
    f.endRight = RxSlider[3]->value();
    f.startLinked = slinked->isChecked();
    f.endLinked = elinked->isChecked();
    f.mixTime = MixTime->text();
    f.loop = loop->isChecked();
    for (int i = 0; i < 5; ++i)
        f.eq[i] = Slider[i]->value();
    f.reverbMix = Reverb1->value();
    f.reverbTime = Reverb2->value();
    f.fadeTime = fadetime->text();
    f.autoFade = autofade->isChecked();
    // A combo with no selection reports -1; this clamps it to the first entry. The same applies to
    // advance, device and monoDevice below.
    f.cueAction = std::max(cueaction->currentIndex(), 0);
    f.advance = std::max(autoadv->currentIndex(), 0);
    f.autoPlay = autoplay->isChecked();
    f.playKey = TriggerPlay->isChecked();
    f.timeLine = TriggerTime->isChecked();
    f.triggerCue = Stimecue->text();
    f.triggerTime = Stimespot->text();
    // Unlike the fields above, cueKey and typeIndex pass -1 through when nothing is selected.
    f.cueKey = cuekey->currentIndex();
    f.textColor = colorOf(CueColor);
    f.bgndColor = colorOf(BkgColor);
    f.xfade = xfade->isChecked();
    f.xfadeCue = xfadecue->text();
    f.stereo = MonoSwitch->isChecked();
    f.device = std::max(cardpick->currentIndex(), 0);
    f.monoDevice = std::max(Monocardpick->currentIndex(), 0);
    f.spkAll = AllSpkr->isChecked();
    f.spkFront = Fspkr->isChecked();
    f.spkCenter = Rspkr->isChecked();
    f.spkRear = Cspkr->isChecked();
    f.spk71 = Sspkr->isChecked();
    f.spkMatrix = SMatrix->isChecked();
    // These carried values come from the last write, not from a control.
    f.matrixMask = matrixMask;
    f.sourceChannels = sourceChannels;
    for (int i = 0; i < 8; ++i)
        f.mono[i] = Mono[i]->isChecked();
    f.startTime = starttime->text();
    f.stopTime = Stoptime->text();
    f.outTime = OutTime->text();
    f.videoLeft = Xvpos->text();
    f.videoTop = Yvpos->text();
    f.videoRight = Xvsize->text();
    f.videoBottom = Yvsize->text();
    f.videoSpeed = vspeed->value();
    f.tempo = temponew->value();
    f.mask = maskcheck->isChecked();
    f.endsInImage = Endpict->isChecked();
    for (int i = 0; i < 4; ++i)
        f.ports[i] = vport[i]->isChecked();
    f.powerDevice = PwrDevice->text();
    // Starts at PowerNone; if several boxes are checked, the last one wins. For example, boxes 1
    // and 3 checked give 3 (ON at Stop).
    f.powerChoice = PowerNone;
    for (int i = 0; i < 4; ++i)
        if (power[i]->isChecked())
            f.powerChoice = i + 1;
    // The position is the text typed in the Cue # box, up to three digits.
    f.position = Cuenum->text();
}

// Fills every control from f. The setters emit the controls' change signals (textChanged,
// valueChanged, toggled, currentIndexChanged), so any slots connected to them run while this
// executes.
void CueEditWidgets::write(const CueForm& f) {
    Edit3->setText(f.cueCall.toUpper());
    Edit1->setText(f.description);
    Edit2->setText(f.fileField);
    // A type index past the end of the list leaves the combo with no selection rather than a wrong
    // type.
    TypeComboBox->setCurrentIndex(f.typeIndex < TypeComboBox->count() ? f.typeIndex : -1);
    const int levels[] = {f.startLeft, f.startRight, f.endLeft, f.endRight};
    // QSlider clamps values to its range, so a level of 130 is shown and later read back as 100;
    // the same holds for the eq, reverb, speed and tempo sliders.
    for (int i = 0; i < 4; ++i)
        RxSlider[i]->setValue(levels[i]);
    slinked->setChecked(f.startLinked);
    elinked->setChecked(f.endLinked);
    MixTime->setText(f.mixTime);
    loop->setChecked(f.loop);
    // The only place vampLabel is shown or hidden.
    vampLabel->setVisible(f.vamped);
    for (int i = 0; i < 5; ++i)
        Slider[i]->setValue(f.eq[i]);
    Reverb1->setValue(f.reverbMix);
    Reverb2->setValue(f.reverbTime);
    fadetime->setText(f.fadeTime);
    autofade->setChecked(f.autoFade);
    // Out-of-range actions are clamped to the list: a cueAction of 12 shows "Play Loaded" (index
    // 8), and -3 shows "Play".
    cueaction->setCurrentIndex(std::clamp(f.cueAction, 0, cueaction->count() - 1));
    autoadv->setCurrentIndex(std::clamp(f.advance, 0, autoadv->count() - 1));
    autoplay->setChecked(f.autoPlay);
    TriggerPlay->setChecked(f.playKey);
    TriggerTime->setChecked(f.timeLine);
    Stimecue->setText(f.triggerCue);
    Stimespot->setText(f.triggerTime);
    // An out-of-range key clears the selection, so read later returns -1 for cueKey.
    cuekey->setCurrentIndex(f.cueKey >= 0 && f.cueKey < cuekey->count() ? f.cueKey : -1);
    selectColor(CueColor, f.textColor);
    selectColor(BkgColor, f.bgndColor);
    xfade->setChecked(f.xfade);
    xfadecue->setText(f.xfadeCue);
    MonoSwitch->setChecked(f.stereo);
    // The checkbox caption follows the value, reading "Stereo" or "Mono".
    MonoSwitch->setText(f.stereo ? QStringLiteral("Stereo") : QStringLiteral("Mono"));
    // A device index past the end of the list falls back to the first device; the same applies to
    // the mono device below.
    cardpick->setCurrentIndex(f.device < cardpick->count() ? f.device : 0);
    Monocardpick->setCurrentIndex(f.monoDevice < Monocardpick->count() ? f.monoDevice : 0);
    AllSpkr->setChecked(f.spkAll);
    Fspkr->setChecked(f.spkFront);
    Rspkr->setChecked(f.spkCenter);
    Cspkr->setChecked(f.spkRear);
    Sspkr->setChecked(f.spk71);
    SMatrix->setChecked(f.spkMatrix);
    matrixMask = f.matrixMask;
    sourceChannels = f.sourceChannels;
    for (int i = 0; i < 8; ++i)
        Mono[i]->setChecked(f.mono[i]);
    starttime->setText(f.startTime);
    Stoptime->setText(f.stopTime);
    OutTime->setText(f.outTime);
    Xvpos->setText(f.videoLeft);
    Yvpos->setText(f.videoTop);
    Xvsize->setText(f.videoRight);
    Yvsize->setText(f.videoBottom);
    vspeed->setValue(f.videoSpeed);
    temponew->setValue(f.tempo);
    // The caption is set from the form value, not from the slider, so tempo 40 shows "40%" while
    // the slider itself holds 25.
    temponow->setText(QString::number(f.tempo) + QLatin1Char('%'));
    maskcheck->setChecked(f.mask);
    Endpict->setChecked(f.endsInImage);
    // EndBlk is always set opposite to Endpict. Checking EndBlk alone afterwards does not change
    // what read returns.
    EndBlk->setChecked(!f.endsInImage);
    for (int i = 0; i < 4; ++i)
        vport[i]->setChecked(f.ports[i]);
    PwrDevice->setText(f.powerDevice);
    // Checks exactly the box that matches powerChoice; PowerNone or any other value clears all
    // four.
    for (int i = 0; i < 4; ++i)
        power[i]->setChecked(f.powerChoice == i + 1);
    Cuenum->setText(f.position);
}

// Returns the control that stands for a form field, for example to move focus to a field a check
// rejected. FormField::None gives null.
QWidget* CueEditWidgets::widgetFor(FormField field) const {
    switch (field) {
    case FormField::CueCall:
        return Edit3;
    case FormField::Description:
        return Edit1;
    case FormField::FileField:
        return Edit2;
    case FormField::Type:
        return TypeComboBox;
    case FormField::MixTime:
        return MixTime;
    case FormField::FadeTime:
        return fadetime;
    case FormField::AutoFade:
        return autofade;
    case FormField::TriggerCue:
        return Stimecue;
    case FormField::TriggerTime:
        return Stimespot;
    case FormField::StartTime:
        return starttime;
    case FormField::StopTime:
        return Stoptime;
    case FormField::XFadeCue:
        return xfadecue;
    case FormField::OutTime:
        return OutTime;
    // The video position has four fields; the left one represents them all.
    case FormField::VideoPosition:
        return Xvpos;
    case FormField::Device:
        return cardpick;
    case FormField::CueAction:
        return cueaction;
    case FormField::Advance:
        return autoadv;
    case FormField::None:
        break;
    }
    return nullptr;
}

} // namespace tessaly::editor
