/*
 * A modal dialog for program-wide defaults: cue defaults, OSC and mixer network settings, and the
 * DMX interface. The constructor builds the widgets and then loads them from a DefaultsHost. The
 * dialog uses that host for all reading, storing and device work. loaded_ holds the values last
 * loaded or saved, and fieldValues starts from it, so values without a field pass through
 * unchanged. The DMX radio buttons act at once through the host, and dmx_ records the current
 * choice so that repeating a click does nothing. Save checks, stores and restarts the network. The
 * bulk buttons rewrite every cue after asking.
 */
#include "editor/defaults/DefaultsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "core/Helpers.h"
#include "core/Prompter.h"
#include "core/SettingLimits.h"

namespace tessaly::editor {
namespace {

// Data of the extra "Button face" entry that only the background list gets; it is selected and
// saved like any other colour value.
constexpr int kButtonFace = -16777201;

// Colour values 0x00BBGGRR.
const std::pair<const char*, int> kColors[] = {
    {"Black", 0},           {"Maroon", 128},       {"Green", 32768},    {"Olive", 32896},
    {"Navy", 8388608},      {"Purple", 8388736},   {"Teal", 8421376},   {"Gray", 8421504},
    {"Silver", 12632256},   {"Red", 255},          {"Lime", 65280},     {"Yellow", 65535},
    {"Blue", 16711680},     {"Fuchsia", 16711935}, {"Aqua", 16776960},  {"White", 16777215},
    {"Sky Blue", 15780518}, {"Orange", 30457},     {"Salmon", 8421631}, {"Lavender", 16741818},
};

// A line edit named and hinted for its role; a maxLength of 0 leaves Qt's own limit.
QLineEdit* edit(const char* name, const char* hint, int maxLength = 0) {
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setToolTip(QLatin1String(hint));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QComboBox* colorList(const char* name, bool buttonFace) {
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    for (const auto& [label, value] : kColors)
        c->addItem(QLatin1String(label), value);
    if (buttonFace)
        c->addItem(QStringLiteral("Button face"), kButtonFace);
    return c;
}

// Selects the colour value, adding it when the list lacks it.
void selectColor(QComboBox* c, int value) {
    int i = c->findData(value);
    if (i < 0) {
        // A value missing from the list, e.g. 123, is added as "Custom 123" at the end, so saving
        // gives back the same value.
        c->addItem(QStringLiteral("Custom %1").arg(value), value);
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

int numberOr(const QLineEdit* e, int fallback) {
    const QString t = e->text().trimmed();
    // An empty field gives the fallback; any other text goes through IntOf.
    return t.isEmpty() ? fallback : IntOf(t);
}

} // namespace

DefaultsDialog::DefaultsDialog(DefaultsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Defaults"));
    setModal(true);
    // build must come first: load fills the widgets that build creates.
    build();
    load();
}

void DefaultsDialog::build() {
    // Two columns in a scrolling area, the buttons below it: the whole
    // dialog fits a small screen and Save and Exit are always on it.
    auto* top = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("defaultsArea"));
    // A resizable widget lets content_ take the area's width; only the height scrolls when the
    // screen is short.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget;
    auto* columns = new QHBoxLayout(content_);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    scroll->setWidget(content_);
    top->addWidget(scroll);

    auto* cues = new QGroupBox(QStringLiteral("Cue Defaults"));
    auto* form = new QFormLayout(cues);
    fade_ = edit("labelededit1", "Default fade time when Fade All clicked");
    // The validator limits typing only; text set by load is not validated, so save checks the
    // range again.
    fade_->setValidator(new QIntValidator(0, limits::kMaxFadeTenths, fade_));
    form->addRow(QStringLiteral("Global Fade"), fade_);
    // fieldValues clamps the volume to 0..100 whatever the validator's upper bound.
    volume_ = edit("labelededit2", "Set to less than 100 to allow headroom", 3);
    volume_->setValidator(new QIntValidator(0, limits::kMaxCueVolume, volume_));
    form->addRow(QStringLiteral("Volume %"), volume_);
    advWait_ = edit("LabeledEdit3", "Time is in MilliSeconds");
    advWait_->setValidator(new QIntValidator(0, 99999, advWait_));
    form->addRow(QStringLiteral("Adv. Wait"), advWait_);
    type_ = new QComboBox;
    type_->setObjectName(QStringLiteral("ComboBox1"));
    type_->addItems({QStringLiteral("Sound"), QStringLiteral("Video")});
    form->addRow(QStringLiteral("Cue Type"), type_);
    advance_ = new QComboBox;
    advance_->setObjectName(QStringLiteral("AutoAdv"));
    advance_->addItems({QStringLiteral("NO Auto Adv"), QStringLiteral("Adv at End"),
                        QStringLiteral("Adv at Start"), QStringLiteral("Adv at Fade")});
    form->addRow(QStringLiteral("Cue Advance"), advance_);
    auto* deviceLabel = new QPushButton(QStringLiteral("Cue Device"));
    deviceLabel->setObjectName(QStringLiteral("cardpickLabel"));
    deviceLabel->setFlat(true);
    deviceLabel->setToolTip(QStringLiteral("Click to reload Device list"));
    // A label to click, not a stop of the keyboard (it shows no focus mark).
    deviceLabel->setFocusPolicy(Qt::NoFocus);
    connect(deviceLabel, &QPushButton::clicked, this, &DefaultsDialog::reloadDevices);
    device_ = new QComboBox;
    device_->setObjectName(QStringLiteral("cardpick"));
    // The tooltip follows the chosen name, so a long device name can be read whole.
    connect(device_, &QComboBox::currentTextChanged, device_, &QWidget::setToolTip);
    form->addRow(deviceLabel, device_);
    textColor_ = colorList("CueColor", false);
    form->addRow(QStringLiteral("Cue Text"), textColor_);
    bgndColor_ = colorList("BkgColor", true);
    form->addRow(QStringLiteral("Cue Background"), bgndColor_);
    addControl_ = new QCheckBox(QStringLiteral("Add Control cue"));
    addControl_->setObjectName(QStringLiteral("Addctrl"));
    addControl_->setToolTip(QStringLiteral("Auto add a Control cue to each new cue"));
    autoColor_ = new QCheckBox(QStringLiteral("Auto Color cues"));
    autoColor_->setObjectName(QStringLiteral("Autocolor"));
    autoColor_->setToolTip(QStringLiteral("Color cue same as Hint"));
    form->addRow(addControl_);
    form->addRow(autoColor_);
    // The advance wait is kept from view, as it always was.
    form->setRowVisible(advWait_, false);
    auto* bulk = new QHBoxLayout;
    setCues_ = new QPushButton(QStringLiteral("Set Cues "));
    setCues_->setObjectName(QStringLiteral("setsound"));
    setCues_->setToolTip(QStringLiteral("Set Cuelist to Cue Device"));
    setSpeakers_ = new QPushButton(QStringLiteral("Set Speakers"));
    setSpeakers_->setObjectName(QStringLiteral("setspkr"));
    setSpeakers_->setToolTip(QStringLiteral("Set all speakers per selected Cue"));
    // Never the default button: Return on them (meaning Save) rewrites
    // nothing; a press asks first.
    for (QPushButton* b : {setCues_, setSpeakers_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        bulk->addWidget(b);
    }
    form->addRow(bulk);
    connect(setCues_, &QPushButton::clicked, this, &DefaultsDialog::setCues);
    connect(setSpeakers_, &QPushButton::clicked, this, &DefaultsDialog::setSpeakers);
    left->addWidget(cues);
    left->addStretch();

    oscGroup_ = new QGroupBox;
    auto* osc = new QFormLayout(oscGroup_);
    sendIp_ = edit("sendip", "IP address to Connect to", 16);
    sendPort_ = edit("sendport", "Port # to Send out", 5);
    listenPort_ = edit("listenport", "Port # to Listen to", 5);
    mixIp_ = edit("mixIP", "Mixer IP address", 16);
    mixPort_ = edit("mixPort", "Port # Mixer listens to", 5);
    range_ = edit("crange", "Begin-End Channel range of mics", 5);
    osc->addRow(QStringLiteral("Send IP"), sendIp_);
    osc->addRow(QStringLiteral("Send Port"), sendPort_);
    osc->addRow(QStringLiteral("Listen Port"), listenPort_);
    osc->addRow(QStringLiteral("Mixer IP"), mixIp_);
    osc->addRow(QStringLiteral("Mixer Port"), mixPort_);
    osc->addRow(QStringLiteral("Chnl Range"), range_);
    udpConnect_ = new QLabel(QStringLiteral("Mixer"));
    udpConnect_->setObjectName(QStringLiteral("UDPconnect"));
    udpConnect_->setToolTip(QStringLiteral("Connected to Mixer"));
    // Hidden until the host reports a mixer connection through setMixerConnected.
    udpConnect_->hide();
    osc->addRow(udpConnect_);
    right->addWidget(oscGroup_);

    auto* dmx = new QGroupBox(QStringLiteral("DMX"));
    auto* grid = new QGridLayout(dmx);
    usb_ = new QRadioButton(QStringLiteral("USB"));
    usb_->setObjectName(QStringLiteral("usbdmxchk"));
    artNet_ = new QRadioButton(QStringLiteral("ArtNet"));
    artNet_->setObjectName(QStringLiteral("artdmx"));
    noDmx_ = new QRadioButton(QStringLiteral("None"));
    noDmx_->setObjectName(QStringLiteral("Nodmx"));
    // The group makes the three radios exclusive; its parent is the dialog, so it is deleted with
    // it.
    auto* choices = new QButtonGroup(this);
    for (QRadioButton* b : {usb_, artNet_, noDmx_})
        choices->addButton(b);
    artPort_ = edit("artport", "IP address to Connect to", 16);
    poll_ = new QPushButton(QStringLiteral("Poll"));
    poll_->setObjectName(QStringLiteral("btnPoll"));
    poll_->setToolTip(QStringLiteral("Find ArtNet units"));
    netlist_ = new QComboBox;
    netlist_->setObjectName(QStringLiteral("netlist"));
    grid->addWidget(usb_, 0, 0);
    grid->addWidget(artNet_, 0, 1);
    grid->addWidget(noDmx_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Interface")), 1, 0);
    grid->addWidget(artPort_, 1, 1, 1, 2);
    grid->addWidget(poll_, 2, 0);
    grid->addWidget(netlist_, 2, 1, 1, 2);
    connect(usb_, &QRadioButton::clicked, this, &DefaultsDialog::usbClicked);
    connect(artNet_, &QRadioButton::clicked, this, &DefaultsDialog::artNetClicked);
    connect(noDmx_, &QRadioButton::clicked, this, &DefaultsDialog::noneClicked);
    connect(artPort_, &QLineEdit::textEdited, this, &DefaultsDialog::artPortEdited);
    connect(poll_, &QPushButton::clicked, this, &DefaultsDialog::poll);
    // Picking a polled node copies it into the interface field; setText does not emit textEdited,
    // so artPortEdited is not called for it.
    connect(netlist_, &QComboBox::textActivated, artPort_, &QLineEdit::setText);
    right->addWidget(dmx);
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("Save"));
    save_->setObjectName(QStringLiteral("btnSave"));
    save_->setDefault(true);
    exit_ = new QPushButton(QStringLiteral("Exit"));
    exit_->setObjectName(QStringLiteral("btnexit"));
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(exit_);
    top->addLayout(buttons);
    // The lambda drops save's result; save closes the dialog itself on success.
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    // Exit closes without saving; bulk changes already made stay, and field edits since the last
    // save are dropped.
    connect(exit_, &QPushButton::clicked, this, &QDialog::accept);
}

void DefaultsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Sizing follows the base showEvent, when the window has a screen and, on most systems, a
    // frame.
    fitToScreen();
    // The first field has the keyboard, its text selected: typing replaces it.
    fade_->setFocus(Qt::OtherFocusReason);
    fade_->selectAll();
}

void DefaultsDialog::fitToScreen() {
    const QScreen* s = screen();
    if (!s || !content_)
        return;
    const QRect room = s->availableGeometry();
    // The window's frame around the client area, where there is one.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QMargins m = layout()->contentsMargins();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize inside = content_->sizeHint();
    // The width adds a scroll bar's width so a vertical bar does not cover the content; the height
    // adds the spacing and the Save button row below the area.
    QSize want(inside.width() + m.left() + m.right() + bar, inside.height() + layout()->spacing() +
                                                                save_->sizeHint().height() +
                                                                m.top() + m.bottom());
    // Never larger than the usable screen minus the frame; the scroll area absorbs any shortfall.
    resize(want.boundedTo(room.size() - frame));
    QRect placed = frameGeometry();
    // Keeps the whole frame on the usable area: with room 0..1919 and a frame 800 wide at left
    // 1500, the left becomes 1919 - 800 + 1 = 1120.
    placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() - placed.height() + 1));
    move(placed.topLeft());
}

void DefaultsDialog::setMixerConnected(bool connected) {
    udpConnect_->setVisible(connected);
}

void DefaultsDialog::fillDevices(const QStringList& names) {
    // Blocked so that clearing and refilling do not run the tooltip connection on every
    // intermediate item; callers set the tooltip or index afterwards.
    const QSignalBlocker block(device_);
    device_->clear();
    device_->addItems(names);
}

void DefaultsDialog::load() {
    loaded_ = host_.current();
    const DefaultsValues& v = loaded_;
    fade_->setText(QString::number(v.fadeDur));
    volume_->setText(QString::number(v.cueVolume));
    advWait_->setText(QString::number(v.advWait));
    // A stored type of 2 selects Video and any other value selects Sound; fieldValues writes back
    // 0 or 2.
    type_->setCurrentIndex(v.cueType == 2 ? 1 : 0);
    advance_->setCurrentIndex(std::clamp(v.advance, 0, advance_->count() - 1));
    fillDevices(host_.reloadDevices());
    // Devices are numbered from 1; device 5 with three names selects index 2, and with no names
    // the index asked for is 0.
    device_->setCurrentIndex(std::clamp(v.device - 1, 0, std::max(0, device_->count() - 1)));
    device_->setToolTip(device_->currentText());
    selectColor(textColor_, v.textColor);
    selectColor(bgndColor_, v.bgndColor);
    addControl_->setChecked(v.addControl);
    autoColor_->setChecked(v.autoColor);
    oscGroup_->setTitle(QStringLiteral("OSC Setup for ") + v.oscAddress);
    setMixerConnected(host_.mixerConnected());
    sendIp_->setText(v.oscHost);
    sendPort_->setText(QString::number(v.oscSend));
    listenPort_->setText(QString::number(v.oscListen));
    mixIp_->setText(v.mixerIp);
    mixPort_->setText(QString::number(v.mixerPort));
    // The range shows as "start-end" only when a start above 0 is stored; otherwise the field is
    // empty.
    range_->setText(v.mixerStart > 0 ? QStringLiteral("%1-%2").arg(v.mixerStart).arg(v.mixerEnd)
                                     : QString());
    artPort_->setText(v.artPort);
    // An empty interface means None whatever dmxUsb says.
    if (v.artPort.isEmpty())
        noDmx_->setChecked(true);
    else if (v.dmxUsb)
        usb_->setChecked(true);
    else
        artNet_->setChecked(true);
    // dmx_ mirrors the radio now checked; the click handlers compare against it.
    dmx_ = usb_->isChecked() ? Dmx::Usb : artNet_->isChecked() ? Dmx::ArtNet : Dmx::None;
    // Poll needs the Art-Net output of the program.
    poll_->setEnabled(artNet_->isChecked() && host_.hasDmxOutput());
}

void DefaultsDialog::usbClicked() {
    // Clicking the interface already chosen changes nothing.
    if (dmx_ == Dmx::Usb)
        return;
    dmx_ = Dmx::Usb;
    poll_->setEnabled(false);
    // Without the program's DMX output only the choice is recorded; no device is asked for.
    if (!host_.hasDmxOutput())
        return;
    QString description;
    // The host fills the description only when a device was chosen; it is shown in the interface
    // field.
    if (host_.chooseUsbDmx(&description))
        artPort_->setText(description);
}

void DefaultsDialog::artNetClicked() {
    if (dmx_ == Dmx::ArtNet)
        return; // already the interface: the node and the output stay
    const Dmx was = dmx_;
    if (!host_.hasDmxOutput()) {
        dmx_ = Dmx::ArtNet;
        // Coming from USB the field held a USB description, so it is cleared; from None it stays.
        if (was == Dmx::Usb)
            artPort_->clear();
        return;
    }
    // From "None" as from "USB" the Art-Net output is made, so that Poll
    // always has one to poll with.
    if (!host_.chooseArtNet()) {
        ask(QStringLiteral("ArtNet connection problem"),
            QStringLiteral("An ArtNet connection could not be made."), MsgKind::Error, BtnOk,
            BtnOk);
        (was == Dmx::Usb ? usb_ : noDmx_)->setChecked(true);
        return;
    }
    dmx_ = Dmx::ArtNet;
    artPort_->clear();
    poll_->setEnabled(true);
    ask(QStringLiteral("ArtNet connection port"),
        QStringLiteral("Click Poll to find an installed port."), MsgKind::Information, BtnOk,
        BtnOk);
}

void DefaultsDialog::noneClicked() {
    if (dmx_ == Dmx::None)
        return;
    // The host is told first; then the field is cleared and Poll disabled.
    host_.chooseNoDmx();
    dmx_ = Dmx::None;
    artPort_->clear();
    poll_->setEnabled(false);
}

void DefaultsDialog::artPortEdited(const QString& text) {
    // Typed text reaches the host only when the interface is not USB and the text looks like an
    // Art-Net address, so partial typing is ignored.
    if (dmx_ != Dmx::Usb && looksLikeArtNetAddress(text.trimmed()))
        host_.setArtNetAddress(text.trimmed());
}

void DefaultsDialog::poll() {
    // Polling implies Art-Net; the radio and dmx_ are set directly, without artNetClicked, so no
    // output is made here.
    artNet_->setChecked(true);
    dmx_ = Dmx::ArtNet;
    const QStringList nodes = host_.pollArtNet();
    netlist_->clear();
    netlist_->addItems(nodes);
    if (!nodes.isEmpty())
        netlist_->setCurrentIndex(0);
    // A single node fills the interface field directly; several are left for a choice from the
    // list.
    if (nodes.size() == 1)
        artPort_->setText(nodes.front());
}

DefaultsValues DefaultsDialog::fieldValues() const {
    // Starting from loaded_ keeps the values this dialog has no field for, such as the speakers
    // and the OSC address.
    DefaultsValues v = loaded_;
    // Empty fields fall back to fade 5, volume 100 and wait 10; the wait is never below 10, so "3"
    // becomes 10, and the volume is clamped to 0..100.
    v.fadeDur = numberOr(fade_, 5);
    v.cueVolume = std::clamp(numberOr(volume_, 100), 0, 100);
    v.advWait = std::max(numberOr(advWait_, 10), 10);
    v.cueType = type_->currentIndex() == 0 ? 0 : 2;
    v.advance = advance_->currentIndex();
    // Numbered from 1; an empty list has current index -1, which gives 0.
    v.device = device_->currentIndex() + 1;
    v.deviceName = device_->currentText();
    v.textColor = textColor_->currentData().toInt();
    v.bgndColor = bgndColor_->currentData().toInt();
    v.addControl = addControl_->isChecked();
    v.autoColor = autoColor_->isChecked();
    v.oscHost = sendIp_->text().trimmed();
    v.oscSend = IntOf(sendPort_->text());
    v.oscListen = IntOf(listenPort_->text());
    v.mixerIp = mixIp_->text().trimmed();
    v.mixerPort = IntOf(mixPort_->text());
    // Its result is ignored here; save parses the range again and refuses bad syntax.
    parseChannelRange(range_->text(), v.mixerStart, v.mixerEnd);
    v.dmxUsb = usb_->isChecked();
    v.artPort = artPort_->text().trimmed();
    return v;
}

bool DefaultsDialog::save() {
    const DefaultsValues v = fieldValues();
    // The cue defaults take effect even when the range below is refused.
    host_.applyCueDefaults(v);
    int start = 0, end = 0;
    // A refusal leaves the dialog open with the fields as typed.
    if (!parseChannelRange(range_->text(), start, end)) {
        ask(QStringLiteral("Mixer Channel Range error"),
            QStringLiteral("Syntax for Channel range is: \"##-##\", where ## are the begin then "
                           "end channel numbers."),
            MsgKind::Error, BtnOk, BtnOk);
        return false;
    }
    // What the settings reader would not keep is refused here.
    if (start < 0 || end > limits::kMaxMixerChannel) {
        ask(QStringLiteral("Mixer Channel Range error"),
            QStringLiteral("The mixer's channels are numbered 1 to %1: \"%2\" goes beyond them.")
                .arg(limits::kMaxMixerChannel)
                .arg(range_->text().trimmed()),
            MsgKind::Error, BtnOk, BtnOk);
        return false;
    }
    // Needed despite the validator: loaded text is not validated, and an empty field becomes 5
    // only through the fallback.
    if (v.fadeDur < 0 || v.fadeDur > limits::kMaxFadeTenths) {
        ask(QStringLiteral("Global Fade error"),
            QStringLiteral("The Global Fade is a number from 0 to %1 (tenths of a second).")
                .arg(limits::kMaxFadeTenths),
            MsgKind::Error, BtnOk, BtnOk);
        return false;
    }
    // A port number is 16 bits; anything else would be cut to another port.
    for (const auto& [value, name] :
         {std::pair{v.oscSend, "Send Port"}, std::pair{v.oscListen, "Listen Port"},
          std::pair{v.mixerPort, "Mixer Port"}})
        if (value < 0 || value > limits::kMaxPort) {
            ask(QStringLiteral("Port number error"),
                QStringLiteral("%1 must be a number from 0 to %2.")
                    .arg(QLatin1String(name))
                    .arg(limits::kMaxPort),
                MsgKind::Error, BtnOk, BtnOk);
            return false;
        }
    QString error;
    // A failed store keeps the dialog open and loaded_ unchanged, although applyCueDefaults has
    // already run.
    if (!host_.writeCueDefaults(v, &error)) {
        ask(QStringLiteral("Settings problem"),
            QStringLiteral("The defaults could not be stored:\n\r") + error, MsgKind::Error, BtnOk,
            BtnOk);
        return false;
    }
    // A busy receive port only warns; the defaults are stored and the dialog still closes.
    if (!host_.restartNetwork(v))
        ask(QStringLiteral("OSC Network problem"),
            QStringLiteral("The OSC receive port ") + QString::number(v.oscListen) +
                QStringLiteral(" is already in use."),
            MsgKind::Warning, BtnOk, BtnOk);
    // The saved values become the base for later fieldValues calls and bulk actions.
    loaded_ = v;
    accept();
    return true;
}

bool DefaultsDialog::confirmBulk(const QString& title, const QString& question,
                                 const DefaultsHost::BulkChange& change) {
    // Nothing to change, nothing to ask.
    if (change.changing == 0)
        return true;
    // No is the default button, so Return declines the bulk change.
    const bool yes = ask(title,
                         question + QStringLiteral("\n\r%1 of the %2 cues will change.")
                                        .arg(change.changing)
                                        .arg(change.cues),
                         MsgKind::Question, BtnYes | BtnNo, BtnNo) == BtnYes;
    if (!yes) {
        // After a refusal the dialog is brought back in front of the main window.
        raise();
        activateWindow();
    }
    return yes;
}

void DefaultsDialog::setCues() {
    // Device numbers start at 1, matching load and fieldValues.
    const int device = device_->currentIndex() + 1;
    // Every cue of the show is rewritten: the operator is asked first.
    const DefaultsHost::BulkChange change = host_.deviceChange(device);
    if (!confirmBulk(QStringLiteral("Set Cues"),
                     QStringLiteral("Give every cue of the show the output device %1 (%2)?")
                         .arg(device)
                         .arg(device_->currentText()),
                     change))
        return;
    QString error;
    if (!host_.setDeviceOfAllCues(device, &error)) {
        ask(QStringLiteral("Set Cues"), error, MsgKind::Error, BtnOk, BtnOk);
    } else {
        // On success the device default is updated and handed to the host with the current name;
        // nothing is written to the stored settings until Save.
        loaded_.device = device;
        DefaultsValues v = loaded_;
        v.deviceName = device_->currentText();
        host_.applyCueDefaults(v);
    }
    raise();
    activateWindow();
}

void DefaultsDialog::setSpeakers() {
    const DefaultsHost::BulkChange change = host_.speakersChange();
    if (!confirmBulk(
            QStringLiteral("Set Speakers"),
            QStringLiteral("Give every cue of the show the speakers of cue %1?").arg(change.line),
            change))
        return;
    int speakers = 0;
    QString error;
    if (!host_.setSpeakersOfAllCues(&speakers, &error)) {
        // A failure with an empty error shows no box.
        if (!error.isEmpty())
            ask(QStringLiteral("Set Speakers"), error, MsgKind::Error, BtnOk, BtnOk);
    } else {
        // The speaker value the host reports becomes the default kept by later saves.
        loaded_.speakers = speakers;
    }
    raise();
    activateWindow();
}

void DefaultsDialog::reloadDevices() {
    const int keep = device_->currentIndex();
    fillDevices(host_.reloadDevices());
    // The same position is kept, clamped to the new list; after a reload it may hold a different
    // device name.
    device_->setCurrentIndex(std::clamp(keep, 0, std::max(0, device_->count() - 1)));
}

} // namespace tessaly::editor
