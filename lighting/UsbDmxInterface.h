#pragma once
// The USB DMX interface: found among the serial ports of the kernel's FTDI
// driver (vendor 0x0403), or at a device path the settings name, opened,
// initialised and sent whole universes. Runs on the event-loop thread.
//
// What the interface says is read as it arrives, all of it, whenever it
// arrives: the answer to the parameters request (its firmware) is taken from
// there, however soon it comes. Only the start-up exchange waits for answers
// (the event loop running), and for at most kStartExchangeMs in all.
//
// An interface that takes no data for a moment (its buffer full) is not a
// lost one: universes meanwhile are merged into the newest, which goes out
// when it reads again. One that is really gone (unplugged: the device hangs
// up) is reported once, and opened again by itself, with the universe held
// now, when the same device appears again.
#include <array>
#include <cstdint>
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include "lighting/UsbDmxMessage.h"

class QDeadlineTimer;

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
    // How long the interface may stay silent before its answer counts as
    // complete, and how long a start-up message may take to go out.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    // The longest the start-up exchange waits for answers, in all.
    static constexpr int kStartExchangeMs = 1000;
    // How often a lost interface is looked for.
    static constexpr int kLookAgainMs = 1000;

    // Lists the interfaces and chooses the last one; false (after the
    // "DMX Interface missing" warning) when there is none.
    bool Find();
    // Opens the chosen interface, resets it and sends the two start-up
    // messages, reading and logging the answers.
    bool Open();
    bool isOpen() const { return open_; }
    // Sends the universe (513 bytes) as one label-6 message. False only when
    // the interface is gone.
    bool SendUniverse(const std::uint8_t* universe);
    // Closes the port (the program's end, or another output chosen).
    void Close();

    QString serial() const { return serial_; }
    QString description() const { return description_; }
    QString firmware() const { return firmware_; }

private:
    bool openPort();
    bool sendMessage(std::uint8_t label, const QByteArray& data, QDeadlineTimer& exchange);
    bool writeNow(const QByteArray& message);
    void writeFrame(const QByteArray& frame);
    void writeNext();
    void drainReplies(std::uint8_t label, QDeadlineTimer& exchange);
    void readPending();
    bool gone() const;
    void driverError(const char* operation, int status);
    void portError(QSerialPort::SerialPortError error);
    void lost();
    void reportLost();
    void lookAgain();
    QString currentPortName() const;

    QSerialPort port_;
    QString devicePath_;
    QString portName_;
    QString serial_;
    QString description_;
    QString firmware_;
    int timeoutMs_ = 500;
    bool open_ = false;
    bool lost_ = false;
    bool reportDriverErrors_ = true;
    bool lostReported_ = false;
    qint64 received_ = 0; // bytes the interface has said since it was opened
    QByteArray replies_;  // the latest of them, for its answers
    QByteArray waiting_;  // the newest universe frame, while the port takes no data
    std::array<std::uint8_t, kUniverseSize> universe_{}; // as last sent
    QTimer lookAgain_;
};

} // namespace tessaly::lighting
