/*
 * Turns a cue's file into an engine channel with its effects, levels and routing, and frees it
 * again. LoadBass, or LoadNetBass for an address, frees the row's earlier sound and picks decoders
 * by extension. It hands the first decoder that opens to finishLoad, which wraps it in a tempo
 * stream, applies SetParams, attaches the mono fold, makes a mixer and routes the channel. The
 * row's runtime record keeps the channel, mixer, effect and procedure handles between calls, and
 * current_ is the channel that routing and the sliders act on. Effects go on the control cue's
 * target row, or else on the cue's own row.
 */
#include "playback/SoundLoader.h"

#include <algorithm>
#include <cmath>
#include <QFileInfo>

#include "audio/sources/CdSource.h"
#include "audio/sources/FileSource.h"
#include "audio/sources/MidiSource.h"
#include "audio/sources/TempoStream.h"
#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "playback/FileTypes.h"
#include "playback/GuardedNotification.h"
#include "playback/Levels.h"
#include "playback/Routing.h"
#include "show/MediaPath.h"

namespace tessaly::playback {
namespace {

const QString kSoundFileProblem = QStringLiteral("Sound File problem");
// A stream address gets up to four opening attempts.
constexpr int kUrlAttempts = 4;
// Centers in Hz of the five equalizer bands, in cue_.eq order; every band gets a bandwidth of 12
// semitones, one octave.
constexpr float kEqCenters[5] = {80.0f, 250.0f, 1000.0f, 4000.0f, 8000.0f};
constexpr float kEqBandwidth = 12.0f;
constexpr float kReverbHfRatio = 0.1f;

QString errorCode(audio::AudioError e) {
    return QString::number(static_cast<int>(e));
}

// A modal error box with only Cancel, shown when no decoder opens a file or the engine refuses its
// channel.
void cannotPlay(const QString& name) {
    ask(kSoundFileProblem,
        QStringLiteral(
            "Can't play the file! Please check the format and location.\n\rFile name: ") +
            name,
        MsgKind::Error, BtnCancel, BtnCancel);
}

} // namespace

// Maps an extension, dot included, to the decoders to try in order; .m4a tries three, and any
// other extension gets the general decoder alone.
std::vector<Decoder> decoderChain(const QString& ext) {
    if (ext == QLatin1String(".cda"))
        return {Decoder::Cd};
    if (ext == QLatin1String(".wma"))
        return {Decoder::Wma};
    if (ext == QLatin1String(".m4a"))
        return {Decoder::Mp4, Decoder::Aac, Decoder::Alac};
    if (ext == QLatin1String(".mid"))
        return {Decoder::Midi};
    if (ext == QLatin1String(".flac"))
        return {Decoder::Flac};
    if (ext == QLatin1String(".ac3"))
        return {Decoder::Ac3};
    return {Decoder::General};
}

// The mono flag reaches only the general file path; the MIDI, CD and URL openers do not take it.
std::unique_ptr<audio::Source> openDecoder(Decoder kind, const std::string& path, bool mono,
                                           audio::AudioError& err) {
    switch (kind) {
    case Decoder::Midi:
        return audio::openMidi(path, err);
    case Decoder::Cd:
        // The first drive; the track number comes from the "TrackNN.cda" name.
        return audio::openCdTrack(std::string(), audio::cdTrackFromPath(path), err);
    case Decoder::Url:
        return audio::openUrl(path, err);
    default: {
        audio::OpenOptions o;
        o.mono = mono;
        return audio::openFile(path, o, err);
    }
    }
}

// Opens with stereo output and no messages, for probing only; errors are dropped, and nullptr
// means no decoder took the file.
std::unique_ptr<audio::Source> openForFacts(const QString& path) {
    for (Decoder kind : decoderChain(fileExtension(path))) {
        audio::AudioError err = audio::AudioError::Ok;
        if (auto source = openDecoder(kind, path.toStdString(), false, err))
            return source;
    }
    return nullptr;
}

// All opening goes through opener_, which starts as openDecoder.
SoundLoader::SoundLoader(audio::Engine& engine, show::CueTable& table)
    : engine_(engine), table_(table), opener_(openDecoder) {}

SoundLoader::~SoundLoader() {
    // Every cue's sound leaves the engine before the loader and its cue data
    // go: the device may play on (the engine outlives the player), and the
    // audio thread must not mix a channel nobody owns any more.
    for (int row = 0; row < table_.rowCount(); ++row)
        freeRow(row);
}

// Falls back to two outputs when there is no current device, its info cannot be read, or it
// reports no channels.
int SoundLoader::speakers() const {
    audio::DeviceInfo info;
    const int device = engine_.currentDevice();
    if (device > 0 && engine_.deviceInfo(device, info) && info.channels > 0)
        return info.channels;
    return 2;
}

// A failed channel count stores 0. The 8-bit flag is reset here, because only finishLoad learns it
// from the decoder.
void SoundLoader::setCurrentChannel(audio::Handle channel) {
    current_ = channel;
    const int n = engine_.channelCount(channel);
    info_.channels = n > 0 ? n : 0;
    info_.eightBit = false;
}

// When the file cannot be resolved, the plain media path is returned anyway, so the decoder
// reports the failure.
QString SoundLoader::localPath(const QString& name) const {
    const QString found = show::resolveMediaFile(name, cueFolder_);
    return found.isEmpty() ? show::mediaPathOf(name, cueFolder_) : found;
}

int SoundLoader::effectsRow() const {
    return cue_.isControl() ? cue_.targetRow() : cue_.row;
}

std::unique_ptr<audio::Source> SoundLoader::openChain(const std::vector<Decoder>& chain,
                                                      const QString& path, bool mono,
                                                      audio::AudioError& err) {
    // The first decoder that opens the file keeps it.
    for (Decoder kind : chain) {
        // err is reset before each try, so after a failed chain it holds the last decoder's error;
        // LoadBass reads it for the CD case.
        err = audio::AudioError::Ok;
        if (auto source = opener_(kind, path.toStdString(), mono, err))
            return source;
    }
    return nullptr;
}

// Leaves every handle of the row at zero, so a second call asks nothing of the engine.
void SoundLoader::freeRow(int row) {
    if (!table_.isRow(row))
        return;
    show::RowRuntime& rt = table_.runtime(row);
    // Freeing the mixer frees the channel in it; a channel that never reached
    // a mixer is freed on its own. Either may already be gone (errors ignored).
    if (rt.mixer)
        engine_.freeChannel(rt.mixer);
    if (rt.source) {
        engine_.freeChannel(rt.source);
        // current_ is cleared so that routing and level reads do not act on a freed channel.
        if (current_ == rt.source)
            current_ = 0;
    }
    rt.source = 0;
    rt.mixer = 0;
    rt.sampleProcHandle = 0;
    rt.effects.fill(0);
}

bool SoundLoader::LoadBass(const QString& fileName) {
    if (logLevel() > 0)
        Log(QStringLiteral("LoadBass"));
    // Any name containing ".com", in any case, is opened as a network stream.
    if (fileName.toLower().contains(QLatin1String(".com")))
        return LoadNetBass(fileName);
    if (!table_.isRow(cue_.row))
        return false;

    // The old sound is freed before anything opens, so a failed load leaves the row empty instead
    // of holding its previous file.
    freeRow(cue_.row);
    cd_ = false;
    playlist_ = false;

    // In mono the extension is not looked at: playlists and CD tracks get no special handling.
    const bool mono = !cue_.isStereo();
    QString name = fileName;
    audio::AudioError err = audio::AudioError::Ok;
    std::unique_ptr<audio::Source> decoder;
    if (mono) {
        // Mono output: the general decoder folds every file to one channel.
        decoder = openChain({Decoder::General}, localPath(name), true, err);
    } else {
        QString ext = fileExtension(name);
        if (ext == QLatin1String(".m3u")) {
            playlist_ = true;
            // A playlist that is not there loads nothing and says nothing.
            if (!QFileInfo(localPath(name)).isFile() || !playlistOpener_)
                return false;
            // playlistOpener_ returns the entry to play; an empty name ends the load without a
            // message.
            name = playlistOpener_(localPath(name));
            if (name.isEmpty())
                return false;
            ext = fileExtension(name);
        }
        const std::vector<Decoder> chain = decoderChain(ext);
        decoder = openChain(chain, localPath(name), false, err);
        // Only a missing drive or disc gets its own message; any other CD failure falls through to
        // cannotPlay below.
        if (chain.front() == Decoder::Cd) {
            if (!decoder && err == audio::AudioError::NoCd) {
                ask(kSoundFileProblem,
                    QStringLiteral("Can't play the CD track! There is no CD drive, or no disc in "
                                   "it.\n\rFile name: ") +
                        name,
                    MsgKind::Error, BtnCancel, BtnCancel);
                return false;
            }
            // cdContinue_ records whether the cue's advance is 1; a CD track also gets an end
            // notification in finishLoad.
            cdContinue_ = cue_.advance == 1;
            cd_ = true;
        }
    }
    if (!decoder) {
        cannotPlay(name);
        return false;
    }
    return finishLoad(std::move(decoder), name, mono, false);
}

bool SoundLoader::LoadNetBass(const QString& address) {
    audio::AudioError err = audio::AudioError::Ok;
    std::unique_ptr<audio::Source> decoder;
    // Stops at the first attempt that opens; err keeps the last attempt's error code for the
    // message.
    for (int attempt = 0; attempt < kUrlAttempts && !decoder; ++attempt) {
        err = audio::AudioError::Ok;
        decoder = opener_(Decoder::Url, address.toStdString(), false, err);
    }
    if (!decoder) {
        ask(kSoundFileProblem,
            QStringLiteral("Can't play the file! Error is ") + errorCode(err) +
                QStringLiteral("\n\r") + QStringLiteral("File name: ") + address,
            MsgKind::Error, BtnCancel, BtnCancel);
        return false;
    }
    // The row is checked only after opening, so a stream that opened is dropped with its decoder
    // when the cue has no row.
    if (!table_.isRow(cue_.row))
        return false;
    // The row's earlier channel goes, as for a file, so that nothing is left behind.
    freeRow(cue_.row);
    cd_ = false;
    playlist_ = false;
    return finishLoad(std::move(decoder), address, false, true);
}

bool SoundLoader::finishLoad(std::unique_ptr<audio::Source> decoder, const QString& name, bool mono,
                             bool network) {
    const int row = cue_.row;
    // Read before the decoder moves into the tempo stream.
    const bool eightBit = decoder->isEightBit();
    const audio::Handle source =
        engine_.createChannel(std::make_unique<audio::TempoStream>(std::move(decoder)));
    if (!source) {
        if (!network)
            cannotPlay(name);
        return false;
    }
    current_ = source;
    if (cd_) {
        // The end callback goes through alive_; onCdEnd maps the ended channel back to its row.
        engine_.addNotification(source,
                                guardedNotification(audio::NotifyEvent::End, alive_,
                                                    [this](audio::Handle, audio::Handle channel,
                                                           std::int64_t) { onCdEnd(channel); }));
    }

    // Frees only the source channel and clears current_, for failures before the row takes the
    // source.
    auto discard = [&] {
        engine_.freeChannel(source);
        current_ = 0;
        return false;
    };
    // SetParams shows its own message when the effects fail.
    if (!SetParams(source))
        return discard();

    info_.channels = engine_.channelCount(source);
    info_.eightBit = eightBit;

    show::RowRuntime& rt = table_.runtime(row);
    setPlayLength(row, source);

    // Network streams are exempt from the 8-bit refusal.
    if (!network && eightBit) {
        tell(QStringLiteral("Cue File problem"),
             QStringLiteral("8-bit sources are not allowed. Please select another."),
             MsgKind::Error);
        return discard();
    }

    // From here the row owns the source, and freeRow releases it.
    rt.source = source;
    attachSampleProc(row, source, mono);

    // The mixer gets one output per speaker of the current device, or two when that is unknown.
    const int outputs = speakers();
    const audio::Handle mixer = engine_.createMixer(outputs);
    // The error is read straight after createMixer, before addToMixer can overwrite it.
    const audio::AudioError mixerError = engine_.lastError();
    audio::Routing add;
    add.downMix = mono;
    add.rampIn = false;
    // A playlist entry's mixer stays after its end: the playlist reads the
    // entry's level from it and frees it when the next entry starts.
    add.autoFree = !playlist_;
    engine_.addToMixer(mixer, source, add);
    // Mono routes by the cue's whole speaker word. Stereo keeps the low 16 bits and trims them to
    // the source's channels and the device's outputs.
    if (mono) {
        routing_ = cue_.speakers;
        Buildmonomatrix();
    } else {
        routing_ = trimStereoRouting(cue_.speakers & 0xFFFF, info_.channels, outputs);
        Buildmatrix();
    }
    // A failed mixer is only logged; the source stays in the row, and the load returns false.
    if (!mixer && logLevel() > 0)
        Log(QStringLiteral("Mixer error ") + errorCode(mixerError));
    rt.mixer = mixer;
    return mixer != 0;
}

audio::Handle SoundLoader::MakeChannel(const QString& fileName) {
    const QString ext = fileExtension(fileName);
    // Playlists and CD names get only the general decoder here, so no entry is read and no drive
    // is opened.
    const std::vector<Decoder> chain = ext == QLatin1String(".m3u") || ext == QLatin1String(".cda")
                                           ? std::vector<Decoder>{Decoder::General}
                                           : decoderChain(ext);
    audio::AudioError err = audio::AudioError::Ok;
    auto decoder = openChain(chain, localPath(fileName), false, err);
    if (!decoder)
        return 0;
    // Returns the channel to the caller; 0 means that no decoder opened the file or that the
    // engine refused it.
    return engine_.createChannel(std::make_unique<audio::TempoStream>(std::move(decoder)));
}

bool SoundLoader::SetEq(int band, float center, float gain) {
    const int row = effectsRow();
    // Bands 1..5 map to effect slots 0..4; slot 5 holds the reverb.
    if (band < 1 || band > 5 || !table_.isRow(row))
        return false;
    const audio::Handle fx = table_.runtime(row).effects[static_cast<std::size_t>(band - 1)];
    audio::EqParams p;
    // The band's current parameters are read, and only center, bandwidth and gain are replaced.
    if (!engine_.getEq(fx, p))
        return false;
    p.centerHz = center;
    p.bandwidthSemitones = kEqBandwidth;
    p.gainDb = gain;
    return engine_.setEq(fx, p);
}

bool SoundLoader::SetParams(audio::Handle channel) {
    const int row = effectsRow();
    // A control cue whose target is not a row has no slots to work on.
    if (!table_.isRow(row))
        return false;
    show::RowRuntime& rt = table_.runtime(row);

    bool effectsOk = true;
    // The old effects are removed first, so that a reload does not add a second set to the
    // channel.
    for (audio::Handle& fx : rt.effects) {
        if (fx)
            engine_.removeEffect(fx);
        fx = 0;
    }
    // Five equalizers, then the reverb. The first failure skips every later step and leads to the
    // message below.
    for (std::size_t i = 0; i < 5 && effectsOk; ++i) {
        rt.effects[i] = engine_.addEq(channel, audio::EqParams{});
        effectsOk = rt.effects[i] != 0;
    }
    if (effectsOk) {
        rt.effects[5] = engine_.addReverb(channel, audio::ReverbParams{});
        effectsOk = rt.effects[5] != 0;
    }
    for (int band = 1; band <= 5 && effectsOk; ++band)
        effectsOk = SetEq(band, kEqCenters[band - 1],
                          static_cast<float>(cue_.eq[static_cast<std::size_t>(band - 1)]));
    if (effectsOk) {
        audio::ReverbParams p;
        effectsOk = engine_.getReverb(rt.effects[5], p);
        // The mix slider (-20..0) follows a cubic law down to -96 dB.
        const double r = -static_cast<double>(std::clamp(cue_.reverbMix, -20, 0));
        // Mix -20 gives r = 20 and -96 dB, -10 gives -12 dB, and 0 gives 0 dB.
        p.reverbMixDb = static_cast<float>(-0.012 * r * r * r);
        p.reverbTimeMs = static_cast<float>(cue_.reverbTime);
        p.highFreqRtRatio = kReverbHfRatio;
        effectsOk = effectsOk && engine_.setReverb(rt.effects[5], p);
    }
    if (!effectsOk) {
        tell(QStringLiteral("Sound file problem"),
             QStringLiteral("The program cannot set the equalizer and reverb. Please check its "
                            "bitrate and number of channels."),
             MsgKind::Error);
        return false;
    }

    // Tempo is set for every cue; a control cue stops here and leaves pan, volume and balance as
    // they are.
    bool result =
        engine_.setAttribute(channel, audio::Attribute::Tempo, static_cast<float>(cue_.speed));
    if (cue_.isControl())
        return result;

    // A cue that starts silent fades in towards its end levels: it keeps their pan.
    PanVolume pv;
    // Start levels are used when either is nonzero; with both at 0 the channel takes the pan of
    // the end levels at volume 0.
    if (cue_.leftLevel != 0 || cue_.rightLevel != 0) {
        pv = CalcPanAndVolume(cue_.leftLevel, cue_.rightLevel);
    } else {
        pv.pan = CalcPanAndVolume(cue_.endLeftLevel, cue_.endRightLevel).pan;
        pv.volume = 0;
    }
    if (logLevel() > 0)
        Log(QStringLiteral("Channel= ") + QString::number(channel) + QStringLiteral(" Pan= ") +
            FormatGeneral(static_cast<float>(pv.pan), 15));
    // Each attribute is set even if an earlier one failed; the result is false if any of them
    // failed.
    result =
        engine_.setAttribute(channel, audio::Attribute::Pan, static_cast<float>(pv.pan)) && result;
    result =
        engine_.setAttribute(channel, audio::Attribute::Volume, static_cast<float>(pv.volume)) &&
        result;
    // Rounded half to even, as the slider does.
    panSlider_ = static_cast<int>(std::nearbyint(pv.pan * 100.0));
    // row is the cue's own row here, since control cues have already returned.
    setBalance(row, panSlider_);
    if (panSliderChanged_)
        panSliderChanged_(panSlider_);
    return result;
}

bool SoundLoader::Buildmatrix() {
    // Without a current channel there is nothing to route.
    if (!current_)
        return false;
    return applyRouting(engine_, current_,
                        stereoMatrix(routing_ & 0xFFFF, speakers(), info_.channels));
}

bool SoundLoader::Buildmonomatrix() {
    return applyRouting(engine_, current_, monoMatrix(routing_, speakers()));
}

void SoundLoader::setPlayLength(int row, audio::Handle source) {
    if (!table_.isRow(row))
        return;
    double start = 0;
    double stop = 0;
    // With start 2.5 and stop 12.5 the play length is 10. When either time does not parse, or stop
    // - start is exactly -1, the channel's full length in seconds is used, never below 0.
    if (TryFloatOf(cue_.startTime, start) && TryFloatOf(cue_.stopTime, stop) && stop - start != -1)
        table_.runtime(row).playLength = stop - start;
    else
        table_.runtime(row).playLength =
            std::max(0.0, engine_.bytesToSeconds(source, engine_.length(source)));
}

void SoundLoader::setBalance(int row, int value) {
    if (table_.isRow(row))
        table_.runtime(row).balance = value;
}

bool SoundLoader::attachSampleProc(int row, audio::Handle channel, bool mono) {
    if (!table_.isRow(row))
        return false;
    show::RowRuntime& rt = table_.runtime(row);
    // One procedure per row.
    if (rt.sampleProcHandle)
        engine_.removeSampleProc(rt.sampleProcHandle);
    rt.sampleProcHandle = 0;
    rt.sampleProc = mono ? show::SampleProc::MonoFold : show::SampleProc::StereoLevel;
    // In stereo the balance is the channel's pan, which the engine applies
    // frame by frame with its slides: no procedure of its own, so that it is
    // heard once and every level or pan move is heard as it goes.
    if (!mono)
        return true;
    // The mono fold gets no user data; its handle is kept so that the next attach can remove it.
    rt.sampleProcHandle = engine_.addSampleProc(channel, monoFoldProc, nullptr);
    return rt.sampleProcHandle != 0;
}

// Runs from the engine's end notification. The first row whose source is the channel is passed on,
// and a channel no row holds is ignored.
void SoundLoader::onCdEnd(audio::Handle channel) {
    for (int row = 0; row < table_.rowCount(); ++row) {
        if (table_.runtime(row).source == channel) {
            if (cdTrackEnded_)
                cdTrackEnded_(row, channel);
            return;
        }
    }
}

} // namespace tessaly::playback
