/*
 * Runs the plot dialog. prepare() checks the cue's file, opens the playback stream and starts a
 * ScanThread whose peak reports fill peaks_. exec() then shows the dialog until it closes. The
 * canvas reads the window's state directly and sends mouse presses back through setStartAtX() and
 * setStopAtX(). Each start or stop change re-arms the playback stop point, sets outcome_.changed
 * and emits signals. framesPerColumn_ is nonzero only between a successful prepare() and
 * shutDown(), and painting, the timer and every marker handler do nothing while it is 0. done()
 * and the destructor both run shutDown().
 */
#include "editor/plot/PlotWindow.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "audio/sources/FileSource.h"
#include "core/Prompter.h"
#include "editor/plot/PlotPlayback.h"
#include "editor/plot/PlotScale.h"
#include "editor/plot/ScanThread.h"
#include "playback/SoundLoader.h"
#include "show/MediaPath.h"

namespace tessaly::editor::plot {

// The waveform and its markers; mouse presses set the start and stop points.
class PlotCanvas final : public QWidget {
public:
    // The fixed size matches the plot dimensions, so column x maps to peaks_[x]. The opaque
    // attribute holds because paintEvent fills the whole rect.
    explicit PlotCanvas(PlotWindow& window) : QWidget(&window), window_(window) {
        setFixedSize(PlotWindow::kPlotWidth, PlotWindow::kPlotHeight);
        setToolTip(QStringLiteral("Left button for Start, Right for Stop"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    // dragMode_ remembers which button went down (1 start, 2 stop), so later moves keep dragging
    // that same marker. Any release resets it to 0.
    void mousePressEvent(QMouseEvent* e) override {
        const int x = static_cast<int>(e->position().x());
        if (e->button() == Qt::LeftButton) {
            window_.dragMode_ = 1;
            window_.setStartAtX(x);
        } else if (e->button() == Qt::RightButton) {
            window_.dragMode_ = 2;
            window_.setStopAtX(x);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int x = static_cast<int>(e->position().x());
        if (window_.dragMode_ == 1)
            window_.setStartAtX(x);
        else if (window_.dragMode_ == 2)
            window_.setStopAtX(x);
    }
    void mouseReleaseEvent(QMouseEvent*) override { window_.dragMode_ = 0; }

private:
    void marker(QPainter& p, std::int64_t frame, const QColor& colour, int textY);

    PlotWindow& window_;
};

void PlotCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // A frames-per-column of 0 means nothing is prepared, or it was shut down, so only black is
    // drawn.
    const std::int64_t fpc = window_.framesPerColumn_;
    if (fpc == 0)
        return;
    // The left peak grows up from the midline, and the right peak grows down from two pixels below
    // it.
    const int h = height() / 2;
    p.setPen(QColor(0, 255, 0));
    const auto& peaks = window_.peaks_;
    for (int x = 0; x < static_cast<int>(peaks.size()) && x < width(); ++x) {
        const ColumnPeaks& c = peaks[static_cast<std::size_t>(x)];
        // Peaks above 1.0 are capped at the half height. For example, with h 100 and a peak of
        // 0.456, the line is 45 pixels.
        const int up = static_cast<int>(std::trunc(std::min(c.leftPeak(), 1.0f) * h));
        const int down = static_cast<int>(std::trunc(std::min(c.rightPeak(), 1.0f) * h));
        if (up > 0)
            p.drawLine(x, h, x, h - up);
        if (down > 0)
            p.drawLine(x, h + 2, x, h + 2 + down);
    }
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    // The time texts sit in rows so they don't overlap: position at 0, start at 12, stop at 24,
    // mark at 36.
    marker(p, window_.start_, QColor(0, 255, 255), 12);
    marker(p, window_.stop_, QColor(255, 255, 0), 24);
    // The position is -1 while nothing is open; clamping draws it at the left edge.
    marker(p, std::max<std::int64_t>(window_.positionFrame(), 0), Qt::white, 0);
    // mark_ is -1 until Mark is pressed, and Test resets it.
    if (window_.mark_ >= 0)
        marker(p, window_.mark_, QColor(0, 255, 0), 36);
}

void PlotCanvas::marker(QPainter& p, std::int64_t frame, const QColor& colour, int textY) {
    const int x = xOfFrame(frame, window_.framesPerColumn_);
    p.setPen(colour);
    p.drawLine(x, 0, x, height());
    const int tx = markerTextX(x, width());
    // Each label gets a 60-pixel box, which markerTextX() allows for near the right edge.
    p.drawText(QRect(tx, textY, 60, p.fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop,
               timeText(frame));
}

namespace {

// Creates a child button with fixed geometry. autoDefault is off so that a focused button does not
// become the dialog's default for Enter.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& r,
                    const QString& hint = {}, const char* colour = nullptr) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    if (colour)
        b->setStyleSheet(
            QStringLiteral("background-color: %1; color: black;").arg(QLatin1String(colour)));
    return b;
}

void tellError(const QString& text) {
    tell(QLatin1String(kPlotTitle), text, MsgKind::Error);
}

} // namespace

PlotWindow::PlotWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QLatin1String(kPlotTitle));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(488, 252);
    buildControls();
    timer_ = new QTimer(this);
    // The 100 ms tick only repaints, which moves the play position marker. It starts in prepare()
    // and stops in shutDown().
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &PlotWindow::onTimer);
}

PlotWindow::~PlotWindow() {
    shutDown();
}

void PlotWindow::buildControls() {
    canvas_ = new PlotCanvas(*this);
    canvas_->setObjectName(QStringLiteral("PB"));
    canvas_->move(6, 6);
    const int y = 216, bh = 28;
    const QString setStart = QStringLiteral("Set Start time");
    const QString setEnd = QStringLiteral("Set End time");
    connect(button(this, "startleft", QStringLiteral("<"), {6, y, 24, bh}, setStart, "aqua"),
            &QPushButton::clicked, this, &PlotWindow::startLeftClick);
    connect(button(this, "startright", QStringLiteral(">"), {31, y, 24, bh}, setStart, "aqua"),
            &QPushButton::clicked, this, &PlotWindow::startRightClick);
    connect(button(this, "stopleft", QStringLiteral("<"), {60, y, 24, bh}, setEnd, "yellow"),
            &QPushButton::clicked, this, &PlotWindow::stopLeftClick);
    connect(button(this, "stopright", QStringLiteral(">"), {85, y, 24, bh}, setEnd, "yellow"),
            &QPushButton::clicked, this, &PlotWindow::stopRightClick);
    btnTest_ = button(this, "btntest", QStringLiteral("&Test"), {116, y, 52, bh});
    connect(btnTest_, &QPushButton::clicked, this, &PlotWindow::btnTestClick);
    btnMark_ = button(this, "btnMark", QStringLiteral("&Mark"), {171, y, 52, bh},
                      QStringLiteral("Copy position to clipboard"));
    connect(btnMark_, &QPushButton::clicked, this, &PlotWindow::btnMarkClick);
    btnStop_ = button(this, "btnStop", QStringLiteral("&Stop"), {226, y, 52, bh});
    connect(btnStop_, &QPushButton::clicked, this, &PlotWindow::btnStopClick);
    loopCheck_ = new QCheckBox(QStringLiteral("Loop"), this);
    loopCheck_->setObjectName(QStringLiteral("loopcheck"));
    loopCheck_->setGeometry(284, y, 56, bh);
    // Loop changes what happens at the stop point, so the notification is re-armed at once. Vamp
    // only marks the outcome changed.
    connect(loopCheck_, &QCheckBox::clicked, this, [this] {
        markChanged();
        updateStopPoint();
    });
    vampCheck_ = new QCheckBox(QStringLiteral("Vamp"), this);
    vampCheck_->setObjectName(QStringLiteral("vampcheck"));
    vampCheck_->setGeometry(342, y, 60, bh);
    connect(vampCheck_, &QCheckBox::clicked, this, [this] { markChanged(); });
    connect(button(this, "btnClose", QStringLiteral("&Close"), {424, y, 58, bh},
                   QStringLiteral("Save and Close")),
            &QPushButton::clicked, this, &PlotWindow::btnCloseClick);
}

bool PlotWindow::prepare(const PlotFields& fields) {
    // Everything from an earlier run is cleared first, so the same window can be prepared again.
    shutDown();
    outcome_ = PlotOutcome{};
    outcome_.startText = fields.startText;
    outcome_.stopText = fields.stopText;
    outcome_.loop = fields.loop;
    outcome_.vamp = fields.vamp;
    // Blank columns draw nothing until the scan reports.
    peaks_.assign(kPlotWidth, ColumnPeaks{});
    scannedColumns_ = 0;
    scanDone_ = false;
    mark_ = -1;
    dragMode_ = 0;

    const QString name = fields.fileName.trimmed();
    const QString cantPlay =
        QLatin1String(kCantPlayFile) + QStringLiteral("\n\rFile name: ") + fields.fileName;
    // Network streams are refused before any attempt to resolve them as files.
    if (audio::isNetworkAddress(name.toStdString())) {
        tellError(QLatin1String(kNetworkStream));
        return false;
    }
    const QString path =
        name.isEmpty() ? QString() : show::resolveMediaFile(name, fields.cueFolder);
    if (path.isEmpty()) {
        tellError(cantPlay);
        return false;
    }
    // The scan's own decoder, opened here so that a file that cannot be read
    // is refused before anything starts.
    std::unique_ptr<audio::Source> decoder;
    ScanThread::Opener openSecond;
    for (const playback::Decoder kind :
         playback::decoderChain(QStringLiteral(".") + QFileInfo(path).suffix())) {
        if (kind == playback::Decoder::Cd)
            break; // a CD track is read, not plotted
        audio::AudioError err = audio::AudioError::Ok;
        decoder = playback::openDecoder(kind, path.toStdString(), false, err);
        if (decoder) {
            // A second decoder shares the scan of a sound that seeks at once
            // (a synthesised MIDI file would render up to the half first).
            if (kind != playback::Decoder::Midi)
                openSecond = [kind, file = path.toStdString()] {
                    audio::AudioError e = audio::AudioError::Ok;
                    return playback::openDecoder(kind, file, false, e);
                };
            break;
        }
    }
    // Plotting needs seeking and a known length, so a decoder lacking either is refused as
    // unplayable.
    if (!decoder || !decoder->canSeek() || decoder->lengthFrames() < 0) {
        tellError(cantPlay);
        return false;
    }
    lengthFrames_ = decoder->lengthFrames();
    // A sound shorter than one minimal column cannot be drawn; for example, 500 frames is below
    // 882.
    if (lengthFrames_ < kMinFramesPerColumn) {
        tellError(QLatin1String(kTooShort));
        return false;
    }
    // Without a playback object the plot still shows, with Test, Mark and Stop disabled through
    // playbackOpen_.
    if (playback_) {
        playbackOpen_ = playback_->open(path);
        if (!playbackOpen_) {
            tellError(cantPlay);
            return false;
        }
    }
    // Set only after every check has passed; from here a nonzero value enables the marker
    // handlers.
    framesPerColumn_ = plot::framesPerColumn(lengthFrames_, kPlotWidth);

    const std::int64_t start = framesOfText(fields.startText);
    // A missing start (-1) clamps to 0, and a start past the end clamps to the end.
    start_ = std::clamp<std::int64_t>(start, 0, lengthFrames_);
    const std::int64_t stop = framesOfText(fields.stopText);
    // A missing or zero stop means the end. A stop past the end is kept as typed, and
    // setStopPoint() then arms nothing, so Test plays to the end.
    stop_ = stop <= 0 ? lengthFrames_ : stop;
    loopCheck_->setChecked(fields.loop);
    vampCheck_->setChecked(fields.vamp);
    btnTest_->setEnabled(playbackOpen_);
    btnMark_->setEnabled(playbackOpen_);
    btnStop_->setEnabled(playbackOpen_);
    // Arms the stop point for the loaded times before any Test.
    updateStopPoint();

    scan_ = std::make_unique<ScanThread>(std::move(decoder), kPlotWidth, framesPerColumn_, nullptr,
                                         std::move(openSecond));
    // Reports of an earlier scan may still be queued: only this one's count.
    const int generation = ++scanGeneration_;
    connect(scan_.get(), &ScanThread::scanned, this,
            [this, generation](const WaveformSnapshot& snapshot) {
                if (generation == scanGeneration_)
                    onScanned(snapshot);
            });
    // The generation is taken before start(), so reports of this scan are never dropped as stale.
    scan_->start();
    timer_->start();
    // Set only on full success; every early return leaves opened false and exec() unrun.
    outcome_.opened = true;
    canvas_->update();
    return true;
}

PlotOutcome PlotWindow::runFor(const PlotFields& fields) {
    // On failure the outcome carries opened false and the fields' own texts.
    if (prepare(fields))
        exec();
    return outcome_;
}

void PlotWindow::shutDown() {
    // Stops repaints, then cancels and destroys the scan, then closes playback. framesPerColumn_
    // at 0 makes painting and the marker handlers do nothing.
    timer_->stop();
    if (scan_) {
        scan_->cancel();
        scan_.reset(); // waits for the read in progress
    }
    framesPerColumn_ = 0;
    if (playback_ && playbackOpen_)
        playback_->close();
    playbackOpen_ = false;
    // Filling rather than clearing keeps peaks_ at the plot width, so the canvas index stays in
    // range.
    std::fill(peaks_.begin(), peaks_.end(), ColumnPeaks{});
}

// Accept, reject and the window's close button all pass through here, so any way of closing stops
// the scan and playback.
void PlotWindow::done(int result) {
    shutDown();
    QDialog::done(result);
}

bool PlotWindow::scanRunning() const {
    return scan_ && scan_->isRunning();
}

std::int64_t PlotWindow::positionFrame() const {
    if (!playback_ || !playbackOpen_)
        return -1;
    return playback_->positionFrames();
}

void PlotWindow::onScanned(const WaveformSnapshot& snapshot) {
    if (!scan_ || framesPerColumn_ == 0)
        return; // a late report of a scan that was cancelled
    // Each report holds all columns so far. resize pads or cuts it to the plot width, so
    // paintEvent indexes within bounds.
    peaks_ = snapshot.columns;
    peaks_.resize(kPlotWidth);
    scannedColumns_ = snapshot.complete;
    canvas_->update();
    if (snapshot.done) {
        scanDone_ = true;
        emit scanFinished();
    }
}

void PlotWindow::onTimer() {
    if (framesPerColumn_ != 0)
        canvas_->update();
}

void PlotWindow::markChanged() {
    outcome_.changed = true;
    emit timesChanged();
}

// The start is stored as given, even past the stop. In that case setStopPoint() arms nothing and
// Test plays to the end.
void PlotWindow::setStart(std::int64_t frame) {
    start_ = frame;
    outcome_.startText = timeText(start_);
    emit startTextChanged(outcome_.startText);
    updateStopPoint();
    markChanged();
    canvas_->update();
}

// The stop is likewise unchecked against the start. Both setters go through the same order: text,
// signal, stop point, changed flag, repaint.
void PlotWindow::setStop(std::int64_t frame) {
    stop_ = frame;
    outcome_.stopText = timeText(stop_);
    emit stopTextChanged(outcome_.stopText);
    updateStopPoint();
    markChanged();
    canvas_->update();
}

void PlotWindow::updateStopPoint() {
    if (playback_ && playbackOpen_)
        playback_->setStopPoint(stop_, start_, loopCheck_->isChecked());
}

void PlotWindow::setStartAtX(int x) {
    if (framesPerColumn_ != 0)
        setStart(frameAtX(x, framesPerColumn_, lengthFrames_));
}

void PlotWindow::setStopAtX(int x) {
    if (framesPerColumn_ != 0)
        setStop(frameAtX(x, framesPerColumn_, lengthFrames_));
}

void PlotWindow::startLeftClick() {
    // For example, start 1000 with step 882 gives 118; start 500 gives 0.
    if (framesPerColumn_ != 0)
        setStart(nudgeStartLeft(start_, stop_, framesPerColumn_));
}

void PlotWindow::startRightClick() {
    if (framesPerColumn_ != 0)
        setStart(nudgeStartRight(start_, framesPerColumn_, lengthFrames_));
}

void PlotWindow::stopLeftClick() {
    if (framesPerColumn_ != 0)
        setStop(nudgeStopLeft(stop_, framesPerColumn_));
}

void PlotWindow::stopRightClick() {
    if (framesPerColumn_ != 0)
        setStop(nudgeStopRight(stop_, framesPerColumn_, lengthFrames_));
}

void PlotWindow::btnTestClick() {
    if (!playback_ || !playbackOpen_)
        return;
    mark_ = -1;
    // Re-arms the stop point with the current start, stop and Loop state just before playing from
    // start_.
    updateStopPoint();
    int code = 0;
    if (!playback_->play(start_, code))
        tellError(QStringLiteral("Error code: %1").arg(code));
    canvas_->update();
}

void PlotWindow::btnMarkClick() {
    // A position of -1 (nothing open) leaves the mark and clipboard unchanged.
    const std::int64_t pos = positionFrame();
    if (pos < 0)
        return;
    mark_ = pos;
    if (QClipboard* clip = QApplication::clipboard())
        clip->setText(timeText(mark_));
    canvas_->update();
}

void PlotWindow::btnStopClick() {
    if (playback_ && playbackOpen_)
        playback_->stop();
}

void PlotWindow::btnCloseClick() {
    // Loop and Vamp reach the outcome only here. Any other close returns them as they came in,
    // although changed may already be set.
    outcome_.closedWithSave = true;
    outcome_.startText = timeText(start_);
    outcome_.stopText = timeText(stop_);
    outcome_.loop = loopCheck_->isChecked();
    outcome_.vamp = vampCheck_->isChecked();
    emit startTextChanged(outcome_.startText);
    emit stopTextChanged(outcome_.stopText);
    // accept() goes through done(), which shuts the scan and playback down.
    accept();
}

} // namespace tessaly::editor::plot
