#pragma once
// Loading a Sound cue into the engine when it is armed: a decoder for its file
// (or network address, CD track or playlist entry) wrapped in a tempo stream
// that is the cue's source channel, with five equaliser bands, a reverb, the
// tempo, the start level and pan and a sample procedure, added through the
// cue's speaker routing to a cue mixer of its own on the current device. GO
// then only has to start that mixer.
//
// The loader reads the armed cue's settings (ArmedCue), never the table's
// columns, and writes the row's runtime slots: source, mixer, sample
// procedure, balance, effects and play length.
#include <functional>
#include <memory>
#include <QString>
#include <string>
#include <vector>

#include "audio/engine/Engine.h"
#include "playback/ArmedCue.h"
#include "playback/SampleProcs.h"
#include "show/CueTable.h"

namespace tessaly::playback {

// The decoders a file can be given to. Files of every format go to one decoder
// family; the kinds keep the selection rules visible: only an exact lower-case
// extension selects a format's own decoder, anything else (upper case
// included) goes to the general one, and ".m4a" falls back from MP4 to AAC to
// ALAC.
enum class Decoder { General, Wma, Mp4, Aac, Alac, Flac, Ac3, Midi, Cd, Url };

// The decoders tried in turn for a file extension (as written, with its dot).
std::vector<Decoder> decoderChain(const QString& extension);

using DecoderOpener = std::function<std::unique_ptr<audio::Source>(
    Decoder kind, const std::string& path, bool mono, audio::AudioError& err)>;
// The real decoders: FFmpeg files and streams, FluidSynth MIDI, CD tracks.
std::unique_ptr<audio::Source> openDecoder(Decoder kind, const std::string& path, bool mono,
                                           audio::AudioError& err);
// Opens `path` with the first decoder of its chain that takes it, to read what
// the file is (channels, length) without loading it; nullptr when none does.
std::unique_ptr<audio::Source> openForFacts(const QString& path);

// What the loader knows of the current channel.
struct ChannelInfo {
    int channels = 0;
    bool eightBit = false;
};

class SoundLoader {
public:
    SoundLoader(audio::Engine& engine, show::CueTable& table);
    ~SoundLoader();
    SoundLoader(const SoundLoader&) = delete;
    SoundLoader& operator=(const SoundLoader&) = delete;

    // The cue being armed; loading reads its settings and its row.
    void setCue(const ArmedCue& cue) { cue_ = cue; }
    const ArmedCue& cue() const { return cue_; }
    // Folder of the open cue file: relative and Windows-style names resolve there.
    void setCueFolder(const QString& folder) { cueFolder_ = folder; }

    // Loads the armed cue's sound; true when its cue mixer was built.
    bool LoadBass(const QString& fileName);
    // The network-stream variant (names containing ".com").
    bool LoadNetBass(const QString& address);
    // Decoder plus tempo stream for a playlist entry; 0 when it cannot be opened.
    audio::Handle MakeChannel(const QString& fileName);
    // Replaces the channel's effects and sets its tempo, level and pan from the
    // armed cue; false when some setting failed.
    bool SetParams(audio::Handle channel);
    // One equaliser band (1..5) of the row's effects: centre Hz, 12 semitones wide.
    bool SetEq(int band, float center, float gain);
    // Routing matrix of the current channel in its cue mixer.
    bool Buildmatrix();
    bool Buildmonomatrix();

    // The row's play length from the cue's start and stop times (the
    // source's length when they do not give one); arming calls it again
    // when it settles the stop time.
    void setPlayLength(int row, audio::Handle source);
    // The row's balance (the pan slider, -100..100) as it is shown; what is
    // heard is the channel's pan attribute, which the callers set with it.
    void setBalance(int row, int value);
    // Puts the sample procedure on a row's channel: the mono fold in mono
    // mode; in stereo the balance is the channel's pan and needs none.
    bool attachSampleProc(int row, audio::Handle channel, bool mono);
    // Frees a row's channel and cue mixer and clears its channel slots.
    void freeRow(int row);

    // Engine state shared with arming, GO and fades.
    audio::Handle currentChannel() const { return current_; }
    void setCurrentChannel(audio::Handle channel);
    const ChannelInfo& currentInfo() const { return info_; }
    int routing() const { return routing_; }
    void setRouting(int value) { routing_ = value; }
    bool cdLoaded() const { return cd_; }
    bool cdContinue() const { return cdContinue_; }
    bool playlistLoaded() const { return playlist_; }
    void setPlaylistLoaded(bool on) { playlist_ = on; }
    // The main window's pan slider as the last SetParams left it (pan x 100).
    int panSlider() const { return panSlider_; }
    // Output channels of the current device (the size of cue mixers).
    int speakers() const;

    // Hooks filled by other parts of the program.
    // Opens an ".m3u" playlist and returns its first playable entry ("" for none).
    void setPlaylistOpener(std::function<QString(const QString& path)> f) {
        playlistOpener_ = std::move(f);
    }
    // A CD track reached its end (on the event loop): the row and its channel.
    void setCdTrackEnded(std::function<void(int row, audio::Handle channel)> f) {
        cdTrackEnded_ = std::move(f);
    }
    // The pan slider follows every SetParams of a cue (not of a control cue).
    void setPanSliderHandler(std::function<void(int value)> f) { panSliderChanged_ = std::move(f); }
    // Replaces the decoders (tests).
    void setDecoderOpener(DecoderOpener f) { opener_ = std::move(f); }

private:
    std::unique_ptr<audio::Source> openChain(const std::vector<Decoder>& chain, const QString& path,
                                             bool mono, audio::AudioError& err);
    // Steps from the tempo stream on: effects, length, refusal, routing, mixer.
    bool finishLoad(std::unique_ptr<audio::Source> decoder, const QString& name, bool mono,
                    bool network);
    QString localPath(const QString& name) const;
    int effectsRow() const;
    void onCdEnd(audio::Handle channel);

    audio::Engine& engine_;
    show::CueTable& table_;
    ArmedCue cue_;
    QString cueFolder_;
    DecoderOpener opener_;
    std::function<QString(const QString&)> playlistOpener_;
    std::function<void(int, audio::Handle)> cdTrackEnded_;
    std::function<void(int)> panSliderChanged_;

    audio::Handle current_ = 0;
    ChannelInfo info_;
    int routing_ = 0;
    bool cd_ = false;
    bool cdContinue_ = false;
    bool playlist_ = false;
    int panSlider_ = 0;
    // Deferred notifications check this before calling back into the loader.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tessaly::playback
