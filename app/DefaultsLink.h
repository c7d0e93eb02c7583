#pragma once
// The Defaults dialog's link to the running program: the options menu item
// "Set Defaults" opens it; its Save changes the program's defaults and the
// settings store and restarts the UDP endpoints; its bulk commands rewrite
// the open show and read it again.
#include <QObject>
#include <QString>

#include "editor/defaults/DefaultsHost.h"

namespace tessaly {

class MainWindow;
struct AppSettings;
namespace editor {
class DefaultsDialog;
}
namespace lighting {
class DmxOutput;
}

class DefaultsLink final : public QObject, public editor::DefaultsHost {
    Q_OBJECT
public:
    DefaultsLink(MainWindow& window, AppSettings& settings, QString settingsPath);
    ~DefaultsLink() override;

    // "Set Defaults": fills and shows the dialog modally.
    void showDialog();
    editor::DefaultsDialog& dialog() { return *dialog_; }

    editor::DefaultsValues current() override;
    QStringList reloadDevices() override;
    void applyCueDefaults(const editor::DefaultsValues& values) override;
    bool writeCueDefaults(const editor::DefaultsValues& values, QString* error) override;
    bool restartNetwork(const editor::DefaultsValues& values) override;
    bool setDeviceOfAllCues(int device, QString* error) override;
    bool setSpeakersOfAllCues(int* speakers, QString* error) override;
    BulkChange deviceChange(int device) override;
    BulkChange speakersChange() override;
    bool mixerConnected() override;
    bool hasDmxOutput() override;
    bool chooseUsbDmx(QString* description) override;
    bool chooseArtNet() override;
    void chooseNoDmx() override;
    void setArtNetAddress(const QString& address) override;
    QStringList pollArtNet() override;

private:
    lighting::DmxOutput* dmxOutput() const;

    MainWindow& window_;
    AppSettings& settings_;
    QString settingsPath_;
    editor::DefaultsDialog* dialog_ = nullptr;
    bool mixerWatched_ = false;
};

} // namespace tessaly
