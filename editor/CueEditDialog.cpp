/*
 * Drives the cue edit dialog: it fills the widgets from an EditRequest, keeps the controls
 * consistent with each other and with the cue type, and checks the file field when the operator
 * leaves it. prepare loads a request through a CueForm and runs the file check, and openCue then
 * shows the dialog modeless for Insert and modal otherwise. Widget signals go to markModified,
 * which counts an edit only when loading_ is clear and editShown_ is set, so fills made through
 * setForm never count. Each check works on a CueForm read from the widgets, which setForm writes
 * back afterwards. The audio preview hears of level changes, showing and closing.
 */
#include "editor/CueEditDialog.h"
#include "editor/Legibility.h"

#include <cmath>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "editor/preview/AudioPreview.h"
#include "editor/TypeLayout.h"
#include "playback/FileTypes.h"
#include "playback/Levels.h"
#include "show/MediaPath.h"
#include "show/Show.h"

namespace tessaly::editor {
namespace {

// Pairs of a name and its ';'-separated patterns, joined by '|'.
const QString kSoundFilter =
    QStringLiteral("Sound Files|*.WAV;*.MP3;*.WMA;*.OGG;*.MID;*.CDA;*.M3U;*.M4A;*.FLAC;*.AC3;*.AIF;"
                   "*.AIFF");

// "Name|patterns|Name|patterns" as Qt's file dialog wants it: "Name (patterns)"
// per line, with both letter cases since names here are case-sensitive.
QString qtFilter(const QString& pipes) {
    // For example, "Sound Files|*.WAV;*.MP3" becomes "Sound Files (*.WAV *.MP3 *.wav *.mp3)", and
    // several pairs are joined with ";;".
    const QStringList parts = pipes.split(QLatin1Char('|'));
    QStringList lines;
    // Items are read two at a time, so a trailing name without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'));
        const QStringList upper = patterns;
        for (const QString& p : upper)
            if (p.toLower() != p)
                patterns << p.toLower();
        QString name = parts[i];
        // A name that already ends in " (...)" is cut there, so its patterns are not listed twice.
        name = name.section(QLatin1String(" ("), 0, 0);
        lines << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1String(";;"));
}

const QString kTooLong =
    QStringLiteral("Cue file path and name is too long (>120 letters). Please shorten it.");

} // namespace

// Builds the widgets, lets the file field take drops, and watches the main text fields so that
// entering one selects its text. The audio preview is made last, over the built widgets.
CueEditDialog::CueEditDialog(EditorHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("cuefileform"));
    setWindowTitle(QStringLiteral("Cue File"));
    w_.build(this);
    // The stored filter adds an "All Files" pair to the sound list.
    fileFilter_ = kSoundFilter + QStringLiteral("|All Files (*.*)|*");
    w_.Edit2->setAcceptDrops(true);
    w_.Edit2->installEventFilter(this);
    for (QLineEdit* e : {w_.Edit1, w_.MixTime, w_.fadetime, w_.starttime, w_.Stoptime})
        e->installEventFilter(this);
    // Applies the default options, so the type and device lists are filled before anything is
    // connected.
    setOptions(options_);
    connectControls();
    preview_ = new preview::AudioPreview(*this, w_);
}

void CueEditDialog::setPlayback(preview::PreviewHost* host) {
    preview_->setHost(host);
}

void CueEditDialog::ShowVol(int mrow) {
    preview_->ShowVol(mrow);
}

CueEditDialog::~CueEditDialog() {
    // Taking the dialog down takes the keyboard focus out of its fields: their
    // handlers (the file field's checks) must not run on a dialog half gone.
    for (QObject* child : findChildren<QObject*>())
        child->blockSignals(true);
}

// Does nothing unless the dialog is shown. Every child's signals are blocked around done(), so
// field handlers such as the file check do not run while it closes, and unblocked afterwards so a
// later opening works.
void CueEditDialog::closeForShutdown() {
    if (!isVisible())
        return;
    preview_->dialogClosing();
    // No questions and nothing saved: the program is ending.
    editShown_ = false;
    editModified_ = false;
    closeAllowed_ = true;
    for (QObject* child : findChildren<QObject*>())
        child->blockSignals(true);
    QDialog::done(QDialog::Rejected);
    for (QObject* child : findChildren<QObject*>())
        child->blockSignals(false);
}

// Refills the type and device lists from new options under loading_, so the refill does not count
// as an edit. Each list keeps its selected index while that index is still in range and falls back
// to item 0 otherwise: type index 5 with three types gives 0.
void CueEditDialog::setOptions(const EditorOptions& options) {
    const bool wasLoading = loading_;
    loading_ = true;
    const int type = w_.TypeComboBox->currentIndex();
    options_ = options;
    w_.TypeComboBox->clear();
    w_.TypeComboBox->addItems(options_.types.items);
    w_.TypeComboBox->setCurrentIndex(type < w_.TypeComboBox->count() ? type : 0);
    for (QComboBox* box : {w_.cardpick, w_.Monocardpick}) {
        const int i = box->currentIndex();
        box->clear();
        box->addItems(options_.deviceNames);
        box->setCurrentIndex(i >= 0 && i < box->count() ? i : 0);
    }
    w_.bkgColorButton->setEnabled(!options_.blackScheme);
    // The earlier loading_ is restored rather than cleared, so a caller that is already loading
    // stays loading.
    loading_ = wasLoading;
    updateLevelCaptions();
}

CueForm CueEditDialog::form() const {
    CueForm f;
    w_.read(f);
    // Whether the cue is vamped is held in the label's visibility, not in a field; the const_cast
    // is needed only because isVisibleTo takes a non-const widget.
    f.vamped = w_.vampLabel->isVisibleTo(const_cast<CueEditDialog*>(this));
    return f;
}

// Writes the form under loading_, then refreshes the remembered type and the level and speed
// captions.
void CueEditDialog::setForm(const CueForm& f) {
    const bool wasLoading = loading_;
    loading_ = true;
    w_.write(f);
    loading_ = wasLoading;
    currentType_ = currentCode();
    updateLevelCaptions();
    updateSpeedCaption();
}

// Empty when nothing is selected or the index is past the known codes.
QString CueEditDialog::currentCode() const {
    const int i = w_.TypeComboBox->currentIndex();
    if (i < 0 || i >= static_cast<int>(options_.types.codes.size()))
        return QString();
    return options_.types.codes[i];
}

// A snapshot of what the check functions need. The parsers call back into the host, and the
// channel count is 0 without a preview.
CheckContext CueEditDialog::checkContext() const {
    CheckContext c;
    c.types = &options_.types;
    c.table = &host_.show().table();
    c.recordCount = host_.show().file().count();
    c.cueFolder = host_.show().folder();
    c.videoDuration = videoDuration_;
    c.previewChannels = preview_ ? preview_->fileChannels() : 0;
    c.folderWhenShown = folderWhenShown_;
    c.parseMidi = [this](const QString& t) { return host_.parseMidi(t); };
    c.parseMutes = [this](const QString& t) { return host_.parseMutes(t); };
    return c;
}

// Sliders 0 and 1 form the start pair and 2 and 3 the end pair; index ^ 1 names the partner,
// pairing 0 with 1 and 2 with 3. The preview is marked busy while the partner moves, so the
// partner's own call only updates the captions and returns.
void CueEditDialog::levelSliderChanged(int index) {
    updateLevelCaptions();
    // A partner moved by the link finds the preview busy and does no more.
    if (preview_->busy())
        return;
    markModified();
    const bool start = index < 2;
    QSlider* self = w_.RxSlider[static_cast<std::size_t>(index)];
    QSlider* other = w_.RxSlider[static_cast<std::size_t>(index ^ 1)];
    if (!loading_ && (start ? w_.slinked : w_.elinked)->isChecked() &&
        other->value() != self->value()) {
        preview_->setBusy(true);
        other->setValue(self->value());
        preview_->setBusy(false);
    }
    if (start)
        preview_->startLevelsChanged();
    else
        preview_->endLevelsChanged(index);
}

// Only changes by the operator count: loading_ covers programmatic fills, and editShown_ stays
// false until prepare has filled the dialog.
void CueEditDialog::markModified() {
    if (!loading_ && editShown_)
        editModified_ = true;
}

void CueEditDialog::connectControls() {
    auto modifiedOnEdit = [this](QLineEdit* e) {
        connect(e, &QLineEdit::textEdited, this, [this] { markModified(); });
    };
    for (QLineEdit* e : {w_.Edit1, w_.Edit2, w_.MixTime, w_.fadetime, w_.Stimecue, w_.Stimespot,
                         w_.xfadecue, w_.OutTime, w_.starttime, w_.Stoptime, w_.Xvpos, w_.Yvpos,
                         w_.Xvsize, w_.Yvsize, w_.PwrDevice})
        modifiedOnEdit(e);
    // The cue call is upper case.
    connect(w_.Edit3, &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText moves the cursor to the end, so the typed position is put back: typing "a"
        // mid-field leaves the cursor after the new "A".
        const int cursor = w_.Edit3->cursorPosition();
        if (t != t.toUpper()) {
            w_.Edit3->setText(t.toUpper());
            w_.Edit3->setCursorPosition(cursor);
        }
        markModified();
    });
    connect(w_.Cuenum, &QLineEdit::textEdited, this, &CueEditDialog::positionTyped);
    connect(w_.Edit2, &QLineEdit::editingFinished, this, [this] {
        // Skipped while the dialog is hidden, filling or already checking, since the check itself
        // writes the form and moves focus.
        if (isVisible() && !loading_ && !inFieldCheck_)
            Edit2ExitTest();
    });
    connect(w_.BitBtn1, &QToolButton::clicked, this, &CueEditDialog::browse);

    // Sliders: linked pairs move together; captions follow; the loaded
    // channel takes the levels.
    for (int i = 0; i < 4; ++i)
        connect(w_.RxSlider[static_cast<std::size_t>(i)], &QSlider::valueChanged, this,
                [this, i] { levelSliderChanged(i); });
    for (QSlider* s : {w_.Slider[0], w_.Slider[1], w_.Slider[2], w_.Slider[3], w_.Slider[4],
                       w_.Reverb1, w_.Reverb2})
        connect(s, &QSlider::valueChanged, this, [this] { markModified(); });
    connect(w_.temponew, &QSlider::valueChanged, this, [this](int v) {
        w_.temponow->setText(QString::number(v) + QLatin1Char('%'));
        markModified();
    });
    connect(w_.vspeed, &QSlider::valueChanged, this, [this] {
        updateSpeedCaption();
        markModified();
    });

    for (QCheckBox* c :
         {w_.slinked,  w_.elinked, w_.maskcheck, w_.vport[0], w_.vport[1], w_.vport[2],
          w_.vport[3], w_.AllSpkr, w_.Fspkr,     w_.Rspkr,    w_.Cspkr,    w_.Sspkr,
          w_.Mono[0],  w_.Mono[1], w_.Mono[2],   w_.Mono[3],  w_.Mono[4],  w_.Mono[5],
          w_.Mono[6],  w_.Mono[7], w_.power[0],  w_.power[1], w_.power[2], w_.power[3]})
        connect(c, &QCheckBox::clicked, this, [this] { markModified(); });

    // The trigger group: Auto Play excludes Play Key and Time Line.
    connect(w_.autoplay, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            w_.TriggerPlay->setChecked(false);
            w_.TriggerTime->setChecked(false);
        }
        markModified();
    });
    for (QCheckBox* c : {w_.TriggerPlay, w_.TriggerTime})
        connect(c, &QCheckBox::clicked, this, [this](bool on) {
            if (on)
                w_.autoplay->setChecked(false);
            markModified();
        });
    // A looping cue cannot fade at its end: Loop clears and disables Auto Fade, and unchecking
    // Loop enables it again without checking it.
    connect(w_.loop, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            w_.autofade->setChecked(false);
        w_.autofade->setEnabled(!on);
        markModified();
    });
    connect(w_.autofade, &QCheckBox::toggled, this, [this](bool on) {
        w_.fadeLabel->setText(on ? QStringLiteral("Fade at End -")
                                 : QStringLiteral("Fade Out time"));
        w_.fadetime->setToolTip(on ? QStringLiteral(">= Global Fade time")
                                   : QStringLiteral("Fade button time"));
        markModified();
    });
    connect(w_.xfade, &QCheckBox::toggled, this, [this](bool on) {
        w_.xfadecue->setEnabled(on);
        markModified();
    });
    // End in black and End on picture are kept opposite: clicking either one sets the other to its
    // reverse.
    connect(w_.EndBlk, &QCheckBox::clicked, this, [this](bool on) {
        w_.Endpict->setChecked(!on);
        markModified();
    });
    connect(w_.Endpict, &QCheckBox::clicked, this, [this](bool on) {
        w_.EndBlk->setChecked(!on);
        markModified();
    });
    // Checked means stereo: the mono group shows only for mono, and the card list and speaker
    // boxes show only for stereo.
    connect(w_.MonoSwitch, &QCheckBox::toggled, this, [this](bool stereo) {
        w_.MonoSwitch->setText(stereo ? QStringLiteral("Stereo") : QStringLiteral("Mono"));
        w_.monoGroup->setVisible(!stereo);
        w_.cardpick->setVisible(stereo);
        for (QCheckBox* c : {w_.AllSpkr, w_.Fspkr, w_.Rspkr, w_.Cspkr, w_.Sspkr, w_.SMatrix})
            c->setVisible(stereo);
        markModified();
    });
    // The four speaker labels clear "All / Normal"; it clears them.
    for (QCheckBox* c : {w_.Fspkr, w_.Rspkr, w_.Cspkr, w_.Sspkr})
        connect(c, &QCheckBox::clicked, this, [this] { w_.AllSpkr->setChecked(false); });
    // A click on All always leaves it checked and clears the four speaker boxes and the matrix
    // box.
    connect(w_.AllSpkr, &QCheckBox::clicked, this, [this] {
        for (QCheckBox* c : {w_.Fspkr, w_.Rspkr, w_.Cspkr, w_.Sspkr, w_.SMatrix})
            c->setChecked(false);
        w_.AllSpkr->setChecked(true);
    });
    // The stereo and mono card lists keep the same index, so switching between Stereo and Mono
    // keeps the device.
    connect(w_.cardpick, &QComboBox::activated, this, [this](int i) {
        w_.cardpick->setToolTip(w_.cardpick->currentText());
        w_.Monocardpick->setCurrentIndex(i);
        markModified();
    });
    connect(w_.Monocardpick, &QComboBox::activated, this, [this](int i) {
        w_.cardpick->setCurrentIndex(i);
        markModified();
    });

    connect(w_.TypeComboBox, &QComboBox::activated, this, [this] { TypeComboBoxCloseUp(); });
    connect(w_.cueaction, &QComboBox::activated, this, [this] { cueactionCloseUp(); });
    connect(w_.autoadv, &QComboBox::activated, this, [this] { autoadvCloseUp(); });
    connect(w_.cuekey, &QComboBox::activated, this, [this] { cuekeyCloseUp(); });

    // Colours: a button opens its list; leaving the list puts the button back.
    connect(w_.textColorButton, &QPushButton::clicked, this, [this] {
        w_.textColorButton->hide();
        w_.CueColor->show();
        w_.CueColor->setFocus();
    });
    connect(w_.bkgColorButton, &QPushButton::clicked, this, [this] {
        w_.bkgColorButton->hide();
        w_.BkgColor->show();
        w_.BkgColor->setFocus();
    });
    connect(w_.CueColor, &QComboBox::activated, this, [this] { colorChosen(true); });
    connect(w_.BkgColor, &QComboBox::activated, this, [this] { colorChosen(false); });

    connect(w_.btnsave, &QPushButton::clicked, this, [this] { SaveClicked(); });
    connect(w_.btnsaveadd, &QPushButton::clicked, this, &CueEditDialog::SaveAddClicked);
    connect(w_.btnexit, &QPushButton::clicked, this, &CueEditDialog::btnExitClick);
    connect(w_.btndelete, &QPushButton::clicked, this, &CueEditDialog::btnDeleteClick);
    connect(w_.btnclone, &QPushButton::clicked, this, &CueEditDialog::btnCloneClick);
    connect(w_.CueUp, &QToolButton::clicked, this, &CueEditDialog::CueUpClick);
    connect(w_.CueDn, &QToolButton::clicked, this, &CueEditDialog::CueDnClick);
}

// A text colour is kept only when acceptTextColor accepts it against the current background;
// otherwise the list goes back to the last accepted colour. A background goes through
// acceptBackgroundColor, which may change it, and the list then shows the result. The form carries
// only the colour held by the other list.
void CueEditDialog::colorChosen(bool text) {
    const int textColor = CueEditWidgets::colorOf(w_.CueColor);
    const int bgColor = CueEditWidgets::colorOf(w_.BkgColor);
    CueForm f;
    if (text) {
        f.bgndColor = bgColor;
        if (acceptTextColor(f, textColor))
            acceptedTextColor_ = textColor;
        else
            CueEditWidgets::selectColor(w_.CueColor, acceptedTextColor_);
    } else {
        f.textColor = acceptedTextColor_;
        acceptBackgroundColor(f, bgColor);
        CueEditWidgets::selectColor(w_.BkgColor, f.bgndColor);
    }
    applyCueLineColors();
    (text ? w_.CueColor : w_.BkgColor)->hide();
    (text ? w_.textColorButton : w_.bkgColorButton)->show();
    markModified();
}

// The black scheme forces a black background and turns black text cream. An empty CSS colour falls
// back to the field's palette, and legibleOn adjusts the text against the background before both
// fields get the same style.
void CueEditDialog::applyCueLineColors() {
    int textColor = CueEditWidgets::colorOf(w_.CueColor);
    int bgColor = CueEditWidgets::colorOf(w_.BkgColor);
    if (options_.blackScheme) {
        bgColor = 0;
        if (textColor == 0)
            textColor = 0xF0FBFF; // cream
    }
    // The cue's own colours, as the list shows them; the text is brought to
    // a legible contrast on what is behind it (a black text on the field of a
    // dark window style, say).
    QString css;
    const QString bgCss = colorCss(bgColor);
    const QColor background =
        bgCss.isEmpty() ? w_.Edit1->palette().color(QPalette::Base) : QColor(bgCss);
    const QColor text = colorCss(textColor).isEmpty() ? w_.Edit1->palette().color(QPalette::Text)
                                                      : QColor(colorCss(textColor));
    css += QStringLiteral("color: %1;").arg(legibleOn(text, background).name());
    if (!bgCss.isEmpty())
        css += QStringLiteral("background-color: %1;").arg(bgCss);
    w_.Edit1->setStyleSheet(css);
    w_.Edit3->setStyleSheet(css);
}

// Input that the validator rejects is ignored, but an empty field still counts. A typed position
// disables Save and Save/Add, because the cue is moved with the arrows rather than saved.
void CueEditDialog::positionTyped(const QString& text) {
    if (!w_.Cuenum->hasAcceptableInput() && !text.isEmpty())
        return;
    if (w_.Cuenum->text() != text)
        w_.Cuenum->setText(text);
    positionEdited_ = true;
    w_.Cuenum->setToolTip(
        QStringLiteral("Cue will move to this position when an arrow is clicked."));
    setSaveEnabled(false);
}

void CueEditDialog::setSaveEnabled(bool enabled) {
    w_.btnsave->setEnabled(enabled);
    w_.btnsaveadd->setEnabled(enabled);
}

// With logVolumeScale, 100 shows as 0 and 80 as -20; otherwise the raw value is shown.
void CueEditDialog::updateLevelCaptions() {
    for (int i = 0; i < 4; ++i) {
        const int v = w_.RxSlider[i]->value();
        w_.levelCaption[i]->setText(QString::number(options_.logVolumeScale ? v - 100 : v));
    }
}

// The slider is an offset from 100%, so -20 shows 80%. The run-time hint is in videoDuration_'s
// tenths: 1200 at +25 gives 1200 - 300 = 900.
void CueEditDialog::updateSpeedCaption() {
    const int s = w_.vspeed->value();
    w_.tspeed->setText(QString::number(s + 100) + QLatin1Char('%'));
    if (videoDuration_ > 0) {
        const double d = static_cast<double>(videoDuration_);
        const QString hint =
            QStringLiteral("Adj. Run time = %1").arg(static_cast<long long>(d - s * d / 100));
        w_.tspeed->setToolTip(hint);
        w_.vspeed->setToolTip(hint);
    }
}

void CueEditDialog::applyLabelText() {
    const FileFieldText t = fileFieldText(currentCode());
    w_.Label2->setText(t.caption);
    w_.Label2->setToolTip(t.hint);
    w_.Edit2->setToolTip(t.hint);
}

// Shows the groups the type uses and colours the end sliders' handles. For video types the end
// pair is unlinked; otherwise it is linked exactly when both levels match. A change of type to
// video resets both end levels to 100 quietly, and an empty file field then picks End in black.
void CueEditDialog::applyLayout(bool typeChanged) {
    const QString code = currentCode();
    const TypeLayout l = layoutForType(code);
    w_.eqGroup->setVisible(l.soundGroups);
    w_.reverbGroup->setVisible(l.soundGroups);
    w_.tempoGroup->setVisible(l.soundGroups);
    w_.videoGroup->setVisible(l.videoGroup);
    w_.netVideoGroup->setVisible(l.netVideoGroup);
    const bool xfadeCue = l.xfadeCueVisible && fileState_.xfadeCueVisible;
    w_.xfadecue->setVisible(xfadeCue);
    w_.xfadelabel->setVisible(xfadeCue);
    const QString left = colorCss(l.endLeftColor), right = colorCss(l.endRightColor);
    w_.RxSlider[2]->setStyleSheet(
        l.endLeftColor && !left.isEmpty()
            ? QStringLiteral("QSlider::handle { background: %1; }").arg(left)
            : QString());
    w_.RxSlider[3]->setStyleSheet(
        l.endRightColor && !right.isEmpty()
            ? QStringLiteral("QSlider::handle { background: %1; }").arg(right)
            : QString());
    w_.RxSlider[2]->setToolTip(l.endSliderHints ? QStringLiteral("Video brightness level")
                                                : QString());
    w_.RxSlider[3]->setToolTip(l.endSliderHints ? QStringLiteral("Video Sound level") : QString());
    if (l.videoGroup)
        w_.elinked->setChecked(false);
    else
        w_.elinked->setChecked(w_.RxSlider[2]->value() == w_.RxSlider[3]->value());
    if (typeChanged && l.videoGroup) {
        const bool wasLoading = loading_;
        loading_ = true;
        w_.RxSlider[2]->setValue(100);
        w_.RxSlider[3]->setValue(100);
        loading_ = wasLoading;
        if (w_.Edit2->text().isEmpty()) {
            w_.EndBlk->setChecked(true);
            w_.Endpict->setChecked(false);
        }
    }
    updateLevelCaptions();
}

// Stores the file-field state; the start levels, Loop and Crossfade follow it only for sound
// types, meaning neither video nor command.
void CueEditDialog::applyFileState(const FileFieldState& s) {
    fileState_ = s;
    const bool sound = !show::isVideoCode(currentCode()) && !show::isCommandCode(currentCode());
    if (sound) {
        w_.RxSlider[0]->setEnabled(s.startLevelsEnabled);
        w_.RxSlider[1]->setEnabled(s.startLevelsEnabled);
        w_.loop->setEnabled(s.loopEnabled);
        w_.xfade->setEnabled(s.xfadeEnabled);
    }
    w_.cueaction->setEnabled(s.cueActionEnabled);
    applyLayout(false);
}

// A numeric file field is not taken as a media file, so the plot button stays hidden for it; start
// and stop also show for any video type.
void CueEditDialog::updateStartStopVisibility() {
    const QString file = w_.Edit2->text();
    const bool media = !IsNumeric(file) && (playback::IsSound(file) || playback::IsVideo(file));
    w_.btnPlot->setVisible(media);
    w_.starttime->setVisible(media || show::isVideoCode(currentCode()));
    w_.Stoptime->setVisible(media || show::isVideoCode(currentCode()));
    w_.btnSetup->setVisible(playback::IsVideo(file) || playback::IsPicture(file));
    // Only a video can end in its last image; a picture stays until it is stopped.
    w_.EndBlk->setEnabled(playback::IsVideo(file));
    w_.Endpict->setEnabled(playback::IsVideo(file));
}

// A field with no widget is ignored; a text field has its whole text selected for retyping.
void CueEditDialog::focusField(FormField field) {
    if (QWidget* w = w_.widgetFor(field)) {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
    }
}

// Measures the video named before the first ';' and keeps the rest of the text as it is. Nothing
// changes when the name is empty or cannot be resolved, and the run time stays cleared when the
// length is not positive. The length is stored in tenths (12.34 s gives 123) and becomes the stop
// point, and the extension is lower-cased: "clip.MP4;x" becomes "clip.mp4;x".
void CueEditDialog::measureVideo() {
    const QString text = w_.Edit2->text();
    const int semi = text.indexOf(QLatin1Char(';'));
    const QString file = semi < 0 ? text : text.left(semi);
    const QString tail = semi < 0 ? QString() : text.mid(semi);
    const QString path = show::resolveMediaFile(file, host_.show().folder());
    if (file.isEmpty() || path.isEmpty())
        return;
    w_.runtime->clear();
    const double seconds = host_.mediaLength(path);
    videoDuration_ = seconds > 0 ? static_cast<long long>(seconds * 10) : 0;
    if (videoDuration_ <= 0)
        return;
    const QString ext = playback::fileExtension(file);
    const bool wasLoading = loading_;
    loading_ = true;
    w_.Edit2->setText(file.left(file.size() - ext.size()) + ext.toLower() + tail);
    w_.runtime->setText(QString::number(videoDuration_));
    w_.Stoptime->setText(QString::number(videoDuration_));
    loading_ = wasLoading;
    const bool video = playback::IsVideo(file);
    w_.EndBlk->setEnabled(video);
    w_.Endpict->setEnabled(video);
    updateSpeedCaption();
}

namespace {
// A stop point of 0 or -1 (or none) stands for the whole file: the file tools
// and the conversion of the earlier layout store 0, and the arming plays such
// a cue to its end.
bool meansWholeFile(const QString& stop) {
    const QString t = stop.trimmed();
    return t.isEmpty() || FloatOf(t) == 0 || FloatOf(t) == -1;
}
} // namespace

// A sound file's measured length, as the arming writes it (hundredths, cut),
// for a stop point that stands for the whole file; the run-time caption
// shows the length. False when the file has no length to measure.
bool CueEditDialog::showSoundLength(const QString& path) {
    // An empty path is never measured and counts as having no length.
    const double seconds = path.isEmpty() ? -1 : host_.mediaLength(path);
    if (seconds <= 0)
        return false;
    const QString length = FormatFixed(playback::truncToHundredths(seconds), 2);
    w_.runtime->setText(length);
    // Only a stop point that means the whole file is replaced, quietly under loading_; a stop
    // point set by the operator stays.
    if (meansWholeFile(w_.Stoptime->text())) {
        const bool wasLoading = loading_;
        loading_ = true;
        w_.Stoptime->setText(length);
        loading_ = wasLoading;
    }
    return true;
}

// Runs the file-field check when the operator leaves the field; inFieldCheck_ stops a second run
// started by the form writes and focus moves below. On a refusal the offending field gets focus
// and nothing more is done. Otherwise a sound on the first type shows its length and allows
// Crossfade, and a video type is measured.
void CueEditDialog::Edit2ExitTest() {
    if (inFieldCheck_)
        return;
    inFieldCheck_ = true;
    updateStartStopVisibility();
    CueForm f = form();
    FileFieldState s = fileState_;
    const CheckOutcome out = checkFileFieldLeft(f, s, checkContext());
    setForm(f);
    applyFileState(s);
    if (!out.ok) {
        focusField(out.focus);
        inFieldCheck_ = false;
        return;
    }
    const QString code = currentCode();
    const QString text = w_.Edit2->text();
    if (!IsNumeric(text) && !show::isCommandCode(code)) {
        const QString path =
            show::resolveMediaFile(text.section(QLatin1Char(';'), 0, 0), host_.show().folder());
        // Either a resolved file or text containing ".com" qualifies, but only with the first
        // entry of the type list.
        if ((!path.isEmpty() || text.contains(QLatin1String(".com"))) &&
            w_.TypeComboBox->currentIndex() == 0) {
            showSoundLength(path);
            w_.xfade->setEnabled(true);
        }
        if (show::isVideoCode(code))
            measureVideo();
    }
    w_.Edit2->setToolTip(w_.Edit2->text());
    inFieldCheck_ = false;
}

// Takes a browsed or dropped path. Over 120 letters the field is cleared, and a drop shows the
// message without a title. A drop always names the description after the file, a browse only an
// empty description, and the next browse starts in the file's folder.
void CueEditDialog::applyFileChoice(const QString& path, bool fromDrop) {
    if (path.size() > 120) {
        tell(fromDrop ? QString() : QStringLiteral("Unable to Save"), kTooLong, MsgKind::Error);
        w_.Edit2->clear();
        return;
    }
    const QString name = QFileInfo(path).fileName();
    if (fromDrop || w_.Edit1->text().isEmpty())
        w_.Edit1->setText(name);
    w_.Edit2->setText(path);
    startFolder_ = QFileInfo(path).absolutePath();
    markModified();
    Edit2ExitTest();
}

// qtFilter yields the filters in the order Sound 0, Video 1, Movie 2, Picture 3, All 4. A
// video-type cue starts on Movie for a video file and on Picture otherwise; any other type starts
// on Sound.
void CueEditDialog::browse() {
    if (startFolder_.isEmpty())
        startFolder_ = host_.show().folder();
    const QString video = QStringLiteral(
        "|Video "
        "Files|*.AVI;*.DIVX;*.MPG;*.WMV;*.MOV;*.MP4;*.MPV;*.MKV;*.M4V;*.MPEG;*.VOB;*.JPG;*.JPEG;"
        "*.JFIF;*.BMP;*.GIF;*.PNG;*.TIF"
        "|Movie Files|*.AVI;*.DIVX;*.MPG;*.WMV;*.MOV;*.MP4;*.MPV;*.MKV;*.M4V;*.MPEG;*.VOB"
        "|Picture Files|*.JPG;*.JPEG;*.JFIF;*.BMP;*.GIF;*.PNG;*.TIF");
    const QStringList filters =
        qtFilter(kSoundFilter + video + QStringLiteral("|All Files|*")).split(QLatin1String(";;"));
    const QString file = w_.Edit2->text().section(QLatin1Char(';'), 0, 0);
    int index = 0;
    if (show::isVideoCode(currentCode()))
        index = playback::IsVideo(file) ? 2 : 3;
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Select Sound or Video file"), startFolder_,
        filters.join(QLatin1String(";;")), const_cast<QString*>(&filters[index]));
    if (!chosen.isEmpty())
        applyFileChoice(chosen, false);
}

// Selection is deferred with a zero timer, so it runs after the focus change has been handled.
// Only Edit2 takes drops: any drag carrying URLs is accepted, but a drop uses only its first URL
// and only when it is a local file; anything else goes to the default handling.
bool CueEditDialog::eventFilter(QObject* watched, QEvent* event) {
    // Entering one of the main text fields selects its whole text.
    if (event->type() == QEvent::FocusIn)
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, e, &QLineEdit::selectAll);
    if (watched == w_.Edit2 && event->type() == QEvent::DragEnter) {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (e->mimeData()->hasUrls()) {
            e->acceptProposedAction();
            return true;
        }
    }
    if (watched == w_.Edit2 && event->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = e->mimeData()->urls();
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            applyFileChoice(urls.first().toLocalFile(), true);
            e->acceptProposedAction();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Applies a chosen type by its numeric code: above 2 the cue is no longer an action cue, above 1
// the power device and boxes are cleared, and the power group shows only below 2. Code 1 keeps
// power; code 3 clears both.
void CueEditDialog::TypeComboBoxCloseUp() {
    const QString code = currentCode();
    currentType_ = code;
    if (IntOf(code) > 2)
        fileState_.actionCue = false;
    fileState_.videoType = show::isVideoCode(code);
    if (IntOf(code) > 1) {
        w_.PwrDevice->clear();
        for (QCheckBox* c : w_.power)
            c->setChecked(false);
    }
    w_.powerGroup->setVisible(IntOf(code) < 2);
    fileState_.xfadeCueVisible = !fileState_.actionCue;
    applyLayout(true);
    applyLabelText();
    updateStartStopVisibility();
    // Set directly rather than through markModified, so a type change counts as an edit even while
    // loading_ is set.
    editModified_ = true;
}

// The form is checked but not written back; a close requested by the check happens only while
// closing is allowed.
void CueEditDialog::cueactionCloseUp() {
    CueForm f = form();
    bool closeRequested = false;
    const CheckOutcome out = checkCueAction(f, checkContext(), closeRequested);
    if (!out.ok)
        focusField(out.focus);
    if (closeRequested && closeAllowed_)
        closeDialog(true);
    markModified();
}

void CueEditDialog::autoadvCloseUp() {
    CueForm f = form();
    const CheckOutcome out = checkAdvance(f, checkContext());
    setForm(f);
    if (out.focus != FormField::None)
        focusField(out.focus);
    editModified_ = true;
}

// A hot key that changes the type writes the form back and then applies the new type as if it had
// been chosen.
void CueEditDialog::cuekeyCloseUp() {
    CueForm f = form();
    if (hotKeyChangesType(f, checkContext())) {
        setForm(f);
        TypeComboBoxCloseUp();
    }
    editModified_ = true;
}

void CueEditDialog::closeEvent(QCloseEvent* event) {
    if (closeAllowed_) {
        QDialog::closeEvent(event);
        return;
    }
    // Closing the window is Exit, with its questions.
    event->ignore();
    btnExitClick();
}

// Escape goes through Exit, except when the dialog is already closed and hidden.
void CueEditDialog::reject() {
    if (closeAllowed_ && !isVisible())
        return;
    btnExitClick();
}

// Loads a request in a set order: the form is filled quietly, the file field is checked against
// the folder remembered now, the visible groups follow the type, and only then is editShown_ set,
// so nothing done while filling counts as an edit.
void CueEditDialog::prepare(const EditRequest& request) {
    request_ = request;
    savedThisTime_ = false;
    // Only an Add can bring a control entry, and only with the addControl option.
    controlPending_ = request.mode == EditMode::Add && options_.addControl;
    setWindowTitle(request.caption);
    videoDuration_ = 0;
    positionEdited_ = false;

    const bool newCue = request.mode != EditMode::Edit;
    CueForm f = formFromRecord(request.record, options_.types, newCue);
    f.position = QString::number(request.row + 1);
    if (!newCue) {
        // Edit: the colour lists take the row's colours.
        f.textColor = request.record.integer(show::Field::TextColor);
        f.bgndColor = request.record.integer(show::Field::BgndColor);
        // A stored device past the end of the device list falls back to device 0 for both stereo
        // and mono, with a message.
        if (!request.record.text(show::Field::Device).isEmpty() &&
            f.device >= options_.deviceNames.size()) {
            f.device = f.monoDevice = 0;
            tell(QStringLiteral("Missing Audio Device"),
                 QStringLiteral(
                     "Unable to set the output device. Please check the Cue and the Device list."),
                 MsgKind::Error);
        }
    }
    loading_ = true;
    setForm(f);
    w_.vampLabel->setVisible(f.vamped);
    acceptedTextColor_ = f.textColor;
    loading_ = false;
    applyCueLineColors();

    // Showing.
    closeAllowed_ = false;
    // Kept in the check context as the cue's folder at the time the dialog is shown.
    folderWhenShown_ = namesFolder(f.fileField, host_.show().folder());
    {
        CueForm checked = form();
        FileFieldState s;
        checkFileField(checked, s, checkContext());
        setForm(checked);
        applyFileState(s);
    }
    startFolder_ = QFileInfo(show::mediaPathOf(w_.Edit2->text().section(QLatin1Char(';'), 0, 0),
                                               host_.show().folder()))
                       .absolutePath();
    w_.btnclone->setEnabled(IntOf(w_.Cuenum->text()) > 1);
    updateStartStopVisibility();
    w_.runtime->clear();
    editShown_ = true;
    if (logLevel() > 1)
        Log(QStringLiteral("EditActive set true"));
    const QString code = currentCode();
    // Only Video and SecondaryVideo are measured here.
    if (code == show::CueCode::Video || code == show::CueCode::SecondaryVideo)
        measureVideo();
    // A stored cue that plays its whole file shows the file's length as its
    // stop point (the arming does the same), so that it saves unchanged.
    if (!newCue && code == show::CueCode::Sound && !fileState_.actionCue &&
        playback::IsSound(w_.Edit2->text()) && meansWholeFile(w_.Stoptime->text()))
        showSoundLength(show::resolveMediaFile(w_.Edit2->text(), host_.show().folder()));
    // The power group starts hidden whatever the type, and the power boxes are cleared when no
    // power device is named.
    w_.powerGroup->hide();
    if (w_.PwrDevice->text().isEmpty())
        for (QCheckBox* c : w_.power)
            c->setChecked(false);
    w_.netVideoGroup->setVisible(code == show::CueCode::NetworkVideo);
    w_.CueColor->hide();
    w_.BkgColor->hide();
    w_.textColorButton->show();
    w_.bkgColorButton->show();
    w_.bkgColorButton->setEnabled(!options_.blackScheme);
    w_.monoGroup->setVisible(!w_.MonoSwitch->isChecked());
    applyLayout(false);
    applyLabelText();
    w_.Edit2->setToolTip(w_.Edit2->text());
    editModified_ = false;
    setSaveEnabled(true);
    preview_->dialogShown();
    // Cleared again after the preview is told, so nothing it changes counts as an edit.
    editModified_ = false;
    (w_.Edit3->text().isEmpty() ? w_.Edit1 : w_.Edit3)->setFocus();
}

// Insert shows the dialog modeless and returns false at once; the other modes run it modally and
// return whether a save happened during that run.
bool CueEditDialog::openCue(const EditRequest& request) {
    prepare(request);
    if (request.mode == EditMode::Insert) {
        setModal(false);
        show();
        raise();
        activateWindow();
        return false;
    }
    setModal(true);
    exec();
    return savedThisTime_;
}

} // namespace tessaly::editor
