/*
 * Turns a standard MIDI file into a Source of 44100 Hz interleaved stereo float frames, rendered
 * by a FluidSynth synth with a General MIDI sound font. openMidi reads the whole file, and
 * parseMidi scans it into a MidiTiming: the tempo map and the last event tick. It then finds a
 * sound font and hands the bytes and timing to FluidSource::open. FluidSource renders on demand in
 * read(), and its length is the last event's time plus one second of tail. seek() converts frames
 * to ticks through the tempo map and restarts a fresh player at that tick.
 */
#include "audio/sources/MidiSource.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace tessaly::audio {
namespace {

// Release and reverb after the last event belong to the sound.
constexpr std::int64_t kTailFrames = kEngineRate;
// General MIDI renders quietly at FluidSynth's default gain of 0.2.
constexpr double kSynthGain = 0.5;

// Switches off FluidSynth's log output at every level; call_once makes this happen once per
// process, before any settings or synth object is made.
void quietFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

// The error_code overload keeps a missing or unreadable path from throwing; an empty path is
// rejected before touching the file system.
bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// What the player needs to know of a standard MIDI file: where its last
// event lies and how ticks map to time (the tempo map).
struct MidiTiming {
    struct TempoChange {
        std::int64_t tick;
        std::int64_t usPerQuarter;
    };
    int division = 480;        // ticks per quarter note
    double ticksPerSecond = 0; // SMPTE time division instead, when > 0
    std::vector<TempoChange> tempos;
    std::int64_t lastTick = 0;

    // Sums each tempo segment before `tick`. Example with division 480 and one change {960,
    // 250000}: tick 1440 gives 960 ticks at 500000 us = 1.0 s, plus 480 ticks at 250000 us = 0.25
    // s, so 1.25 s in total.
    double secondsAt(std::int64_t tick) const {
        if (ticksPerSecond > 0)
            return static_cast<double>(tick) / ticksPerSecond;
        double seconds = 0;
        std::int64_t at = 0;
        std::int64_t us = 500000; // 120 beats per minute until told otherwise
        for (const TempoChange& t : tempos) {
            // A change at exactly `tick` does not affect the time of `tick` itself. The list must
            // be sorted by tick, which parseMidi ensures.
            if (t.tick >= tick)
                break;
            seconds += static_cast<double>(t.tick - at) * us / 1e6 / division;
            at = t.tick;
            us = t.usPerQuarter;
        }
        return seconds + static_cast<double>(tick - at) * us / 1e6 / division;
    }

    // Inverse of secondsAt, rounding down to a whole tick. With the example above, 1.25 s passes
    // the 1.0 s segment, so the result is 960 + 0.25 s at 250000 us per quarter = 960 + 480 =
    // 1440.
    std::int64_t tickAt(double seconds) const {
        if (ticksPerSecond > 0)
            return static_cast<std::int64_t>(seconds * ticksPerSecond);
        double elapsed = 0;
        std::int64_t at = 0;
        std::int64_t us = 500000;
        for (const TempoChange& t : tempos) {
            const double span = static_cast<double>(t.tick - at) * us / 1e6 / division;
            if (elapsed + span > seconds)
                break;
            elapsed += span;
            at = t.tick;
            us = t.usPerQuarter;
        }
        return at + static_cast<std::int64_t>((seconds - elapsed) * 1e6 * division / us);
    }
};

// Bounds-checked big-endian cursor. Reads past the end yield 0 and clear ok_ instead of failing
// immediately, so parsers check ok() once per loop.
class Reader {
public:
    Reader(const unsigned char* p, std::size_t n) : p_(p), end_(p + n) {}
    bool has(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }
    bool done() const { return p_ >= end_; }
    unsigned char byte() { return has(1) ? *p_++ : (ok_ = false, 0); }
    std::uint32_t be(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | byte();
        return v;
    }
    // MIDI variable-length number of 7-bit groups, high bit meaning "more follows"; bytes 0x81
    // 0x00 give 128. A fifth continuation byte marks the reader as failed.
    std::uint32_t varLen() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char b = byte();
            v = (v << 7) | (b & 0x7f);
            if (!(b & 0x80))
                return v;
        }
        ok_ = false;
        return v;
    }
    void skip(std::size_t n) {
        if (has(n))
            p_ += n;
        else {
            ok_ = false;
            p_ = end_;
        }
    }
    const unsigned char* here() const { return p_; }
    bool ok() const { return ok_; }

private:
    const unsigned char* p_;
    const unsigned char* end_;
    bool ok_ = true;
};

// The Reader is taken by value and bounded to one track chunk. Delta times are summed into
// absolute ticks, tempo changes are appended to `t`, and every event raises lastTick, so several
// tracks merge into one timing.
bool parseTrack(Reader r, MidiTiming& t) {
    std::int64_t tick = 0;
    unsigned char status = 0;
    while (!r.done() && r.ok()) {
        tick += r.varLen();
        unsigned char b = r.byte();
        if (b == 0xff) {
            const unsigned char type = r.byte();
            const std::uint32_t len = r.varLen();
            // Set Tempo carries 3 bytes of microseconds per quarter note, which be(3) consumes. A
            // zero tempo is dropped, since tickAt divides by it. Any other meta event is skipped
            // by its length.
            if (type == 0x51 && len == 3) {
                const auto us = static_cast<std::int64_t>(r.be(3));
                if (us > 0)
                    t.tempos.push_back({tick, us});
            } else {
                r.skip(len);
            }
            t.lastTick = std::max(t.lastTick, tick);
            // End of Track stops the scan even if chunk bytes remain.
            if (type == 0x2f)
                break;
            continue;
        }
        // System exclusive events carry a length and are skipped whole.
        if (b == 0xf0 || b == 0xf7) {
            r.skip(r.varLen());
            t.lastTick = std::max(t.lastTick, tick);
            continue;
        }
        // A status byte is followed by the first data byte. Without one, the byte already read is
        // that data byte, under the previous status (running status).
        if (b & 0x80) {
            status = b;
            b = r.byte();
        } else if (!status) {
            return false; // running status without a status byte
        }
        const unsigned kind = status & 0xf0;
        // Program change (0xc0) and channel pressure (0xd0) have one data byte; the other channel
        // messages have a second one to consume.
        if (kind != 0xc0 && kind != 0xd0)
            r.byte();
        (void)b;
        t.lastTick = std::max(t.lastTick, tick);
    }
    return r.ok();
}

// Needs an MThd header of at least 6 bytes and at least one MTrk chunk that parses. Unknown chunks
// are skipped, and bytes past the header's track count are ignored.
bool parseMidi(const std::vector<unsigned char>& data, MidiTiming& t) {
    Reader r(data.data(), data.size());
    // 14 bytes: the tag, the 4-byte length and the 6-byte header body.
    if (!r.has(14) || std::memcmp(r.here(), "MThd", 4) != 0)
        return false;
    r.skip(4);
    const std::uint32_t headerLen = r.be(4);
    if (headerLen < 6)
        return false;
    r.be(2); // format
    const std::uint32_t tracks = r.be(2);
    const std::uint32_t division = r.be(2);
    r.skip(headerLen - 6);
    // SMPTE division: the high byte is the negative frame rate, the low byte ticks per frame. For
    // 0xE728, fps = 256 - 0xE7 = 25 and perFrame = 40, giving 1000 ticks per second; 29 is taken
    // as 29.97.
    if (division & 0x8000) {
        const int fps = 256 - static_cast<int>(division >> 8);
        const int perFrame = static_cast<int>(division & 0xff);
        t.ticksPerSecond = (fps == 29 ? 29.97 : fps) * perFrame;
        if (t.ticksPerSecond <= 0)
            return false;
    } else {
        if (division == 0)
            return false;
        t.division = static_cast<int>(division);
    }
    std::uint32_t found = 0;
    while (found < tracks && r.has(8) && r.ok()) {
        const bool isTrack = std::memcmp(r.here(), "MTrk", 4) == 0;
        r.skip(4);
        const std::uint32_t len = r.be(4);
        if (isTrack) {
            // A length beyond the data is clamped to the bytes left, so a truncated last track is
            // still parsed.
            const std::size_t n =
                std::min<std::size_t>(len, data.size() - (r.here() - data.data()));
            if (!parseTrack(Reader(r.here(), n), t))
                return false;
            ++found;
        }
        r.skip(std::min<std::size_t>(len, data.size() - (r.here() - data.data())));
    }
    // Tempo changes from all tracks are merged into tick order. The stable sort keeps file order
    // for changes at the same tick, so the later one wins in secondsAt and tickAt.
    std::stable_sort(t.tempos.begin(), t.tempos.end(),
                     [](const auto& a, const auto& b) { return a.tick < b.tick; });
    return found > 0;
}

// Owns the FluidSynth settings, synth and player, which are released in reverse order. It keeps
// the MIDI bytes so that every seek can build a new player from them.
class FluidSource final : public Source {
public:
    ~FluidSource() override { release(); }

    AudioError open(const std::string& soundFont, std::vector<unsigned char> midi,
                    const MidiTiming& timing) {
        midi_ = std::move(midi);
        timing_ = timing;
        settings_ = new_fluid_settings();
        if (!settings_)
            return AudioError::Memory;
        fluid_settings_setnum(settings_, "synth.sample-rate", kEngineRate);
        fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
        fluid_settings_setint(settings_, "synth.audio-channels", 1);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        // The player advances by rendered samples rather than a wall clock, so playback follows
        // read() calls and no audio driver is needed. One audio channel here means one stereo
        // pair.
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid_settings_setint(settings_, "player.reset-synth", 1);
        synth_ = new_fluid_synth(settings_);
        if (!synth_)
            return AudioError::Memory;
        if (fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED)
            return AudioError::NotAvailable;
        // Example: a last event at 2.5 s gives 110250 frames plus kTailFrames 44100, for a length
        // of 154350.
        length_ = static_cast<std::int64_t>(timing_.secondsAt(timing_.lastTick) * kEngineRate) +
                  kTailFrames;
        return startPlayer(0) ? AudioError::Ok : AudioError::FileFormat;
    }

    int channels() const override { return 2; }
    std::int64_t lengthFrames() const override { return length_; }
    std::int64_t positionFrames() const override { return position_; }

    // Renders at most the frames left before length_, in chunks of up to 4096 frames. A chunk the
    // synth fails to render is written as silence, so the position still advances.
    std::size_t read(float* out, std::size_t frames) override {
        const std::int64_t left = length_ - position_;
        if (left <= 0 || !synth_)
            return 0;
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(frames)));
        std::size_t done = 0;
        while (done < n) {
            const int chunk = static_cast<int>(std::min<std::size_t>(n - done, 4096));
            float* p = out + done * 2;
            // Left samples go to even slots and right samples to odd ones of the same buffer,
            // giving interleaved stereo.
            if (fluid_synth_write_float(synth_, chunk, p, 0, 2, p, 1, 2) != FLUID_OK)
                std::fill(p, p + chunk * 2, 0.0f);
            done += static_cast<std::size_t>(chunk);
        }
        position_ += static_cast<std::int64_t>(n);
        return n;
    }

    // Accepts 0..length_. The frame becomes seconds, then a tick through the tempo map. Position
    // changes only after the player has restarted.
    bool seek(std::int64_t frame) override {
        if (frame < 0 || frame > length_)
            return false;
        if (!startPlayer(timing_.tickAt(static_cast<double>(frame) / kEngineRate)))
            return false;
        position_ = frame;
        return true;
    }

private:
    // A fresh player on a silenced synth, started at `tick`.
    bool startPlayer(std::int64_t tick) {
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
            player_ = nullptr;
        }
        // Silences notes still sounding from the old position before the new player starts.
        fluid_synth_system_reset(synth_);
        player_ = new_fluid_player(synth_);
        if (!player_)
            return false;
        if (fluid_player_add_mem(player_, midi_.data(), midi_.size()) != FLUID_OK)
            return false;
        // Tick 0 is the player's start already, so no seek is needed there.
        if (tick > 0 && fluid_player_seek(player_, static_cast<int>(tick)) != FLUID_OK)
            return false;
        return fluid_player_play(player_) == FLUID_OK;
    }

    // The player is freed before the synth it drives, and the synth before its settings.
    void release() {
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
        }
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
        player_ = nullptr;
        synth_ = nullptr;
        settings_ = nullptr;
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    std::vector<unsigned char> midi_;
    MidiTiming timing_;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
};

} // namespace

// A set, non-empty TESSALY_SOUNDFONT is used alone and yields "" if it is not a regular file.
// Otherwise the fixed paths are tried in order, then FluidSynth's built-in default.
std::string findSoundFont() {
    // An explicit choice is obeyed, also when it names nothing usable.
    if (const char* env = std::getenv("TESSALY_SOUNDFONT"); env && *env)
        return isFile(env) ? env : "";
    static const char* const candidates[] = {
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/soundfonts/default.sf2",    "/usr/share/soundfonts/FluidR3_GM.sf2",
    };
    for (const char* c : candidates) {
        if (isFile(c))
            return c;
    }
    // FluidSynth's own idea of the default, set when it was built.
    quietFluidSynth();
    std::string found;
    if (fluid_settings_t* s = new_fluid_settings()) {
        char* def = nullptr;
        // dupstr hands back an allocated copy, which is freed with fluid_free whether or not the
        // file exists.
        if (fluid_settings_dupstr(s, "synth.default-soundfont", &def) == FLUID_OK && def) {
            if (isFile(def))
                found = def;
            fluid_free(def);
        }
        delete_fluid_settings(s);
    }
    return found;
}

std::unique_ptr<Source> openMidi(const std::string& path, AudioError& err) {
    quietFluidSynth();
    std::ifstream in(path, std::ios::binary);
    // The regular-file test rejects paths such as directories that the stream may still open.
    if (!in || !isFile(path)) {
        err = AudioError::FileOpen;
        return nullptr;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    MidiTiming timing;
    if (!parseMidi(data, timing)) {
        err = AudioError::FileFormat;
        return nullptr;
    }
    const std::string soundFont = findSoundFont();
    if (soundFont.empty()) {
        err = AudioError::NotAvailable;
        return nullptr;
    }
    auto src = std::make_unique<FluidSource>();
    // On failure `src` is destroyed on return, and its destructor frees whatever open created.
    err = src->open(soundFont, std::move(data), timing);
    if (err != AudioError::Ok)
        return nullptr;
    return src;
}

} // namespace tessaly::audio
