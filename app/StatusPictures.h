#pragma once
// The status picture of a cue line (grid column 5): which one a cue shows,
// and the pictures themselves, drawn here at any size.
#include <QPixmap>
#include <QString>

namespace tessaly::show {
class CueTable;
}

namespace tessaly {

// The cue fields that choose the picture, as the table holds them.
struct StatusFacts {
    QString advance;
    QString xfade;
    QString type;
    QString fileName;
    QString cueAction;
    QString autoPlay;
    bool timeLine = false;
};

StatusFacts statusFactsOf(const show::CueTable& table, int row);

namespace StatusPicture {
constexpr int None = -1;
constexpr int XFadeSound = 0;
constexpr int XFadeVideo = 1;
constexpr int WaitCue = 2;
constexpr int WaitCueStatic = 3; // Build/Static run mode
constexpr int AutoPlay = 4;
constexpr int AutoPlayStatic = 5; // Build/Static: selecting it does not play it
constexpr int AdvanceAtStart = 6;
constexpr int TimeLine = 7;
constexpr int AdvanceAtLoad = 8;
constexpr int AdvanceAtLoadSound = 9;
constexpr int Count = 10;
} // namespace StatusPicture

// The picture index of a cue, or StatusPicture::None. When several apply the
// last in this order wins: advance at start, cross-fade, wait, auto play,
// time line, advance at load. Cue types compare as text ("10" < "2").
int statusPictureIndex(const StatusFacts& facts, bool buildStatic);

// Picture `index` drawn `size` device-independent pixels square.
QPixmap statusPicture(int index, int size, qreal devicePixelRatio = 1.0);

} // namespace tessaly
