#include "lighting/DmxOutput.h"

#include <QHostAddress>

#include "core/Log.h"
#include "core/Wait.h"
#include "lighting/ArtNetSocket.h"
#include "lighting/UsbDmxInterface.h"

namespace tessaly::lighting {

namespace {
// Nodes that do not hear from us for a few seconds may time out and go
// dark; the universe is sent again this often while Art-Net is the output.
constexpr int kRefreshMs = 1000;
// After the first answer to a poll, the others get this long to come in.
constexpr int kMorePollAnswersMs = 300;
// A poll list longer than this is someone flooding the port, not a rig.
constexpr int kMaxNodes = 256;
} // namespace

DmxOutput::DmxOutput(QObject* parent) : DmxOutput(Ports{}, parent) {}

DmxOutput::DmxOutput(const Ports& ports, QObject* parent) : QObject(parent), ports_(ports) {
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &DmxOutput::refresh);
}

DmxOutput::~DmxOutput() {
    close();
}

bool DmxOutput::start(bool usb, const QString& interfaceText, const QString& devicePath) {
    usb_ = usb;
    interfaceText_ = interfaceText;
    devicePath_ = devicePath;
    open_ = false;
    if (interfaceText_.isEmpty())
        return false;
    if (usb_)
        return chooseUsbNow();
    createArtNet();
    if (!isArtNetAddress(interfaceText_.trimmed())) {
        // No output rather than sends to another address: DMX cues say so.
        if (logLevel() > 0)
            Log(QStringLiteral("ArtNet node address \"") + interfaceText_ +
                QStringLiteral("\" is not four numbers: no DMX output"));
        return false;
    }
    interfaceText_ = interfaceText_.trimmed();
    open_ = true;
    refresh_.start();
    return open_;
}

bool DmxOutput::chooseUsb() {
    if (usb_ && open_ && usbDevice_ && usbDevice_->isOpen())
        return true;
    return chooseUsbNow();
}

bool DmxOutput::chooseUsbNow() {
    usb_ = true;
    refresh_.stop();
    freeArtNet();
    open_ = false;
    if (usbDevice_)
        usbDevice_->Close();
    usbDevice_ = std::make_unique<UsbDmxInterface>();
    usbDevice_->setDevicePath(devicePath_);
    usbDevice_->setTimeoutMs(ports_.usbTimeoutMs);
    if (usbDevice_->Find()) {
        interfaceText_ = usbDevice_->description();
        open_ = usbDevice_->Open();
    }
    return open_;
}

bool DmxOutput::chooseArtNet() {
    // Already the output: its node and the refresh go on.
    if (!usb_ && artNet_)
        return true;
    usb_ = false;
    if (usbDevice_)
        usbDevice_->Close();
    interfaceText_.clear();
    open_ = false;
    if (!artNet_)
        createArtNet();
    return artNet_ != nullptr;
}

void DmxOutput::chooseNone() {
    blackout();
    refresh_.stop();
    freeArtNet();
    if (usbDevice_)
        usbDevice_->Close();
    usb_ = false;
    interfaceText_.clear();
    open_ = false;
}

bool DmxOutput::setArtNetAddress(const QString& text) {
    if (usb_ || !isArtNetAddress(text))
        return false;
    if (!artNet_)
        createArtNet();
    interfaceText_ = text;
    open_ = true;
    refresh_.start();
    return true;
}

QList<ArtNode> DmxOutput::poll(int firstAnswerTimeoutMs) {
    if (usb_ || !artNet_)
        chooseArtNet();
    nodes_.clear();
    pollAnswered_ = false;
    if (!artNet_->DoArtPoll(QHostAddress(ports_.pollAddress)))
        return nodes_;
    if (WaitUntil([this] { return pollAnswered_; }, firstAnswerTimeoutMs))
        Wait(kMorePollAnswersMs);
    return nodes_;
}

void DmxOutput::addNode(const ArtNode& node) {
    pollAnswered_ = true;
    for (const ArtNode& known : nodes_)
        if (known.address == node.address)
            return;
    if (nodes_.size() >= kMaxNodes)
        return;
    nodes_.append(node);
    if (logLevel() > 0)
        Log(QStringLiteral("ArtNet node: ") + node.address + QLatin1Char(' ') + node.shortName);
    emit nodeFound(node);
}

bool DmxOutput::sendUniverse(const std::uint8_t* universe) {
    std::copy(universe, universe + kUniverseSize, universe_.begin());
    if (!open_)
        return false;
    return sendCurrent();
}

bool DmxOutput::sendCurrent() {
    if (usb_)
        return usbDevice_ && usbDevice_->SendUniverse(universe_.data());
    // Art-Net sends that cannot go (no socket, no valid address) fail
    // without a box; the log has them.
    const bool sent = artNet_ && artNet_->SendArtDMX(interfaceText_, 0, 0, universe_.data());
    if (!sent && logLevel() > 0)
        Log(QStringLiteral("ArtNet DMX not sent to ") + interfaceText_);
    return sent;
}

void DmxOutput::refresh() {
    if (open_ && !usb_ && artNet_)
        artNet_->SendArtDMX(interfaceText_, 0, 0, universe_.data());
}

void DmxOutput::blackout() {
    universe_.fill(0);
    if (onBlackout_)
        onBlackout_();
    if (open_)
        sendCurrent();
}

void DmxOutput::close() {
    refresh_.stop();
    freeArtNet();
    if (usbDevice_)
        usbDevice_->Close();
    open_ = false;
}

bool DmxOutput::createArtNet() {
    artNet_ = std::make_unique<ArtNetSocket>(ports_.artNetBind, ports_.artNetDest);
    connect(artNet_.get(), &ArtNetSocket::nodeFound, this, &DmxOutput::addNode);
    artNet_->Create();
    return true;
}

void DmxOutput::freeArtNet() {
    artNet_.reset();
}

} // namespace tessaly::lighting
