#include "lighting/UsbDmxInterface.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "lighting/UsbDmxMessage.h"

namespace tessaly::lighting {

namespace {
constexpr quint16 kFtdiVendor = 0x0403;
// Answers are read up to this much per drain: a device that babbles without
// end must not hold the program in the drain.
constexpr qsizetype kDrainLimit = 65536;
// Data waiting for a device that takes none is not piled up beyond this.
constexpr qint64 kWriteBacklogLimit = 8 * 1024;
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
    port_.setReadBufferSize(kDrainLimit);
    connect(&port_, &QSerialPort::errorOccurred, this, &UsbDmxInterface::portError);
    connect(&port_, &QSerialPort::readyRead, this, &UsbDmxInterface::discardInput);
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

bool UsbDmxInterface::Open() {
    open_ = false;
    lostReported_ = false;
    if (serial_.isEmpty() || portName_.isEmpty())
        return false;
    reportDriverErrors_ = true;
    port_.close();
    // Opened by serial number when the interface was listed: another port
    // may have taken its name since.
    if (devicePath_.isEmpty()) {
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            if (info.vendorIdentifier() == kFtdiVendor && !serial_.isEmpty() &&
                info.serialNumber().left(16) == serial_)
                portName_ = info.systemLocation();
    }
    port_.setPortName(portName_);
    if (!port_.open(QIODevice::ReadWrite)) {
        driverError("Open_USB_Device_By_Serial_Number", DriverStatusOf(port_.error()));
        ask(QStringLiteral("USB Device"),
            QStringLiteral("Failed to open DMX interface Serial #: ") + serial_.left(49) +
                QStringLiteral(" - Check Settings"),
            MsgKind::Error, BtnOk, BtnOk);
        if (logLevel() > 0)
            Log(QStringLiteral("D2XX open fail: ") + serial_);
        return false;
    }
    // Reset: whatever either side still held is dropped. The read and write
    // time-outs are timeoutMs_, applied by each wait below.
    if (!port_.clear(QSerialPort::AllDirections))
        driverError("FT_ResetDevice", DriverStatusOf(port_.error()));
    open_ = true;
    sendMessage(kLabelSendDmx, QByteArray(1, '\0'));
    sendMessage(kLabelGetParameters, QByteArray(2, '\0'));
    if (logLevel() > 0)
        Log(QStringLiteral("Output on USBDMX Pro port: ") + serial_ +
            QStringLiteral("  Firmware: ") +
            (firmware_.isEmpty() ? QStringLiteral(".") : firmware_));
    return open_;
}

void UsbDmxInterface::Close() {
    open_ = false;
    port_.close();
}

bool UsbDmxInterface::queueStatusOk() const {
    if (!port_.isOpen())
        return false;
    const auto e = port_.error();
    return e != QSerialPort::ResourceError && e != QSerialPort::DeviceNotFoundError &&
           e != QSerialPort::NotOpenError;
}

void UsbDmxInterface::driverError(const char* operation, int status) {
    if (status == 0 || !reportDriverErrors_)
        return;
    const QString text = QString::fromLatin1(operation) + DriverStatusText(status);
    if (logLevel() > 0)
        Log(QStringLiteral("USB DMX: ") + text);
    ask(QStringLiteral("USB DMX interface"), text, MsgKind::Error, BtnOk, BtnOk);
}

bool UsbDmxInterface::writeAll(const QByteArray& message) {
    if (!queueStatusOk())
        return false;
    if (port_.bytesToWrite() > kWriteBacklogLimit) {
        if (logLevel() > 0)
            Log(QStringLiteral("USB DMX: the interface takes no data; frame dropped"));
        return false;
    }
    port_.clearError();
    if (port_.write(message) != message.size())
        return false;
    port_.flush();
    if (port_.bytesToWrite() > 0)
        WaitUntil([this] { return port_.bytesToWrite() == 0 || !queueStatusOk(); }, timeoutMs_);
    return port_.bytesToWrite() == 0 && queueStatusOk() && port_.error() == QSerialPort::NoError;
}

bool UsbDmxInterface::sendMessage(std::uint8_t label, const QByteArray& data) {
    const QByteArray message = FrameUsbMessage(label, data);
    if (!queueStatusOk()) {
        driverError("FT_GetQueueStatus", DriverStatusOf(port_.error()));
        return false;
    }
    if (!writeAll(message)) {
        driverError("FT_Write",
                    port_.error() == QSerialPort::NoError ? 10 : DriverStatusOf(port_.error()));
        return false;
    }
    if (logLevel() > 0)
        Log(QStringLiteral("Wrote ") + QString::fromLatin1(HexDump(message)) +
            QStringLiteral("for ") + QString::number(message.size()));
    drainReplies();
    return true;
}

void UsbDmxInterface::drainReplies() {
    draining_ = true;
    qsizetype total = 0;
    QByteArray answers;
    while (total < kDrainLimit) {
        WaitUntil([this] { return port_.bytesAvailable() > 0 || !queueStatusOk(); }, timeoutMs_);
        if (!queueStatusOk()) {
            driverError("FT_Read", DriverStatusOf(port_.error()));
            break;
        }
        const QByteArray got = port_.read(kDrainLimit - total);
        if (got.isEmpty())
            break;
        total += got.size();
        if (answers.size() < 1024)
            answers.append(got.left(1024));
        if (logLevel() > 0)
            Log(QStringLiteral("Got ") + QString::fromLatin1(HexDump(got.left(1024))));
    }
    draining_ = false;
    if (total >= kDrainLimit) {
        port_.clear(QSerialPort::Input);
        if (logLevel() > 0)
            Log(QStringLiteral("USB DMX: the interface keeps sending; its answer is cut short"));
    }
    const QString fw = FirmwareOfReply(answers);
    if (!fw.isEmpty())
        firmware_ = fw;
}

bool UsbDmxInterface::SendUniverse(const std::uint8_t* universe) {
    const QByteArray data = UniverseData(universe);
    if (!open_)
        return false;
    const auto n = static_cast<int>(kUniverseSize);
    const int low = (n + 1) % 256;
    const int high = (n + 1) / 256;
    const QByteArray message = FrameUsbMessage(kLabelSendDmx, data);
    const bool ok = sendRaw(message);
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

bool UsbDmxInterface::sendRaw(const QByteArray& message) {
    if (writeAll(message))
        return true;
    if (!queueStatusOk())
        reportLost();
    return false;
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

void UsbDmxInterface::portError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError)
        return;
    if (logLevel() > 0)
        Log(QStringLiteral("USB DMX port error: ") + port_.errorString());
    // A device that went away (unplugged, or the far end of a terminal
    // closed) is closed here, so its descriptor does not keep signalling.
    if (error == QSerialPort::ResourceError && port_.isOpen()) {
        port_.close();
        port_.setPortName(portName_);
    }
}

void UsbDmxInterface::discardInput() {
    if (draining_)
        return;
    // Nothing the interface says between messages matters; it is read so
    // that it does not pile up.
    const QByteArray got = port_.readAll();
    if (logLevel() > 1 && !got.isEmpty())
        Log(QStringLiteral("Got ") + QString::fromLatin1(HexDump(got.left(1024))));
}

} // namespace tessaly::lighting
