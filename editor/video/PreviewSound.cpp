/*
 * Turns a device name from the sound engine's list into a libmpv audio device string and applies
 * it to the preview's media slot; when no string can be made, the slot is muted instead.
 */
#include "editor/video/PreviewSound.h"

#include <QRegularExpression>

#include "mediaslot/MediaSlot.h"

namespace tessaly::editor::video {

QString mpvAudioDevice(const QString& deviceName) {
    const QString alsa = QStringLiteral(" (ALSA)");
    if (deviceName.endsWith(alsa)) {
        const QString inner = deviceName.chopped(alsa.size()).trimmed();
        // The name, with " (ALSA)" removed, must end in a parenthesised hw:card,device; that part
        // alone becomes the device.
        static const QRegularExpression hw(QStringLiteral("\\((hw:\\d+,\\d+)\\)$"));
        const QRegularExpressionMatch m = hw.match(inner);
        if (m.hasMatch())
            return QStringLiteral("alsa/") + m.captured(1);
        // A plain ALSA device name ("pulse", "default", "dmix").
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_:,.=-]+$"));
        if (plain.match(inner).hasMatch())
            return QStringLiteral("alsa/") + inner;
        // Any other ALSA name, for example one with spaces, has no libmpv form.
        return {};
    }
    // Every name containing "(JACK" maps to the single "jack" output.
    if (deviceName.contains(QLatin1String("(JACK")))
        return QStringLiteral("jack");
    return {};
}

void routePreviewSound(mediaslot::MediaSlot& media, const QString& audition) {
    // No audition output: the slot is left as it is.
    if (audition.isEmpty())
        return;
    const QString mpv = mpvAudioDevice(audition);
    if (mpv.isEmpty())
        media.setVolume(0); // no way there: silent rather than heard by the audience
    else
        media.setAudioDevice(mpv);
}

} // namespace tessaly::editor::video
