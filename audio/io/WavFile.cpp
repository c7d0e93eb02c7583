#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaly::audio {
namespace {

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
    const auto dataBytes =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes64, 0xFFFFFFF0u));
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, format_ == WavSampleFormat::Pcm16 ? 1 : 3);
    put16(h + 22, static_cast<std::uint16_t>(channels_));
    put32(h + 24, static_cast<std::uint32_t>(sampleRate_));
    put32(h + 28, static_cast<std::uint32_t>(sampleRate_ * channels_ * bytesPerSample));
    put16(h + 32, static_cast<std::uint16_t>(channels_ * bytesPerSample));
    put16(h + 34, static_cast<std::uint16_t>(bytesPerSample * 8));
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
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
        scratch_.resize(n * 4);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &interleaved[i], 4);
            put32(&scratch_[i * 4], bits);
        }
    } else {
        scratch_.resize(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            const float v = std::clamp(interleaved[i], -1.0f, 1.0f);
            const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
            put16(&scratch_[i * 2], static_cast<std::uint16_t>(s));
        }
    }
    if (std::fwrite(scratch_.data(), 1, scratch_.size(), file_) != scratch_.size())
        return false;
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
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    return ok;
}

bool readWav(const std::string& path, WavData& out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return fail("cannot open file");
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    int fmtTag = 0, bits = 0;
    out = WavData{};
    std::size_t pos = 12;
    const unsigned char* data = nullptr;
    std::size_t dataLen = 0;
    while (pos + 8 <= bytes.size()) {
        const unsigned char* ck = bytes.data() + pos;
        const std::uint32_t len = get32(ck + 4);
        const std::size_t body = pos + 8;
        const std::size_t avail = bytes.size() - body;
        if (std::memcmp(ck, "fmt ", 4) == 0 && len >= 16 && avail >= 16) {
            fmtTag = get16(ck + 8);
            out.channels = get16(ck + 10);
            out.sampleRate = static_cast<int>(get32(ck + 12));
            bits = get16(ck + 22);
            if (fmtTag == 0xFFFE && len >= 40 && avail >= 40)
                fmtTag = get16(ck + 32); // extensible: sub-format GUID starts with the tag
        } else if (std::memcmp(ck, "data", 4) == 0) {
            data = ck + 8;
            dataLen = std::min<std::size_t>(len, avail); // a growing file may claim less or more
            break;
        }
        pos = body + len + (len & 1);
    }
    if (!data || out.channels < 1)
        return fail("no fmt or data chunk");
    const int bytesPer = bits / 8;
    if (bytesPer < 1 || !((fmtTag == 1 && bits <= 32) || (fmtTag == 3 && bits == 32)))
        return fail("unsupported sample format");
    const std::size_t count = dataLen / bytesPer;
    out.samples.resize(count - count % out.channels);
    for (std::size_t i = 0; i < out.samples.size(); ++i) {
        const unsigned char* p = data + i * bytesPer;
        float v = 0;
        if (fmtTag == 3) {
            std::uint32_t u = get32(p);
            std::memcpy(&v, &u, 4);
        } else if (bits == 8) {
            v = (static_cast<int>(p[0]) - 128) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<std::int16_t>(get16(p)) / 32768.0f;
        } else if (bits == 24) {
            std::int32_t s = p[0] | (p[1] << 8) | (p[2] << 16);
            if (s & 0x800000)
                s -= 0x1000000;
            v = static_cast<float>(s / 8388608.0);
        } else {
            v = static_cast<float>(static_cast<std::int32_t>(get32(p)) / 2147483648.0);
        }
        out.samples[i] = v;
    }
    return true;
}

bool writeWav(const std::string& path, const WavData& data, WavSampleFormat format) {
    WavWriter w;
    if (!w.open(path, data.channels, data.sampleRate, format))
        return false;
    if (!w.write(data.samples.data(), data.frames()))
        return false;
    return w.close();
}

} // namespace tessaly::audio
