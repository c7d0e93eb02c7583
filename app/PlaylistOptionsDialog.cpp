/*
 * Builds the "Options" dialog and records its choices on close. done() copies the widgets into
 * chosen_ through current(), lets QDialog finish, and then clears the four check boxes. The
 * fade-in radio pair is left as the operator set it. options() therefore reports the state at the
 * last close, whichever way the dialog was closed.
 */
#include "app/PlaylistOptionsDialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessaly {

PlaylistOptionsDialog::PlaylistOptionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    setObjectName(QStringLiteral("PlaylistOptions"));
    auto* layout = new QVBoxLayout(this);
    autoplay_ = new QCheckBox(QStringLiteral("Make all Cues Autoplay"), this);
    crossfade_ = new QCheckBox(QStringLiteral("Make all Cues Crossfade"), this);
    fadeOut_ = new QCheckBox(QStringLiteral("Add a Fade Out cue to each Cue"), this);
    noAdvance_ = new QCheckBox(QStringLiteral("No Advance (Presentation)"), this);
    noFadeIn_ = new QRadioButton(QStringLiteral("No Fade In"), this);
    fadeIn_ = new QRadioButton(QStringLiteral("1 Second Fade In"), this);
    // "1 Second Fade In" is the starting choice. Both radio buttons have this dialog as parent, so
    // Qt's default auto-exclusivity keeps exactly one of them checked.
    fadeIn_->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{autoplay_, crossfade_, fadeOut_, noAdvance_,
                                                      noFadeIn_, fadeIn_})
        layout->addWidget(w);
    auto* create = new QPushButton(QStringLiteral("Create"), this);
    create->setDefault(true);
    layout->addWidget(create);
    connect(create, &QPushButton::clicked, this, &QDialog::accept);
}

show::tools::PlaylistOptions PlaylistOptionsDialog::current() const {
    show::tools::PlaylistOptions o;
    o.autoplay = autoplay_->isChecked();
    o.crossfade = crossfade_->isChecked();
    o.addFadeOut = fadeOut_->isChecked();
    o.noAdvance = noAdvance_->isChecked();
    // Only fadeIn_ is read. noFadeIn_ is its exclusive partner, so an unchecked fadeIn_ means no
    // fade in.
    o.fadeIn = fadeIn_->isChecked();
    return o;
}

void PlaylistOptionsDialog::done(int result) {
    // The copy is taken before the boxes are cleared, and the result code is not consulted: a
    // cancelled dialog also updates options().
    chosen_ = current();
    QDialog::done(result);
    for (QCheckBox* b : {autoplay_, crossfade_, fadeOut_, noAdvance_})
        b->setChecked(false);
}

} // namespace tessaly
