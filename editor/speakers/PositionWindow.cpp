/*
 * Implements a small frameless, always-on-top window with a slider and a time label. It shows
 * where a source is playing and lets the user seek it. HotSlide opens the window at an anchor
 * point, either after the pointer has rested on a button for 500 ms or at once when the button is
 * clicked. The window's hoverEntered and hoverLeft signals drive HotSlide's timer, so the window
 * hides half a second after the pointer leaves it. The setting_ flag marks slider moves made by
 * the code, so that those moves do not seek.
 */
#include "editor/speakers/PositionWindow.h"

#include <algorithm>
#include <cmath>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "core/TimeText.h"

namespace tessaly::editor::speakers {

QString minutesSecondsText(int seconds) {
    // Negative seconds are shown as 00:00.
    return minutesSeconds(std::max(seconds, 0));
}

PositionWindow::PositionWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Position"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("JvPanel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Dark under the cream time text, as the main window's time display.
    panel->setStyleSheet(QStringLiteral("QFrame#JvPanel1 { background-color: #303030; }"));
    panel->setGeometry(0, 0, kWidth, kHeight);
    // The filter is installed on the panel, the slider and the label, so pointer activity over any
    // of them counts as hovering the window.
    panel->installEventFilter(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    slider_ = new QSlider(Qt::Horizontal, panel);
    slider_->setObjectName(QStringLiteral("JvxSlider1"));
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->installEventFilter(this);
    label_ = new QLabel(QStringLiteral("00:00"), panel);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setAlignment(Qt::AlignCenter);
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    label_->setStyleSheet(QStringLiteral("color: #FFFBF0;"));
    label_->installEventFilter(this);
    layout->addWidget(slider_);
    layout->addWidget(label_);

    // While the handle is being dragged, only the text follows the slider. The seek happens once,
    // when the handle is released.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        showValue(value);
        // A click on the track or a key moves it without a drag: seek as well.
        if (!setting_ && !slider_->isSliderDown())
            seek(value);
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] { seek(slider_->value()); });
}

void PositionWindow::popUpAt(const QPoint& topLeft) {
    move(topLeft);
    shown_ = true;
    video_ = source_ && source_->isVideo();
    int maximum = 0, value = 0;
    if (source_) {
        // For video, the length is truncated and the label shows plain seconds. For audio, the
        // length is rounded, so 59.6 s gives a range of 0..60. The position is truncated in both
        // cases.
        if (video_) {
            maximum = static_cast<int>(source_->lengthSeconds());
            value = static_cast<int>(source_->positionSeconds());
        } else {
            maximum = static_cast<int>(std::lround(source_->lengthSeconds()));
            value = static_cast<int>(std::trunc(source_->positionSeconds()));
        }
    }
    // Without setting_, this setValue would seek the source back to the position that was just
    // read from it.
    setting_ = true;
    slider_->setRange(0, std::max(maximum, 0));
    slider_->setValue(value);
    setting_ = false;
    // setValue emits no valueChanged when the value is unchanged, so the label is refreshed here
    // directly.
    showValue(slider_->value());
    show();
    raise();
}

void PositionWindow::hideWindow() {
    hide();
}

void PositionWindow::reset() {
    setting_ = true;
    slider_->setValue(0);
    setting_ = false;
    // The label is set directly so it reads 00:00 even in video mode, and even when the slider was
    // already at 0 and sent no signal.
    label_->setText(QStringLiteral("00:00"));
}

QString PositionWindow::labelText() const {
    return label_->text();
}

void PositionWindow::showValue(int value) {
    const QString text = video_ ? QString::number(value) : minutesSecondsText(value);
    label_->setText(text);
    emit timeTextChanged(text);
}

void PositionWindow::seek(int value) {
    if (source_)
        source_->seekSeconds(value);
    showValue(value);
}

bool PositionWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
        emit hoverEntered();
        break;
    case QEvent::Leave:
        // Only the panel's Leave counts as leaving the window. Moving between the slider and the
        // label does not start the hide timer.
        if (watched->objectName() == QLatin1String("JvPanel1"))
            emit hoverLeft();
        break;
    default:
        break;
    }
    // A press on the panel background, not on the slider or label, hides the window and is
    // consumed.
    if (event->type() == QEvent::MouseButtonPress &&
        watched->objectName() == QLatin1String("JvPanel1")) {
        hideWindow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PositionWindow::enterEvent(QEnterEvent* event) {
    emit hoverEntered();
    QWidget::enterEvent(event);
}

void PositionWindow::leaveEvent(QEvent* event) {
    emit hoverLeft();
    QWidget::leaveEvent(event);
}

void PositionWindow::mousePressEvent(QMouseEvent* event) {
    hideWindow();
    QWidget::mousePressEvent(event);
}

HotSlide::HotSlide(PositionWindow& window, QObject* parent) : QObject(parent), window_(window) {
    timer_ = new QTimer(this);
    // One timer serves both directions. If hover_ is still set when it fires, the window pops up.
    // If it is cleared, the window hides.
    timer_->setInterval(500);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &HotSlide::fire);
    connect(&window_, &PositionWindow::hoverEntered, timer_, &QTimer::stop);
    connect(&window_, &PositionWindow::hoverLeft, this, [this] {
        hover_ = false;
        timer_->start();
    });
}

void HotSlide::buttonEntered() {
    hover_ = true;
    // Leaving the button before 500 ms stops the timer, so the window does not open.
    timer_->start();
}

void HotSlide::buttonLeft() {
    timer_->stop();
}

QPoint HotSlide::windowPlace() const {
    const QPoint a = anchor ? anchor() : QPoint();
    // Centres the window horizontally under the anchor. Without an anchor it goes to x =
    // -kWidth/2, y = 0.
    return {a.x() - PositionWindow::kWidth / 2, a.y()};
}

void HotSlide::buttonClicked() {
    timer_->stop();
    if (window_.isVisible() || (pausedOrStalled && pausedOrStalled()))
        return;
    window_.popUpAt(windowPlace());
}

void HotSlide::fire() {
    timer_->stop();
    if (!hover_) {
        window_.hideWindow();
        if (focusBack)
            focusBack();
        return;
    }
    if (canShow && canShow()) {
        window_.popUpAt(windowPlace());
        // Clearing hover_ means the next firing hides the window unless the button is entered
        // again.
        hover_ = false;
    }
}

} // namespace tessaly::editor::speakers
