#pragma once
// The "Options" dialog shown while a cue file is made from files: four
// check boxes, cleared whenever the dialog closes, and the fade-in choice,
// kept from one use to the next.
#include <QDialog>

#include "show/tools/CreateFromFiles.h"

class QCheckBox;
class QRadioButton;

namespace tessaly {

class PlaylistOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PlaylistOptionsDialog(QWidget* parent = nullptr);

    // The choices as they stood when the dialog last closed.
    show::tools::PlaylistOptions options() const { return chosen_; }

    QCheckBox* autoplayBox() const { return autoplay_; }
    QCheckBox* crossfadeBox() const { return crossfade_; }
    QCheckBox* fadeOutBox() const { return fadeOut_; }
    QCheckBox* noAdvanceBox() const { return noAdvance_; }
    QRadioButton* noFadeInButton() const { return noFadeIn_; }
    QRadioButton* fadeInButton() const { return fadeIn_; }

protected:
    void done(int result) override;

private:
    show::tools::PlaylistOptions current() const;

    show::tools::PlaylistOptions chosen_;
    QCheckBox* autoplay_;
    QCheckBox* crossfade_;
    QCheckBox* fadeOut_;
    QCheckBox* noAdvance_;
    QRadioButton* noFadeIn_;
    QRadioButton* fadeIn_;
};

} // namespace tessaly
