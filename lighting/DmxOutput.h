#pragma once
// The show's DMX output: the USB interface or an Art-Net node, whichever the
// "USB" setting of section "DMX" chose, or none. DMX cues reach it through
// playback::DmxOut; the program's start and end and the Defaults dialog use
// the rest.
//
// For the Defaults dialog (its "USB", "ArtNet" and "None" choices, the
// "Interface" box and "Poll"):
//   chooseUsb()          find and open the USB interface; interfaceText() is
//                        then its description (for the box)
//   chooseArtNet()       switch to Art-Net (creates the socket); no node yet
//   setArtNetAddress(t)  a text with exactly three "." becomes the node's
//                        address and opens the output
//   chooseNone()         blackout, then no output
//   poll()               ArtPoll, waiting (event loop running) up to 5 s for
//                        the first answer and a moment for the others; the
//                        nodes that answered, by address and name
//   usbChosen(), artNetActive(), isOpen(), interfaceText(): the state the
//                        dialog shows, and what Save writes to "USB" and
//                        "ArtPort".
// Every choice acts at once, as the radio buttons do.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "lighting/ArtNetPackets.h"
#include "lighting/UsbDmxMessage.h"
#include "playback/Links.h"

namespace tessaly::lighting {

class ArtNetSocket;
class UsbDmxInterface;

class DmxOutput final : public QObject, public playback::DmxOut {
    Q_OBJECT
public:
    struct Ports {
        quint16 artNetBind = kArtNetPort; // tests move these
        quint16 artNetDest = kArtNetPort;
        QString pollAddress = QStringLiteral("255.255.255.255");
        int usbTimeoutMs = 500;
    };

    explicit DmxOutput(QObject* parent = nullptr);
    explicit DmxOutput(const Ports& ports, QObject* parent = nullptr);
    ~DmxOutput() override;

    // Start-up: with a non-empty interface text, opens the USB interface
    // (usb) or creates the Art-Net socket for the node at that address.
    // devicePath: the "DmxPort" setting (a serial device instead of the
    // FTDI ports found). Returns whether an output is open.
    bool start(bool usb, const QString& interfaceText, const QString& devicePath = {});

    // playback::DmxOut
    bool isOpen() const override { return open_; }
    bool sendUniverse(const std::uint8_t* universe) override;

    // The Defaults dialog (see above).
    bool chooseUsb();
    bool chooseArtNet();
    void chooseNone();
    bool setArtNetAddress(const QString& text);
    QList<ArtNode> poll(int firstAnswerTimeoutMs = 5000);
    QList<ArtNode> nodes() const { return nodes_; }

    bool usbChosen() const { return usb_; }
    bool artNetActive() const { return artNet_ != nullptr; }
    QString interfaceText() const { return interfaceText_; }

    // Shutdown: zeroes and sends the universe once while an output is open.
    void blackout();
    // Frees the outputs (the program's end).
    void close();

    // Called after a blackout zeroed the levels, so that whoever holds the
    // show's universe (the player) zeroes its own copy too.
    void setOnBlackout(std::function<void()> f) { onBlackout_ = std::move(f); }

    // The universe as last sent.
    const std::array<std::uint8_t, kUniverseSize>& universe() const { return universe_; }

signals:
    // A node answered a poll (also after poll() returned: late answers).
    void nodeFound(const tessaly::lighting::ArtNode& node);

private:
    bool chooseUsbNow();
    bool createArtNet();
    void freeArtNet();
    bool sendCurrent();
    void refresh();
    void addNode(const ArtNode& node);

    Ports ports_;
    std::unique_ptr<UsbDmxInterface> usbDevice_;
    std::unique_ptr<ArtNetSocket> artNet_;
    QString devicePath_;
    QString interfaceText_;
    bool usb_ = true;
    bool open_ = false;
    bool pollAnswered_ = false;
    std::array<std::uint8_t, kUniverseSize> universe_{};
    QList<ArtNode> nodes_;
    QTimer refresh_;
    std::function<void()> onBlackout_;
};

} // namespace tessaly::lighting
