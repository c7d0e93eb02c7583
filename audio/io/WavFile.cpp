/*
 * Writes interleaved float audio as 16-bit PCM or 32-bit float WAV, and reads PCM 8/16/24/32-bit
 * or 32-bit float WAV back into interleaved floats. WavWriter keeps the FILE open and counts
 * frames as they are written. It rewrites the 44-byte header at the file's start on flush() and
 * close(), then returns to the write position. Reading goes through parseLayout, which finds the
 * fmt and data chunks, and decode, which turns the samples into floats. readWav loads the whole
 * file, while readWavFrames reads only the leading bytes and one frame range.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaly::audio {
namespace {

// Little-endian stores and loads, whatever the machine's own byte order, as RIFF fields require.
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}
std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::string& path, int channels, int sampleRate,
                     WavSampleFormat format) {
    // Reopening finishes any file already open, its header included, before starting the new one.
    close();
    if (channels < 1 || sampleRate < 1)
        return false;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        return false;
    channels_ = channels;
    sampleRate_ = sampleRate;
    format_ = format;
    frames_ = 0;
    // The header goes out at once with zero sizes, so even an empty capture is a readable WAV; on
    // failure the writer stays closed.
    if (!writeHeader()) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

bool WavWriter::writeHeader() {
    const int bytesPerSample = format_ == WavSampleFormat::Pcm16 ? 2 : 4;
    const std::uint64_t dataBytes64 = frames_ * channels_ * bytesPerSample;
    // RIFF size fields are 32 bits wide; longer captures have their data size capped at 0xFFFFFFF0
    // bytes.
    const auto dataBytes =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes64, 0xFFFFFFF0u));
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size counts everything after its own field: the 36 remaining header bytes plus the
    // samples.
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    // Format tag 1 is integer PCM, 3 is IEEE float.
    put16(h + 20, format_ == WavSampleFormat::Pcm16 ? 1 : 3);
    put16(h + 22, static_cast<std::uint16_t>(channels_));
    put32(h + 24, static_cast<std::uint32_t>(sampleRate_));
    // Byte rate and block align: 48000 Hz stereo PCM16 gives 192000 bytes per second and 4 bytes
    // per frame.
    put32(h + 28, static_cast<std::uint32_t>(sampleRate_ * channels_ * bytesPerSample));
    put16(h + 32, static_cast<std::uint16_t>(channels_ * bytesPerSample));
    put16(h + 34, static_cast<std::uint16_t>(bytesPerSample * 8));
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
    // The position is saved so appends continue where they were; at or before byte 44 (nothing
    // past the header yet) writing the header already leaves the position right after it.
    const long here = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        return false;
    const bool ok = std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    if (here > static_cast<long>(sizeof h))
        std::fseek(file_, here, SEEK_SET);
    return ok;
}

bool WavWriter::write(const float* interleaved, std::size_t frames) {
    if (!file_)
        return false;
    const std::size_t n = frames * channels_;
    if (format_ == WavSampleFormat::Float32) {
        // Float samples go out bit for bit, only reordered to little-endian.
        scratch_.resize(n * 4);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &interleaved[i], 4);
            put32(&scratch_[i * 4], bits);
        }
    } else {
        scratch_.resize(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            // Clamped and scaled by 32767: 1.0 becomes 32767, -1.0 becomes -32767, and 0.5 rounds
            // to 16384.
            const float v = std::clamp(interleaved[i], -1.0f, 1.0f);
            const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
            put16(&scratch_[i * 2], static_cast<std::uint16_t>(s));
        }
    }
    if (std::fwrite(scratch_.data(), 1, scratch_.size(), file_) != scratch_.size())
        return false;
    // Frames are counted only after the whole block was written, so the header's count never
    // includes a failed block.
    frames_ += frames;
    return true;
}

bool WavWriter::flush() {
    if (!file_)
        return false;
    return writeHeader() && std::fflush(file_) == 0;
}

bool WavWriter::close() {
    if (!file_)
        return true;
    bool ok = writeHeader();
    // The file is closed even when the header rewrite failed; true needs both to succeed.
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    return ok;
}

namespace {

// Where the samples of a WAV file are and how they are stored.
struct WavLayout {
    int fmtTag = 0;
    int bits = 0;
    int channels = 0;
    int sampleRate = 0;
    std::size_t dataOffset = 0; // from the start of the file
    std::size_t dataLen = 0;    // as far as the file holds them
};

// Reads the chunks before the samples from `bytes` (the file's first bytes;
// `fileSize` its whole length). False with the reason on anything unusable.
bool parseLayout(const unsigned char* bytes, std::size_t have, std::size_t fileSize, WavLayout& l,
                 const char** why) {
    // Needs the 12-byte RIFF/WAVE preamble; the chunks start right after it.
    if (have < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return *why = "not a RIFF/WAVE file", false;
    std::size_t pos = 12;
    bool data = false;
    // Walks chunk headers (4-byte id, 4-byte length) while a whole header lies within `have`; a
    // fmt chunk is used only when 16 body bytes are present.
    while (pos + 8 <= have) {
        const unsigned char* ck = bytes + pos;
        const std::uint32_t len = get32(ck + 4);
        const std::size_t body = pos + 8;
        const std::size_t avail = have - body;
        if (std::memcmp(ck, "fmt ", 4) == 0 && len >= 16 && avail >= 16) {
            l.fmtTag = get16(ck + 8);
            l.channels = get16(ck + 10);
            l.sampleRate = static_cast<int>(get32(ck + 12));
            l.bits = get16(ck + 22);
            if (l.fmtTag == 0xFFFE && len >= 40 && avail >= 40)
                l.fmtTag = get16(ck + 32); // extensible: sub-format GUID starts with the tag
        } else if (std::memcmp(ck, "data", 4) == 0) {
            l.dataOffset = body;
            // A growing file may claim less or more than it holds.
            l.dataLen = std::min<std::size_t>(len, fileSize - body);
            data = true;
            break;
        }
        // Chunk bodies are padded to even length: a 15-byte chunk at 12 moves pos to 12 + 8 + 15 +
        // 1 = 36.
        pos = body + len + (len & 1);
    }
    // The walk stops at the data chunk, so fmt must come before it; otherwise channels stays 0 and
    // the file is refused.
    if (!data || l.channels < 1)
        return *why = "no fmt or data chunk", false;
    const int bytesPer = l.bits / 8;
    // Accepted are tag 1 with up to 32 bits and tag 3 with exactly 32; fewer than 8 bits gives
    // bytesPer 0 and is refused.
    if (bytesPer < 1 || !((l.fmtTag == 1 && l.bits <= 32) || (l.fmtTag == 3 && l.bits == 32)))
        return *why = "unsupported sample format", false;
    return true;
}

void decode(const WavLayout& l, const unsigned char* data, std::size_t dataLen,
            std::vector<float>& samples) {
    const int bytesPer = l.bits / 8;
    // A trailing partial sample or frame is dropped: 1003 bytes of 16-bit stereo give 501 samples,
    // cut to 500.
    const std::size_t count = dataLen / static_cast<std::size_t>(bytesPer);
    samples.resize(count - count % static_cast<std::size_t>(l.channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const unsigned char* p = data + i * static_cast<std::size_t>(bytesPer);
        float v = 0;
        if (l.fmtTag == 3) {
            std::uint32_t u = get32(p);
            std::memcpy(&v, &u, 4);
        } else if (l.bits == 8) {
            // 8-bit WAV samples are unsigned with 128 as zero.
            v = (static_cast<int>(p[0]) - 128) / 128.0f;
        } else if (l.bits == 16) {
            v = static_cast<std::int16_t>(get16(p)) / 32768.0f;
        } else if (l.bits == 24) {
            // 24-bit samples are sign-extended from bit 23 and scaled by 2^23.
            std::int32_t s = p[0] | (p[1] << 8) | (p[2] << 16);
            if (s & 0x800000)
                s -= 0x1000000;
            v = static_cast<float>(s / 8388608.0);
        } else {
            v = static_cast<float>(static_cast<std::int32_t>(get32(p)) / 2147483648.0);
        }
        samples[i] = v;
    }
}

} // namespace

bool readWav(const std::string& path, WavData& out, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error)
            *error = "cannot open file";
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);
    WavLayout l;
    const char* why = nullptr;
    out = WavData{};
    // Here fileSize equals the bytes loaded, so dataLen never reaches past the buffer; out was
    // reset first, so a failure leaves it empty.
    if (!parseLayout(bytes.data(), bytes.size(), bytes.size(), l, &why)) {
        if (error)
            *error = why;
        return false;
    }
    out.channels = l.channels;
    out.sampleRate = l.sampleRate;
    decode(l, bytes.data() + l.dataOffset, l.dataLen, out.samples);
    return true;
}

bool readWavFrames(const std::string& path, std::uint64_t firstFrame, std::size_t frames,
                   WavData& out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return fail("cannot open file");
    // Closes the file on every return below.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Only the first 64 KiB are parsed, so the fmt and data chunk headers must lie within them.
    std::vector<unsigned char> head(65536);
    head.resize(std::fread(head.data(), 1, head.size(), f));
    WavLayout l;
    const char* why = nullptr;
    if (size < 0 || !parseLayout(head.data(), head.size(), static_cast<std::size_t>(size), l, &why))
        return fail(why ? why : "cannot read file");
    out = WavData{};
    out.channels = l.channels;
    out.sampleRate = l.sampleRate;
    const std::size_t block = static_cast<std::size_t>(l.channels) * (l.bits / 8);
    // Whole frames the file holds now; a file still being written can give more on a later call.
    const std::uint64_t have = l.dataLen / block;
    if (firstFrame >= have)
        return true; // nothing there (yet)
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(frames, have - firstFrame));
    std::vector<unsigned char> bytes(n * block);
    // Frame 1000 of 16-bit stereo (block 4) with data at byte 44 starts at byte 4044.
    if (std::fseek(f, static_cast<long>(l.dataOffset + firstFrame * block), SEEK_SET) != 0)
        return fail("cannot seek");
    // A short read yields fewer samples, and decode drops any partial frame.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    decode(l, bytes.data(), bytes.size(), out.samples);
    return true;
}

bool writeWav(const std::string& path, const WavData& data, WavSampleFormat format) {
    WavWriter w;
    if (!w.open(path, data.channels, data.sampleRate, format))
        return false;
    // On a failed write the writer's destructor still closes the file.
    if (!w.write(data.samples.data(), data.frames()))
        return false;
    return w.close();
}

} // namespace tessaly::audio
