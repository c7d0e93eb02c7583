#pragma once
// The About box: product name, version and this machine's network address.
#include <QDialog>
#include <QString>

namespace tessaly {

// The first IPv4 address that is not the loopback one, else 127.0.0.1.
QString localIpAddress();
// The lines the box shows.
QStringList aboutLines();

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};

} // namespace tessaly
