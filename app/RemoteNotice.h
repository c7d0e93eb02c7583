#pragma once
// A notice in the main window for what arrives from the network: what a
// remote sent that could not be done ("Remote message error", "Remote
// position error"), what a video player or the lighting controller reports,
// and their coming and going. It comes from outside, so it never takes the
// keyboard or waits for an answer: the
// notice shows the title and text in one line, and clears itself after a
// few seconds; the same notice again shows a count and starts over.
#include <QLabel>
#include <QTimer>

namespace tessaly {

class RemoteNotice : public QLabel {
    Q_OBJECT
public:
    explicit RemoteNotice(QWidget* parent = nullptr);

    void showNotice(const QString& title, const QString& text);
    // How long a notice stays (kShowMs unless tests say else).
    void setShowTime(int ms) { timer_.setInterval(ms); }

    static constexpr int kShowMs = 8000;

private:
    QTimer timer_;
    QString last_;
    int repeats_ = 0;
};

} // namespace tessaly
