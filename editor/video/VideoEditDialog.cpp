/*
 * Edits a video cue's timing or shape over a live preview. build makes the widgets once; runFor
 * resets the outcome, loads the cue through showFor, runs modally and stops playback afterwards.
 * Times are tenths of a second: slider values, captions and goPosition, whose seek divides by 10.
 * While playing, a 40 ms timer polls the player to move the position bar and to loop or pause at
 * the end mark. closeClicked fills outcome_; any other way of closing returns outcome_ as reset,
 * with only the duration set.
 */
#include "editor/video/VideoEditDialog.h"

#include <cmath>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "audio/sources/MediaDuration.h"
#include "editor/video/ShapePanel.h"
#include "editor/video/VideoPreview.h"
#include "mediaslot/MediaSlot.h"

namespace tessaly::editor::video {

namespace {

// Poll interval while playing; twice this is the wait before reading the position after a pause or
// a step.
constexpr int kTickMs = 40;

QSlider* bar(QWidget* parent, const char* name, const QString& hint, const QString& thumb) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setToolTip(hint);
    // An empty thumb colour keeps the default look (the position bar); otherwise the handle gets
    // that colour.
    if (!thumb.isEmpty())
        s->setStyleSheet(QStringLiteral("QSlider::handle:horizontal { background: %1; width: 10px;"
                                        " margin: -4px 0; }"
                                        "QSlider::groove:horizontal { height: 4px; background: "
                                        "#888; }")
                             .arg(thumb));
    return s;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    // Buttons in a QDialog are auto-default unless told otherwise; without this Enter would press
    // one.
    b->setAutoDefault(false);
    return b;
}

int toInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Blank or non-numeric text gives 0, which showFor takes as no stop mark.
    return ok ? v : 0;
}

} // namespace

VideoEditDialog::VideoEditDialog(VideoEditMode mode, QWidget* parent)
    : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("videditor"));
    setWindowTitle(mode == VideoEditMode::Timing ? QStringLiteral("Set Timing")
                                                 : QStringLiteral("Set Shape"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    build();
    // The timer only starts through setPlaying(true).
    positionTimer_.setInterval(kTickMs);
    connect(&positionTimer_, &QTimer::timeout, this, &VideoEditDialog::tick);
}

VideoEditDialog::~VideoEditDialog() = default;

void VideoEditDialog::build() {
    auto* root = new QVBoxLayout(this);
    // The picture, 256 x 144 for timing and 345 x 194 for the shape, with
    // the corner dots over it.
    const double scale = logicalDpiX() / 96.0;
    const QSize panel = mode_ == VideoEditMode::Timing ? QSize(256, 144) : QSize(345, 194);
    auto* vidshow = new QWidget(this);
    vidshow->setObjectName(QStringLiteral("vidshow"));
    vidshow->setFixedSize(panel * scale);
    vidshow->setStyleSheet(QStringLiteral("background: black;"));
    media_ = new mediaslot::MediaSlot(this);
    // Without a preview the panel stays black; media_ is still used for seeking and playback.
    if (VideoPreview::available()) {
        preview_ = new VideoPreview(*media_, vidshow);
        preview_->setGeometry(vidshow->rect());
    }
    // Created after the preview, so it is stacked above it.
    dots_ = new ShapePanel(vidshow);
    dots_->setGeometry(vidshow->rect());
    connect(dots_, &ShapePanel::dragged, this, [this] { changed_ = true; });
    root->addWidget(vidshow, 0, Qt::AlignHCenter);

    auto* times = new QGridLayout;
    vidposition_ = bar(this, "vidposition", QStringLiteral("Timeline position"), {});
    startTrackBar_ = bar(this, "startTrackBar", QStringLiteral("Start time"), "aqua");
    endTrackBar_ = bar(this, "endTrackBar", QStringLiteral("End time"), "yellow");
    vidstart_ = new QLabel(QStringLiteral(" 0"), this);
    viddur_ = new QLabel(QStringLiteral("0"), this);
    vidnow_ = new QLabel(QStringLiteral("0"), this);
    startL_ = new QLabel(this);
    endL_ = new QLabel(this);
    vidstart_->setObjectName(QStringLiteral("vidstart"));
    viddur_->setObjectName(QStringLiteral("viddur"));
    vidnow_->setObjectName(QStringLiteral("vidnow"));
    startL_->setObjectName(QStringLiteral("startL"));
    endL_->setObjectName(QStringLiteral("endL"));
    auto* startleft =
        button(this, "startleft", QStringLiteral("<"), QStringLiteral("Set Start time"));
    auto* startright =
        button(this, "startright", QStringLiteral(">"), QStringLiteral("Set Start time"));
    auto* stopleft = button(this, "stopleft", QStringLiteral("<"), QStringLiteral("Set End time"));
    auto* stopright =
        button(this, "stopright", QStringLiteral(">"), QStringLiteral("Set End time"));
    for (QPushButton* b : {startleft, startright, stopleft, stopright})
        b->setFixedWidth(28);
    times->addWidget(vidstart_, 0, 0);
    times->addWidget(vidposition_, 0, 1, 1, 3);
    times->addWidget(viddur_, 0, 4);
    times->addWidget(vidnow_, 1, 2, Qt::AlignHCenter);
    times->addWidget(startleft, 2, 0);
    times->addWidget(startTrackBar_, 2, 1, 1, 2);
    times->addWidget(startright, 2, 3);
    times->addWidget(startL_, 2, 4);
    times->addWidget(stopleft, 3, 0);
    times->addWidget(endTrackBar_, 3, 1, 1, 2);
    times->addWidget(stopright, 3, 3);
    times->addWidget(endL_, 3, 4);
    root->addLayout(times);
    // showFor hides these in shape mode.
    timingOnly_ = {vidposition_, startTrackBar_, endTrackBar_, vidstart_,  viddur_,  vidnow_,
                   startL_,      endL_,          startleft,    startright, stopleft, stopright};

    auto* buttons = new QHBoxLayout;
    btntest_ = button(this, "btntest", QStringLiteral("&Test"), {});
    btnStop_ = button(this, "btnStop", QStringLiteral("&Pause"), {});
    btnMark_ =
        button(this, "btnMark", QStringLiteral("&Step"), QStringLiteral("Step to next frame"));
    loopcheck_ = new QCheckBox(QStringLiteral("Loop"), this);
    loopcheck_->setObjectName(QStringLiteral("loopcheck"));
    btnClose_ =
        button(this, "btnClose", QStringLiteral("&Close"), QStringLiteral("Save and Close"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{btntest_, btnStop_, btnMark_, loopcheck_, btnClose_})
        buttons->addWidget(w);
    root->addLayout(buttons);

    connect(vidposition_, &QSlider::actionTriggered, this, [this](int) {
        // Clicks, drags, keys and the wheel: seek where the bar goes.
        QTimer::singleShot(0, this, [this] {
            if (!playing_)
                goPosition(vidposition_->value());
        });
    });
    // The start mark pushes the position up to it; valueChanged also fires while showFor loads,
    // when loading_ keeps changed_ unset.
    connect(startTrackBar_, &QSlider::valueChanged, this, [this](int v) {
        startL_->setText(QString::number(v));
        if (vidposition_->value() < v)
            vidposition_->setValue(v);
        if (!loading_)
            changed_ = true;
    });
    // The end mark pulls the position down to it, with the same loading rule.
    connect(endTrackBar_, &QSlider::valueChanged, this, [this](int v) {
        endL_->setText(QString::number(v));
        if (vidposition_->value() > v)
            vidposition_->setValue(v);
        if (!loading_)
            changed_ = true;
    });
    connect(startleft, &QPushButton::clicked, this,
            [this] { startTrackBar_->setValue(startTrackBar_->value() - 1); });
    connect(startright, &QPushButton::clicked, this,
            [this] { startTrackBar_->setValue(startTrackBar_->value() + 1); });
    connect(stopleft, &QPushButton::clicked, this,
            [this] { endTrackBar_->setValue(endTrackBar_->value() - 1); });
    connect(stopright, &QPushButton::clicked, this,
            [this] { endTrackBar_->setValue(endTrackBar_->value() + 1); });
    // clicked fires only on user clicks, not on the setChecked in showFor.
    connect(loopcheck_, &QCheckBox::clicked, this, [this] { changed_ = true; });
    connect(btntest_, &QPushButton::clicked, this, &VideoEditDialog::testClicked);
    connect(btnStop_, &QPushButton::clicked, this, &VideoEditDialog::pauseClicked);
    connect(btnMark_, &QPushButton::clicked, this, &VideoEditDialog::stepClicked);
    connect(btnClose_, &QPushButton::clicked, this, &VideoEditDialog::closeClicked);
}

VideoEditOutcome VideoEditDialog::runFor(const VideoEditFields& fields) {
    outcome_ = {};
    showFor(fields);
    exec();
    // Playback stops however the dialog closed.
    media_->stop();
    positionTimer_.stop();
    playing_ = false;
    return outcome_;
}

void VideoEditDialog::showFor(const VideoEditFields& fields) {
    fields_ = fields;
    // Held until the end so slider signals fired while loading do not count as changes.
    loading_ = true;
    const bool timing = mode_ == VideoEditMode::Timing;
    for (QWidget* w : timingOnly_)
        w->setVisible(timing);
    btnStop_->setText(QStringLiteral("&Pause"));
    btnStop_->setEnabled(fields.isVideo);
    btnMark_->setEnabled(fields.isVideo);
    loopcheck_->setEnabled(fields.isVideo);
    // Loop is only ever ticked in timing mode.
    loopcheck_->setChecked(timing && fields.loop);
    long long duration = fields.duration;
    // Opened paused: the preview shows it at the start mark once the dialog
    // is up (in shape mode under the corner dots, with Step for a video).
    if (!fields.mediaPath.isEmpty())
        media_->open(fields.mediaPath);
    if (timing) {
        // The length comes from the file itself.
        if (duration <= 0) {
            const double seconds =
                audio::mediaDurationSeconds(QFile::encodeName(fields.mediaPath).toStdString());
            if (seconds > 0)
                duration = std::llround(seconds * 10);
        }
        const int max = int(std::clamp<long long>(duration, 0, 100000000));
        viddur_->setText(QString::number(max));
        vidstart_->setText(QStringLiteral(" 0"));
        for (QSlider* s : {vidposition_, startTrackBar_, endTrackBar_})
            s->setRange(0, max);
        vidposition_->setValue(0);
        vidnow_->setText(QStringLiteral("0"));
        startTrackBar_->setValue(toInt(fields.startText));
        const int stop = toInt(fields.stopText);
        // A stop of 0 means to the end: the end mark goes to the full length.
        endTrackBar_->setValue(stop == 0 ? max : stop);
        startL_->setText(QString::number(startTrackBar_->value()));
        endL_->setText(QString::number(endTrackBar_->value()));
        // Starts paused at the start mark.
        goPosition(startTrackBar_->value());
    } else {
        viddur_->setText(QStringLiteral("0"));
        vidstart_->setText(QStringLiteral(" 0"));
        // The marks hold the cue's own start and stop, which Close writes
        // back after the file name as they are.
        const int start = std::max(0, toInt(fields.startText));
        const int stop = std::max(0, toInt(fields.stopText));
        for (QSlider* s : {startTrackBar_, endTrackBar_})
            s->setRange(0, std::max(start, stop));
        startTrackBar_->setValue(start);
        endTrackBar_->setValue(stop);
        goPosition(start);
    }
    // The given duration, or in timing mode the one read from the file when none was given.
    outcome_.duration = duration;
    dots_->setShape(fields.shape);
    // Cleared after loading so nothing done while loading counts as a change.
    changed_ = false;
    loading_ = false;
}

void VideoEditDialog::goPosition(int tenths) {
    media_->seek(tenths / 10.0);
    // Only the caption follows; the position bar is left where it is.
    vidnow_->setText(QString::number(tenths));
}

void VideoEditDialog::setPlaying(bool playing) {
    playing_ = playing;
    // Stopping is left to tick, which stops the timer on its next run when playing_ is false.
    if (playing)
        positionTimer_.start();
}

void VideoEditDialog::tick() {
    if (!playing_) {
        positionTimer_.stop();
        return;
    }
    mediaslot::MediaSlot& media = *media_;
    // The small offset keeps a position such as 2.99999995 s at 30 tenths rather than 29.
    const int tenths = int(std::floor(media.position() * 10.0 + 1e-6));
    vidposition_->setValue(tenths);
    vidnow_->setText(QString::number(tenths));
    // The end is reached at or past the end mark, or when the player reports it has ended.
    if (tenths >= endTrackBar_->value() || media.hasEnded()) {
        if (loopcheck_->isChecked()) {
            goPosition(startTrackBar_->value());
            // Looping restarts from the start mark; the timer keeps running.
            media.play();
        } else {
            media.pause();
            btnStop_->setText(QStringLiteral("&Resume"));
            setPlaying(false);
        }
    }
}

void VideoEditDialog::testClicked() {
    btnStop_->setText(QStringLiteral("&Pause"));
    // In shape mode Test hands the dots' shape to testShape and plays nothing in the preview.
    if (mode_ == VideoEditMode::Shape) {
        if (testShape)
            testShape(dots_->shape());
        return;
    }
    goPosition(startTrackBar_->value());
    media_->play();
    setPlaying(true);
}

void VideoEditDialog::pauseClicked() {
    // The button's caption doubles as the play state: "&Pause" means it is not paused.
    const bool pausing = btnStop_->text() == QLatin1String("&Pause");
    if (pausing) {
        media_->pause();
        btnStop_->setText(QStringLiteral("&Resume"));
        setPlaying(false);
        // Where it stopped, which the last look while playing may not have seen.
        if (mode_ == VideoEditMode::Timing)
            showPositionSoon();
    } else {
        // In shape mode resuming plays nothing here; only the player is told.
        if (mode_ == VideoEditMode::Timing)
            media_->play();
        btnStop_->setText(QStringLiteral("&Pause"));
        setPlaying(mode_ == VideoEditMode::Timing);
    }
    if (mode_ == VideoEditMode::Shape && sendToPlayer)
        sendToPlayer(pausing ? QStringLiteral("pause") : QStringLiteral("resume"));
}

void VideoEditDialog::stepClicked() {
    media_->stepFrame();
    // stepFrame moves one frame; the bar is read after the player has had time to land.
    showPositionSoon();
}

void VideoEditDialog::showPositionSoon() {
    // Once the player has landed on its frame, the bar and the caption show it.
    QTimer::singleShot(2 * kTickMs, this, [this] {
        const int tenths = int(std::floor(media_->position() * 10.0 + 1e-6));
        vidposition_->setValue(tenths);
        vidnow_->setText(QString::number(tenths));
    });
}

void VideoEditDialog::closeClicked() {
    media_->stop();
    positionTimer_.stop();
    playing_ = false;
    outcome_.closed = true;
    outcome_.changed = changed_;
    outcome_.start = startTrackBar_->value();
    outcome_.stop = endTrackBar_->value();
    outcome_.loop = loopcheck_->isChecked();
    outcome_.shape = dots_->shape();
    outcome_.fileField = fields_.fileField;
    if (mode_ == VideoEditMode::Shape && sendToPlayer)
        sendToPlayer(QStringLiteral("stop"));
    if (changed_) {
        // The file field keeps its text before the first ';' and gets ";start,stop":
        // "clip.mp4;10,50" with marks 20 and 60 becomes "clip.mp4;20,60".
        const QString file = fields_.fileField.section(QLatin1Char(';'), 0, 0);
        outcome_.fileField = file + QLatin1Char(';') + QString::number(outcome_.start) +
                             QLatin1Char(',') + QString::number(outcome_.stop);
    }
    // accept ends exec in runFor, which returns outcome_.
    accept();
}

} // namespace tessaly::editor::video
