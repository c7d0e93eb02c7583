#pragma once
// The Defaults dialog: the values every new cue starts with, the OSC, mixer
// and DMX settings, and the two commands that rewrite every cue of the show
// ("Set Cues", "Set Speakers"). Save applies and stores everything and
// restarts the UDP endpoints on their new ports.
#include <QDialog>

#include "editor/defaults/DefaultsHost.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessaly::editor {

class DefaultsDialog : public QDialog {
    Q_OBJECT
public:
    explicit DefaultsDialog(DefaultsHost& host, QWidget* parent = nullptr);

    // Fills the fields from the program's values (before each showing).
    void load();

    // The operations behind the buttons.
    bool save();          // "Save": true when everything was stored
    void setCues();       // "Set Cues "
    void setSpeakers();   // "Set Speakers"
    void reloadDevices(); // the "Cue Device" label
    void poll();          // "Poll"

    // The values the fields hold now (the channel range as far as it reads).
    DefaultsValues fieldValues() const;

    // The mixer sender is up ("Connected to Mixer" shows) or not.
    void setMixerConnected(bool connected);

    QLineEdit* globalFade() const { return fade_; }
    QLineEdit* volume() const { return volume_; }
    QLineEdit* advWait() const { return advWait_; }
    QComboBox* cueType() const { return type_; }
    QComboBox* autoAdv() const { return advance_; }
    QComboBox* cardpick() const { return device_; }
    QComboBox* cueColor() const { return textColor_; }
    QComboBox* bkgColor() const { return bgndColor_; }
    QCheckBox* addCtrl() const { return addControl_; }
    QCheckBox* autoColor() const { return autoColor_; }
    QLineEdit* sendIp() const { return sendIp_; }
    QLineEdit* sendPort() const { return sendPort_; }
    QLineEdit* listenPort() const { return listenPort_; }
    QLineEdit* mixIp() const { return mixIp_; }
    QLineEdit* mixPort() const { return mixPort_; }
    QLineEdit* chnlRange() const { return range_; }
    QRadioButton* usb() const { return usb_; }
    QRadioButton* artNet() const { return artNet_; }
    QRadioButton* noDmx() const { return noDmx_; }
    QLineEdit* artPort() const { return artPort_; }
    QPushButton* pollButton() const { return poll_; }
    QComboBox* netlist() const { return netlist_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* exitButton() const { return exit_; }
    QPushButton* setCuesButton() const { return setCues_; }
    QPushButton* setSpeakersButton() const { return setSpeakers_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void fitToScreen();
    void usbClicked();
    void artNetClicked();
    void noneClicked();
    void artPortEdited(const QString& text);
    void fillDevices(const QStringList& names);
    // The question before a bulk rewrite; true to go on.
    bool confirmBulk(const QString& title, const QString& question,
                     const DefaultsHost::BulkChange& change);

    DefaultsHost& host_;
    QWidget* content_ = nullptr; // both columns, in the scrolling area
    DefaultsValues loaded_;
    // The DMX interface in use, as the radio buttons last chose it: choosing
    // it again changes nothing.
    enum class Dmx { Usb, ArtNet, None };
    Dmx dmx_ = Dmx::None;
    QLineEdit* fade_ = nullptr;
    QLineEdit* volume_ = nullptr;
    QLineEdit* advWait_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* advance_ = nullptr;
    QComboBox* device_ = nullptr;
    QComboBox* textColor_ = nullptr;
    QComboBox* bgndColor_ = nullptr;
    QCheckBox* addControl_ = nullptr;
    QCheckBox* autoColor_ = nullptr;
    QGroupBox* oscGroup_ = nullptr;
    QLineEdit* sendIp_ = nullptr;
    QLineEdit* sendPort_ = nullptr;
    QLineEdit* listenPort_ = nullptr;
    QLineEdit* mixIp_ = nullptr;
    QLineEdit* mixPort_ = nullptr;
    QLineEdit* range_ = nullptr;
    QLabel* udpConnect_ = nullptr;
    QRadioButton* usb_ = nullptr;
    QRadioButton* artNet_ = nullptr;
    QRadioButton* noDmx_ = nullptr;
    QLineEdit* artPort_ = nullptr;
    QPushButton* poll_ = nullptr;
    QComboBox* netlist_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* setCues_ = nullptr;
    QPushButton* setSpeakers_ = nullptr;
};

} // namespace tessaly::editor
