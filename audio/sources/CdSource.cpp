/*
 * Plays one audio CD track through libcdio and its paranoia reader as 44.1 kHz stereo float. Drive
 * opens a device or disc image and owns the cdio and cdda handles. ParanoiaSource adds the
 * paranoia reader and holds the track's sector range. It converts one 588-frame sector at a time
 * into sector_, from which read() copies. seek() repositions paranoia at the sector holding the
 * frame and reads off the frames before it. The free functions open sources, count tracks, map
 * between track numbers and "TrackNN.cda" names, and reach a ParanoiaSource through a Source
 * reference.
 */
#include "audio/sources/CdSource.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tessaly::audio {
namespace {

// One CD sector holds 1/75 s of 44.1 kHz stereo: 588 frames.
constexpr std::int64_t kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4;

// The handler is installed once per process, from whichever Drive::open runs first.
void quietCdio() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A missing drive is an ordinary answer here, not a message for stderr.
        cdio_log_set_handler([](cdio_log_level_t, const char*) {});
    });
}

// An open drive (or disc image): the cdio handle and the paranoia reader on it.
struct Drive {
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* cdda = nullptr;

    // cdda is closed without freeing cdio, which is then destroyed on its own, so each handle is
    // released once.
    ~Drive() {
        if (cdda)
            cdio_cddap_close_no_free_cdio(cdda);
        if (cdio)
            cdio_destroy(cdio);
    }

    AudioError open(const std::string& drive) {
        quietCdio();
        std::string path = drive;
        // An empty name means the system's default drive; when there is none the answer is NoCd.
        if (path.empty()) {
            char* def = cdio_get_default_device(nullptr);
            if (!def)
                return AudioError::NoCd;
            path = def;
            cdio_free(def);
        }
        // DRIVER_UNKNOWN also opens disc images (cue/bin, toc, nrg).
        cdio = cdio_open(path.c_str(), DRIVER_UNKNOWN);
        if (!cdio)
            return AudioError::NoCd;
        char** noMessages = nullptr;
        // Every failure to reach a drive or disc maps to NoCd; whatever was opened so far is
        // released by the destructor.
        cdda = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, noMessages);
        if (!cdda)
            return AudioError::NoCd;
        cdio_cddap_verbose_set(cdda, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
        if (cdio_cddap_open(cdda) != 0)
            return AudioError::NoCd;
        return AudioError::Ok;
    }

    int tracks() const { return cdda ? cdio_cddap_tracks(cdda) : 0; }
};

// bufPos_ equal to kFramesPerSector marks the sector buffer as spent, so the next read() fetches
// sector nextSector_; position_ counts frames from the track's start.
class ParanoiaSource final : public Source {
public:
    ~ParanoiaSource() override {
        if (paranoia_)
            cdio_paranoia_free(paranoia_);
    }

    AudioError open(const std::string& drive, int track) {
        const AudioError err = drive_.open(drive);
        if (err != AudioError::Ok)
            return err;
        paranoia_ = cdio_paranoia_init(drive_.cdda);
        if (!paranoia_)
            return AudioError::NoCd;
        // Full correction, but never hang on a scratch: skip what cannot be read.
        cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        return setTrack(track);
    }

    AudioError setTrack(int track) {
        // Tracks are 1-based and must be on the disc; data tracks give FileFormat, and every
        // failure leaves the current track as it was.
        if (track < 1 || track > drive_.tracks())
            return AudioError::NotAvailable;
        const auto t = static_cast<track_t>(track);
        if (!cdio_cddap_track_audiop(drive_.cdda, t))
            return AudioError::FileFormat;
        const lsn_t first = cdio_cddap_track_firstsector(drive_.cdda, t);
        const lsn_t last = cdio_cddap_track_lastsector(drive_.cdda, t);
        if (first < 0 || last < first)
            return AudioError::NotAvailable;
        track_ = track;
        first_ = first;
        // The sector range is inclusive: first 0 and last 9 give 10 sectors, 5880 frames.
        sectors_ = last - first + 1;
        // Switching tracks starts at the new track's first frame.
        seek(0);
        return AudioError::Ok;
    }

    int track() const { return track_; }

    int channels() const override { return 2; }
    std::int64_t lengthFrames() const override { return sectors_ * kFramesPerSector; }
    std::int64_t positionFrames() const override { return position_; }

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            // A new sector is fetched only when the buffer is spent; past the last sector read()
            // returns short.
            if (bufPos_ >= kFramesPerSector) {
                if (nextSector_ >= sectors_)
                    break;
                const std::int16_t* data = cdio_paranoia_read(paranoia_, nullptr);
                // The sector counts as consumed even when unreadable, keeping frame positions
                // aligned.
                ++nextSector_;
                if (!data) {
                    // An unreadable sector plays as silence.
                    std::memset(sector_, 0, sizeof sector_);
                } else {
                    // Audio on a CD is little-endian, whatever this machine is.
                    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
                    for (int i = 0; i < CDIO_CD_FRAMESIZE_RAW / 2; ++i)
                        sector_[i] = static_cast<float>(static_cast<std::int16_t>(
                                         bytes[2 * i] | (bytes[2 * i + 1] << 8))) /
                                     32768.0f;
                }
                bufPos_ = 0;
            }
            // Copies what is left of the sector, up to what the caller still wants, two floats per
            // frame.
            const auto n = std::min<std::size_t>(
                frames - done, static_cast<std::size_t>(kFramesPerSector - bufPos_));
            std::memcpy(out + done * 2, sector_ + bufPos_ * 2, n * 2 * sizeof(float));
            bufPos_ += static_cast<std::int64_t>(n);
            done += n;
        }
        position_ += static_cast<std::int64_t>(done);
        return done;
    }

    bool seek(std::int64_t frame) override {
        // The very end of the track is a valid position.
        if (frame < 0 || frame > lengthFrames())
            return false;
        // Frame 1000 lies in sector 1 (1000 / 588), 412 frames into it.
        const std::int64_t sector = frame / kFramesPerSector;
        cdio_paranoia_seek(paranoia_, static_cast<int32_t>(first_ + sector), SEEK_SET);
        nextSector_ = sector;
        bufPos_ = kFramesPerSector; // nothing buffered
        position_ = frame;
        const std::int64_t skip = frame - sector * kFramesPerSector;
        // The frames before the target within its sector are read into scratch and dropped;
        // position_ is put back because read() advanced it.
        if (skip > 0) {
            float scratch[2 * kFramesPerSector];
            const std::int64_t keep = position_;
            read(scratch, static_cast<std::size_t>(skip));
            position_ = keep;
        }
        return true;
    }

private:
    Drive drive_;
    cdrom_paranoia_t* paranoia_ = nullptr;
    int track_ = 0;
    lsn_t first_ = 0;
    std::int64_t sectors_ = 0;
    std::int64_t nextSector_ = 0;
    std::int64_t position_ = 0;
    float sector_[2 * kFramesPerSector] = {};
    std::int64_t bufPos_ = kFramesPerSector;
};

} // namespace

// On failure the partly opened source is destroyed and err says why.
std::unique_ptr<Source> openCdTrack(const std::string& drive, int track, AudioError& err) {
    auto src = std::make_unique<ParanoiaSource>();
    err = src->open(drive, track);
    if (err != AudioError::Ok)
        return nullptr;
    return src;
}

int cdTrackCount(const std::string& drive, AudioError& err) {
    // A temporary Drive is opened just for counting and closed on return.
    Drive d;
    err = d.open(drive);
    if (err != AudioError::Ok)
        return -1;
    return d.tracks();
}

int cdTrackFromPath(const std::string& path) {
    // The last run of digits in the file name proper: "Track05.cda", "Track 5.cda".
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::size_t end = stem.size();
    // Skips trailing non-digits, then takes the digits before them: "Track 5" gives 5.
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(stem[end - 1])))
        --end;
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(stem[begin - 1])))
        --begin;
    // No digits, or more than two, give 0, so a track number from a name is at most 99.
    if (begin == end || end - begin > 2)
        return 0;
    return std::stoi(stem.substr(begin, end - begin));
}

std::string cdTrackPath(int track) {
    char buf[32];
    // Track 5 becomes "Track05.cda"; numbers above 99 print in full.
    std::snprintf(buf, sizeof buf, "Track%02d.cda", track);
    return buf;
}

int cdSourceTrack(const Source& source) {
    // Only sources made by openCdTrack are ParanoiaSource; any other source gives 0.
    const auto* cd = dynamic_cast<const ParanoiaSource*>(&source);
    return cd ? cd->track() : 0;
}

bool cdSourceSetTrack(Source& source, int track) {
    auto* cd = dynamic_cast<ParanoiaSource*>(&source);
    return cd && cd->setTrack(track) == AudioError::Ok;
}

} // namespace tessaly::audio
