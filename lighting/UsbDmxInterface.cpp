#include "lighting/UsbDmxInterface.h"

#include <poll.h>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPortInfo>

#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "lighting/UsbDmxMessage.h"

namespace tessaly::lighting {

namespace {
constexpr quint16 kFtdiVendor = 0x0403;
// What the interface says is read in pieces of this size.
constexpr qint64 kReadChunk = 65536;
// The latest of what it said, kept until an answer is complete in it.
constexpr qsizetype kKeptReplies = 1024;
} // namespace

QString DmxLostTitle() {
    return QStringLiteral("DMX Interface");
}

QString DmxLostText() {
    return QStringLiteral("What happened? The connection to the DMX interface went away!\n\r"
                          "Please check it and restart the program.");
}

QString DriverStatusText(int status) {
    static const char* const texts[] = {
        "",
        " - Invalid handle...",
        " - Device not found...",
        " - Device not opened...",
        " - General IO error...",
        " - Insufficient resources...",
        " - Invalid parameter...",
        " - Invalid baud rate...",
        " Device not opened for erase...",
        " Device not opened for write...",
        " - Failed to write...",
        " - EEPROM read failed...",
        " - EEPROM write failed...",
        " - EEPROM erase failed...",
        " - EEPROM not present...",
        " - EEPROM not programmed...",
        " - Invalid arguments...",
        " - Other error ...",
    };
    if (status < 0 || status >= static_cast<int>(std::size(texts)))
        status = 17;
    return QString::fromLatin1(texts[status]);
}

int DriverStatusOf(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError:
        return 0;
    case QSerialPort::DeviceNotFoundError:
        return 2;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
    case QSerialPort::NotOpenError:
        return 3;
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        return 4;
    case QSerialPort::WriteError:
        return 10;
    case QSerialPort::UnsupportedOperationError:
        return 6;
    default:
        return 17;
    }
}

UsbDmxInterface::UsbDmxInterface(QObject* parent) : QObject(parent) {
    port_.setReadBufferSize(kReadChunk);
    connect(&port_, &QSerialPort::errorOccurred, this, &UsbDmxInterface::portError);
    connect(&port_, &QSerialPort::readyRead, this, &UsbDmxInterface::readPending);
    connect(&port_, &QSerialPort::bytesWritten, this, &UsbDmxInterface::writeNext);
    lookAgain_.setInterval(kLookAgainMs);
    connect(&lookAgain_, &QTimer::timeout, this, &UsbDmxInterface::lookAgain);
}

UsbDmxInterface::~UsbDmxInterface() {
    disconnect(&port_, nullptr, this, nullptr);
    port_.close();
}

bool UsbDmxInterface::Find() {
    serial_.clear();
    description_.clear();
    portName_.clear();
    if (!devicePath_.isEmpty()) {
        if (QFileInfo::exists(devicePath_)) {
            const QSerialPortInfo info(devicePath_);
            portName_ = devicePath_;
            serial_ = info.serialNumber().isEmpty() ? devicePath_ : info.serialNumber();
            description_ = info.description().isEmpty() ? devicePath_ : info.description();
        }
    } else {
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            if (!info.hasVendorIdentifier() || info.vendorIdentifier() != kFtdiVendor)
                continue;
            // The last one listed is the one used.
            portName_ = info.systemLocation();
            serial_ = info.serialNumber().left(16);
            description_ = info.description().left(64);
            if (logLevel() > 0)
                Log(QStringLiteral("D2XX: ") + serial_ + QLatin1Char('=') + description_);
        }
    }
    if (!devicePath_.isEmpty() && !portName_.isEmpty() && logLevel() > 0)
        Log(QStringLiteral("D2XX: ") + serial_ + QLatin1Char('=') + description_);
    if (portName_.isEmpty()) {
        serial_.clear();
        ask(QStringLiteral("DMX Interface missing"),
            QStringLiteral("Could not find a valid DMX interface."), MsgKind::Warning, BtnOk,
            BtnOk);
        return false;
    }
    return true;
}

QString UsbDmxInterface::currentPortName() const {
    if (!devicePath_.isEmpty())
        return QFileInfo::exists(devicePath_) ? devicePath_ : QString();
    // By serial number: another device may have taken the interface's name.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (info.vendorIdentifier() == kFtdiVendor && info.serialNumber().left(16) == serial_)
            return info.systemLocation();
    return QString();
}

bool UsbDmxInterface::openPort() {
    port_.close();
    port_.setPortName(portName_);
    if (!port_.open(QIODevice::ReadWrite))
        return false;
    // Reset: whatever either side still held is dropped.
    if (!port_.clear(QSerialPort::AllDirections))
        driverError("FT_ResetDevice", DriverStatusOf(port_.error()));
    received_ = 0;
    replies_.clear();
    waiting_.clear();
    return true;
}

bool UsbDmxInterface::Open() {
    open_ = false;
    lost_ = false;
    lostReported_ = false;
    lookAgain_.stop();
    if (serial_.isEmpty() || portName_.isEmpty())
        return false;
    reportDriverErrors_ = true;
    if (const QString now = currentPortName(); !now.isEmpty())
        portName_ = now;
    if (!openPort()) {
        // One box for one failure: the driver's own words go to the log.
        if (logLevel() > 0) {
            Log(QStringLiteral("D2XX open fail: ") + serial_);
            Log(QStringLiteral("USB DMX: Open_USB_Device_By_Serial_Number") +
                DriverStatusText(DriverStatusOf(port_.error())) + QLatin1Char(' ') +
                port_.errorString());
        }
        ask(QStringLiteral("USB Device"),
            QStringLiteral("Failed to open DMX interface Serial #: ") + serial_.left(49) +
                QStringLiteral(" - Check Settings"),
            MsgKind::Error, BtnOk, BtnOk);
        return false;
    }
    open_ = true;
    firmware_.clear();
    // An interface that keeps talking (live DMX input passed on) must not
    // hold the program's start: the exchange has one time limit in all.
    QDeadlineTimer exchange(kStartExchangeMs);
    sendMessage(kLabelSendDmx, QByteArray(1, '\0'), exchange);
    sendMessage(kLabelGetParameters, QByteArray(2, '\0'), exchange);
    if (logLevel() > 0)
        Log(QStringLiteral("Output on USBDMX Pro port: ") + serial_ +
            QStringLiteral("  Firmware: ") +
            (firmware_.isEmpty() ? QStringLiteral(".") : firmware_));
    return open_;
}

void UsbDmxInterface::Close() {
    // What is still on its way (the blackout at the program's end) goes out
    // first, for at most the write time-out.
    if (open_ && !lost_ && port_.isOpen()) {
        writeNext();
        QDeadlineTimer out(timeoutMs_);
        while (port_.bytesToWrite() > 0 && !out.hasExpired() &&
               port_.waitForBytesWritten(static_cast<int>(out.remainingTime()))) {
        }
    }
    open_ = false;
    lost_ = false;
    lookAgain_.stop();
    waiting_.clear();
    port_.close();
}

bool UsbDmxInterface::gone() const {
    if (!port_.isOpen() || port_.handle() < 0)
        return true;
    // A device that went away hangs up; a full buffer only holds writes back.
    pollfd p{port_.handle(), POLLOUT, 0};
    if (::poll(&p, 1, 0) < 0)
        return true;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void UsbDmxInterface::driverError(const char* operation, int status) {
    if (status == 0 || !reportDriverErrors_)
        return;
    const QString text = QString::fromLatin1(operation) + DriverStatusText(status);
    if (logLevel() > 0)
        Log(QStringLiteral("USB DMX: ") + text);
    ask(QStringLiteral("USB DMX interface"), text, MsgKind::Error, BtnOk, BtnOk);
}

bool UsbDmxInterface::writeNow(const QByteArray& message) {
    if (gone())
        return false;
    if (port_.write(message) != message.size())
        return false;
    port_.flush();
    if (port_.bytesToWrite() > 0)
        WaitUntil([this] { return port_.bytesToWrite() == 0 || gone(); }, timeoutMs_);
    return port_.bytesToWrite() == 0 && !gone();
}

bool UsbDmxInterface::sendMessage(std::uint8_t label, const QByteArray& data,
                                  QDeadlineTimer& exchange) {
    const QByteArray message = FrameUsbMessage(label, data);
    if (gone()) {
        driverError("FT_GetQueueStatus", DriverStatusOf(port_.error()));
        return false;
    }
    if (!writeNow(message)) {
        driverError("FT_Write", gone() ? DriverStatusOf(port_.error()) : 10);
        return false;
    }
    if (logLevel() > 0)
        Log(QStringLiteral("Wrote ") + QString::fromLatin1(HexDump(message)) +
            QStringLiteral("for ") + QString::number(message.size()));
    drainReplies(label, exchange);
    return true;
}

void UsbDmxInterface::drainReplies(std::uint8_t label, QDeadlineTimer& exchange) {
    // Until the interface has been silent for the read time-out, its answer
    // (the parameters) has come, or the exchange's time is up.
    qint64 seen = received_;
    QElapsedTimer quiet;
    quiet.start();
    const auto over = [&] {
        readPending();
        if (received_ != seen) {
            seen = received_;
            quiet.restart();
        }
        return gone() || quiet.elapsed() >= timeoutMs_ || exchange.hasExpired() ||
               (label == kLabelGetParameters && !firmware_.isEmpty());
    };
    if (!over())
        WaitUntil(over, static_cast<int>(std::max<qint64>(exchange.remainingTime(), 0)));
    if (gone())
        driverError("FT_Read", DriverStatusOf(port_.error()));
    else if (exchange.hasExpired() && quiet.elapsed() < timeoutMs_ && logLevel() > 0)
        Log(QStringLiteral("USB DMX: the interface keeps sending; the start goes on"));
}

void UsbDmxInterface::readPending() {
    while (port_.isOpen() && port_.bytesAvailable() > 0) {
        const QByteArray got = port_.read(kReadChunk);
        if (got.isEmpty())
            break;
        received_ += got.size();
        replies_.append(got);
        if (replies_.size() > kKeptReplies)
            replies_ = replies_.right(kKeptReplies);
        if (const QString fw = FirmwareOfReply(replies_); !fw.isEmpty()) {
            firmware_ = fw;
            replies_.clear();
        }
        if (logLevel() > 0 && (received_ <= 1024 || logLevel() > 1))
            Log(QStringLiteral("Got ") + QString::fromLatin1(HexDump(got.left(1024))));
    }
}

bool UsbDmxInterface::SendUniverse(const std::uint8_t* universe) {
    std::copy(universe, universe + kUniverseSize, universe_.begin());
    const QByteArray data = UniverseData(universe);
    if (!open_)
        return false;
    const auto n = static_cast<int>(kUniverseSize);
    const int low = (n + 1) % 256;
    const int high = (n + 1) / 256;
    const QByteArray message = FrameUsbMessage(kLabelSendDmx, data);
    bool ok = true;
    if (lost_ || gone()) {
        lost();
        reportLost();
        ok = false;
    } else {
        writeFrame(message);
    }
    if (logLevel() > 0) {
        const QString dump = QString::fromLatin1(HexDump(data));
        Log(QStringLiteral("Sent: ") + QString::number(low) + QLatin1Char('(') +
            QStringLiteral("%1").arg(low, 2, 16, QLatin1Char('0')).toUpper() +
            QStringLiteral(") ") + QString::number(high) + QLatin1Char(' ') + dump);
        if (logLevel() > 1)
            Log(QStringLiteral("Sent: ") + QString::fromLatin1(HexDump(message)));
    }
    return ok;
}

void UsbDmxInterface::writeFrame(const QByteArray& frame) {
    // While the interface has not taken the last frame, only the newest
    // universe matters: it replaces any that waits, and goes when the port
    // has written what it holds.
    if (port_.bytesToWrite() > 0) {
        if (waiting_.isEmpty() && logLevel() > 0)
            Log(QStringLiteral("USB DMX: the interface takes no data for now; the newest "
                               "universe goes when it does"));
        waiting_ = frame;
        return;
    }
    port_.write(frame);
    port_.flush();
}

void UsbDmxInterface::writeNext() {
    if (waiting_.isEmpty() || port_.bytesToWrite() > 0 || !port_.isOpen())
        return;
    const QByteArray next = std::exchange(waiting_, QByteArray());
    port_.write(next);
    port_.flush();
}

void UsbDmxInterface::lost() {
    if (lost_)
        return;
    lost_ = true;
    waiting_.clear();
    if (logLevel() > 0)
        Log(QStringLiteral("USB DMX: the interface went away (") + portName_ + QLatin1Char(')'));
    port_.close();
    lookAgain_.start();
}

void UsbDmxInterface::reportLost() {
    // Told once per loss: a modal box on every DMX item after the interface
    // went away would hold up the rest of the show. The log has each one.
    if (logLevel() > 0)
        Log(QStringLiteral("USB DMX: not sent, the interface is gone (") + portName_ +
            QLatin1Char(')'));
    if (lostReported_)
        return;
    lostReported_ = true;
    ask(DmxLostTitle(), DmxLostText(), MsgKind::Error, BtnOk, BtnOk);
}

void UsbDmxInterface::lookAgain() {
    if (!lost_ || !open_) {
        lookAgain_.stop();
        return;
    }
    const QString name = currentPortName();
    if (name.isEmpty())
        return;
    portName_ = name;
    reportDriverErrors_ = false; // nothing to tell the operator until it works
    const bool opened = openPort() && !gone();
    reportDriverErrors_ = true;
    if (!opened) {
        port_.close();
        return;
    }
    lost_ = false;
    lostReported_ = false;
    lookAgain_.stop();
    // The start-up messages again, then the universe held now, without
    // waiting: the answers are read as they come.
    port_.write(FrameUsbMessage(kLabelSendDmx, QByteArray(1, '\0')) +
                FrameUsbMessage(kLabelGetParameters, QByteArray(2, '\0')) +
                FrameUsbMessage(kLabelSendDmx, UniverseData(universe_.data())));
    port_.flush();
    if (logLevel() > 0)
        Log(QStringLiteral("USB DMX: the interface is back (") + portName_ +
            QStringLiteral("); the universe was sent again"));
}

void UsbDmxInterface::portError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError)
        return;
    if (port_.isOpen() && !gone()) {
        // A write that cannot go out now (the interface's buffer is full)
        // is not a lost device: it goes when the interface reads again.
        if (logLevel() > 1)
            Log(QStringLiteral("USB DMX port: ") + port_.errorString());
        port_.clearError();
        return;
    }
    if (logLevel() > 0)
        Log(QStringLiteral("USB DMX port error: ") + port_.errorString());
    // Closed here, so that its descriptor does not keep signalling.
    if (open_)
        lost();
}

} // namespace tessaly::lighting
