/*
 * Builds the modal About dialog from aboutLines(). The first line becomes a larger bold centred
 * title, and each later line becomes a centred label whose text can be selected. A default Close
 * button accepts the dialog.
 */
#include "app/AboutBox.h"

#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Version.h"

namespace tessaly {

// Returns the first non-loopback IPv4 address in the order QNetworkInterface lists them. IPv6
// addresses are skipped, so a machine with no IPv4 interface shows the fallback.
QString localIpAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

QStringList aboutLines() {
    return {QStringLiteral("Tessaly Premium Plus"),
            QStringLiteral("Version: ") + QString::fromLatin1(kVersion), localIpAddress()};
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const QStringList lines = aboutLines();
    // The constructor relies on index 0 being the product name, and the loop below starts at 1 for
    // that reason.
    auto* product = new QLabel(lines[0], this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    product->setAlignment(Qt::AlignCenter);
    layout->addWidget(product);
    for (int i = 1; i < lines.size(); ++i) {
        auto* l = new QLabel(lines[i], this);
        l->setAlignment(Qt::AlignCenter);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
    }
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignCenter);
}

} // namespace tessaly
