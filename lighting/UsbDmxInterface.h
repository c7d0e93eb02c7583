#pragma once
// The USB DMX interface: found among the serial ports of the kernel's FTDI
// driver (vendor 0x0403), or at a device path the settings name, opened,
// initialised and sent whole universes. Runs on the event-loop thread; its
// waits keep the event loop running.
#include <cstdint>
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace tessaly::lighting {

// What the interface reports to the operator ("driver errors"): the
// operation's name and the status text of the failure.
QString DriverStatusText(int status);
int DriverStatusOf(QSerialPort::SerialPortError error);

// The box that tells the operator the DMX output (USB or Art-Net) went away.
QString DmxLostTitle();
QString DmxLostText();

class UsbDmxInterface final : public QObject {
    Q_OBJECT
public:
    explicit UsbDmxInterface(QObject* parent = nullptr);
    ~UsbDmxInterface() override;

    // A serial device to use instead of the FTDI ports found (setting
    // "DmxPort" of section "DMX"); empty lists the FTDI ports.
    void setDevicePath(const QString& path) { devicePath_ = path; }
    // How long a read or write may take before it counts as nothing/failed.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    // Lists the interfaces and chooses the last one; false (after the
    // "DMX Interface missing" warning) when there is none.
    bool Find();
    // Opens the chosen interface, resets it and sends the two start-up
    // messages, reading and logging the answers.
    bool Open();
    bool isOpen() const { return open_; }
    // Sends the universe (513 bytes) as one label-6 message.
    bool SendUniverse(const std::uint8_t* universe);
    // Closes the port (the program's end, or another output chosen).
    void Close();

    QString serial() const { return serial_; }
    QString description() const { return description_; }
    QString firmware() const { return firmware_; }

private:
    bool sendMessage(std::uint8_t label, const QByteArray& data);
    bool sendRaw(const QByteArray& message);
    bool writeAll(const QByteArray& message);
    void drainReplies();
    bool queueStatusOk() const;
    void driverError(const char* operation, int status);
    void portError(QSerialPort::SerialPortError error);
    void discardInput();
    void reportLost();

    QSerialPort port_;
    QString devicePath_;
    QString portName_;
    QString serial_;
    QString description_;
    QString firmware_;
    int timeoutMs_ = 500;
    bool open_ = false;
    bool reportDriverErrors_ = true;
    bool draining_ = false;
    bool lostReported_ = false;
};

} // namespace tessaly::lighting
