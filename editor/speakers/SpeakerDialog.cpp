/*
 * Builds the speaker grid dialog: a heading, four row labels and sixteen checkboxes placed by
 * speakerBoxPosition, every box hidden until loadBoxes shows the ones the source and device have.
 * runFor chains heading, load step, modal exec and read-back, so the value it returns carries only
 * bits of boxes that are both visible and ticked. A single-shot 500 ms timer, started when the
 * mouse leaves the dialog, accepts it. Entering the dialog or any child it filters stops that
 * timer again.
 */
#include "editor/speakers/SpeakerDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace tessaly::editor::speakers {

SpeakerDialog::SpeakerDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select Speaker Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(239, 135);

    // Single-shot, so one leave gives at most one accept; leaveEvent restarts it and every Enter
    // stops it.
    closeTimer_ = new QTimer(this);
    closeTimer_->setInterval(500);
    closeTimer_->setSingleShot(true);
    connect(closeTimer_, &QTimer::timeout, this, &SpeakerDialog::closeTimerFired);

    heading_ = new QLabel(QStringLiteral("Sound channels"), this);
    heading_->setObjectName(QStringLiteral("chancnt"));
    heading_->setGeometry(66, 0, 170, 18);
    // Enter events on the heading, row labels and boxes reach eventFilter, which stops the close
    // timer while the mouse is over them.
    heading_->installEventFilter(this);
    const char* const rows[] = {"Front", "Center", "Rear", "7.1 side"};
    for (int r = 0; r < 4; ++r) {
        auto* label = new QLabel(QLatin1String(rows[r]), this);
        // Row r sits at y = (r + 1) * 26 - 5, the same formula speakerBoxPosition uses, so label r
        // lines up with the boxes of output pair r (r = 0 gives y 21, like box 0).
        label->setGeometry(6, (r + 1) * 26 - 5, 56, 20);
        label->installEventFilter(this);
    }
    for (int i = 0; i < kSpeakerBoxes; ++i) {
        auto* b = new QCheckBox(this);
        b->setObjectName(QStringLiteral("spkr%1").arg(i));
        // The box's index travels with it as the "tag" property.
        b->setProperty("tag", i);
        const QPoint at = speakerBoxPosition(i);
        b->setGeometry(at.x(), at.y(), 30, 20);
        b->installEventFilter(this);
        // Hidden from the start; only loadBoxes makes boxes visible.
        b->hide();
        boxes_[static_cast<std::size_t>(i)] = b;
    }
}

// exec blocks until the dialog closes (the close timer accepts it), and the boxes are read back
// whatever closed it.
int SpeakerDialog::runFor(int routing, int sourceChannels, int deviceOutputs) {
    setChannelHeading(sourceChannels);
    loadBoxes(routing, sourceChannels, deviceOutputs);
    exec();
    return readBack();
}

void SpeakerDialog::setChannelHeading(int sourceChannels) {
    heading_->setText(channelHeading(sourceChannels, heading_->text()));
}

QString SpeakerDialog::heading() const {
    return heading_->text();
}

void SpeakerDialog::loadBoxes(int routing, int sourceChannels, int deviceOutputs) {
    const BoxSet shown = shownBoxes(sourceChannels, deviceOutputs);
    const BoxSet ticked = tickedBoxes(routing, sourceChannels, deviceOutputs);
    for (int i = 0; i < kSpeakerBoxes; ++i) {
        QCheckBox* b = boxes_[static_cast<std::size_t>(i)];
        b->setChecked(ticked[static_cast<std::size_t>(i)]);
        b->setVisible(shown[static_cast<std::size_t>(i)]);
    }
}

int SpeakerDialog::readBack() const {
    BoxSet ticked{};
    for (int i = 0; i < kSpeakerBoxes; ++i) {
        const QCheckBox* b = boxes_[static_cast<std::size_t>(i)];
        // isVisibleTo: a box counts as shown even while the dialog itself is hidden.
        ticked[static_cast<std::size_t>(i)] = b->isVisibleTo(this) && b->isChecked();
    }
    return routingOf(ticked);
}

void SpeakerDialog::setBox(int box, bool ticked) {
    // Indices outside 0..15 are ignored rather than indexing past the array.
    if (box >= 0 && box < kSpeakerBoxes)
        boxes_[static_cast<std::size_t>(box)]->setChecked(ticked);
}

bool SpeakerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter)
        closeTimer_->stop();
    // The event is never consumed here; the base class still handles it.
    return QDialog::eventFilter(watched, event);
}

void SpeakerDialog::enterEvent(QEnterEvent* event) {
    closeTimer_->stop();
    QDialog::enterEvent(event);
}

void SpeakerDialog::leaveEvent(QEvent* event) {
    closeTimer_->start();
    QDialog::leaveEvent(event);
}

void SpeakerDialog::closeTimerFired() {
    closeTimer_->stop();
    // accept ends exec in runFor, which then reads the boxes back.
    accept();
}

} // namespace tessaly::editor::speakers
