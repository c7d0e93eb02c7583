/*
 * Builds a video or picture cue's play message as a list of named sub-commands joined by the
 * record separator. Pictures get brightness, placement and play, with a cross-fade before them or
 * a fade-in after. Videos that start media also send volume, speed and the loop end. A main or
 * secondary player already playing the media gets only volume and brightness.
 * videoRunTimerInterval derives the run timer's period from the speed change.
 */
#include "video/PlayMessage.h"

#include <cmath>
#include <QStringList>

#include "video/Framing.h"

namespace tessaly::video {

QByteArray buildPlayMessage(const PlayRequest& r) {
    QStringList parts;
    const QString fade = QString::number(r.fadeMs);
    const QString place =
        (r.useMask ? QStringLiteral("mask") : QStringLiteral("size")) + r.placement;
    const QString play = r.crossFade ? QStringLiteral("xplay") : QStringLiteral("play");
    if (r.picture) {
        if (r.crossFade)
            parts << QStringLiteral("xfade") + fade;
        parts << QStringLiteral("bright") + QString::number(r.brightness) << place << play;
        if (!r.crossFade)
            parts << QStringLiteral("infade") + fade;
    } else {
        // Network players always get the full start sequence; main and secondary players get it
        // only when the media is not already playing.
        const bool startsMedia = r.network || !r.continuing;
        if (startsMedia) {
            if (r.crossFade)
                parts << QStringLiteral("xfade") + fade;
            parts << QStringLiteral("bright") + QString::number(r.brightness);
            parts << QStringLiteral("volume") + QString::number(r.volume) << place
                  << QStringLiteral("speed") + QString::number(r.speed);
            if (r.loop && !r.network)
                parts << QStringLiteral("loop") + QString::number(r.loopEnd);
            parts << play;
        } else {
            parts << QStringLiteral("volume") + QString::number(r.volume)
                  << QStringLiteral("bright") + QString::number(r.brightness);
        }
        if (r.network) {
            parts << QStringLiteral("infade") + fade;
            if (r.networkLoop)
                parts << QStringLiteral("loop") + QString::number(r.networkEnd);
        } else if (!r.pausedAtStop && !r.crossFade) {
            parts << (r.continuing ? QStringLiteral("upfade") : QStringLiteral("infade")) + fade;
        }
    }
    // Paths are sent as UTF-8: the players on this system read UTF-8 file names.
    return parts.join(QChar(kRecordSeparator)).toUtf8();
}

int videoRunTimerInterval(int speed) {
    // A speed change of 100 % or more has no sensible interval; the timer
    // keeps its normal 100 ms rather than dividing by zero.
    if (speed >= 100)
        return 100;
    // For a speed of 50 the interval is 10000 / 50 = 200 ms; for -100 it is 10000 / 200 = 50 ms;
    // for 0 it is 100 ms.
    return static_cast<int>(std::lround(10000.0 / (100 - speed)));
}

} // namespace tessaly::video
