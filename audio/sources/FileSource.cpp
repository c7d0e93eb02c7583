#include "audio/sources/FileSource.h"
#include "audio/sources/LengthCache.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace tessaly::audio {
namespace {

constexpr int kMaxChannels = 8;
// How long a network read or connect may block before the stream gives up.
constexpr std::int64_t kNetworkTimeoutUs = 4'000'000;
// Seeks land this far (in seconds) before the wanted frame so that lossy
// decoders have primed their overlap and bit reservoir when it is reached.
constexpr double kLossyPreroll = 0.25;
// Seeks into the last seconds decode from this far (seconds) before the end.
constexpr double kEndMargin = 4.0;
// What a PCM file's first packets are probed for other codecs on.
constexpr std::int64_t kPcmProbeBytes = 4096;
// MP3 time stamps run evenly to the end: measuring the end needs less.
constexpr double kMp3EndMargin = 0.5;

void initFfmpeg() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        // Damaged and truncated files are expected and reported through
        // AudioError; FFmpeg's own messages only appear on request.
        if (!std::getenv("TESSALY_FFMPEG_LOG"))
            av_log_set_callback([](void*, int, const char*, va_list) {});
    });
}

void initNetwork() {
    static std::once_flag once;
    std::call_once(once, [] { avformat_network_init(); });
}

bool isPcmCodec(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d && d->name && std::strncmp(d->name, "pcm_", 4) == 0;
}

class FfmpegSource final : public Source {
public:
    ~FfmpegSource() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&swr_);
        avcodec_free_context(&dec_);
        avformat_close_input(&fmt_);
    }

    // The file's own name, for what FFmpeg does not do (its identity).
    void setFilePath(const std::string& path) { filePath_ = path; }

    AudioError open(const std::string& path, bool mono, bool network) {
        initFfmpeg();
        path_ = path;
        network_ = network;
        mono_ = mono;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_)
            return AudioError::Memory;
        if (network_)
            initNetwork();
        const AudioError err = openDemuxer();
        if (err != AudioError::Ok)
            return err;

        const AVCodecParameters* par = stream_->codecpar;
        eightBit_ = par->codec_id == AV_CODEC_ID_PCM_U8 || par->codec_id == AV_CODEC_ID_PCM_S8 ||
                    par->codec_id == AV_CODEC_ID_PCM_S8_PLANAR ||
                    dec_->sample_fmt == AV_SAMPLE_FMT_U8 || dec_->sample_fmt == AV_SAMPLE_FMT_U8P;
        pcm_ = isPcmCodec(par->codec_id);
        fileChannels_ = std::min(par->ch_layout.nb_channels, kMaxChannels);
        outChannels_ = mono_ ? 1 : fileChannels_;
        inRate_ = par->sample_rate;
        // Time stamps give exact sample positions only when one tick is a
        // whole fraction of a sample; containers counting in milliseconds
        // or 90 kHz ticks are read linearly instead.
        const AVRational tb = stream_->time_base;
        exactTimestamps_ =
            tb.num > 0 && tb.den % (static_cast<std::int64_t>(tb.num) * inRate_) == 0;

        computeLength();
        seekable_ = fmt_->pb && (fmt_->pb->seekable & AVIO_SEEKABLE_NORMAL) && length_ >= 0;
        if (network_ && !seekable_)
            length_ = -1;

        // Decode the first block now: it proves that the file holds sound and
        // gives the time stamp of frame 0.
        startFromBeginning_ = true;
        if (!fillPending()) {
            if (timedOut_)
                return AudioError::Timeout;
            // A PCM file without samples is a valid empty sound; anything
            // else that yields nothing is not sound at all.
            if (!sawAudio_ && !pcm_)
                return AudioError::FileFormat;
        }
        if (!network_ && seekable_ && !lengthFromPcmHeader())
            lengthOfFile();
        return AudioError::Ok;
    }

    int channels() const override { return outChannels_; }
    std::int64_t lengthFrames() const override { return length_; }
    std::int64_t positionFrames() const override { return position_; }
    bool isEightBit() const override { return eightBit_; }
    bool canSeek() const override { return seekable_; }

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            if (pendingPos_ < pendingFrames_) {
                const std::size_t n = std::min(frames - done, pendingFrames_ - pendingPos_);
                std::memcpy(out + done * outChannels_, pending_.data() + pendingPos_ * outChannels_,
                            n * outChannels_ * sizeof(float));
                pendingPos_ += n;
                done += n;
                position_ += static_cast<std::int64_t>(n);
                continue;
            }
            if (!fillPending())
                break;
        }
        return done;
    }

    bool seek(std::int64_t frame) override {
        if (!seekable_ || frame < 0)
            return false;
        if (length_ >= 0 && frame > length_)
            return false;
        // A step forward within the block at hand needs no demuxer seek.
        if (frame >= position_ &&
            frame - position_ <= static_cast<std::int64_t>(pendingFrames_ - pendingPos_)) {
            pendingPos_ += static_cast<std::size_t>(frame - position_);
            position_ = frame;
            return true;
        }
        if (exactTimestamps_ && seekByTimestamp(frame))
            return true;
        return seekLinear(frame);
    }

private:
    static int interrupted(void* opaque) {
        auto* self = static_cast<FfmpegSource*>(opaque);
        if (av_gettime_relative() > self->deadline_.load(std::memory_order_relaxed)) {
            self->timedOut_ = true;
            return 1;
        }
        return 0;
    }
    void armDeadline() {
        timedOut_ = false;
        deadline_.store(av_gettime_relative() + kNetworkTimeoutUs, std::memory_order_relaxed);
    }

    void computeLength() {
        std::int64_t inSamples = -1;
        if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0)
            inSamples = av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, inRate_});
        else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
            inSamples = av_rescale(fmt_->duration, inRate_, AV_TIME_BASE);
        if (inSamples < 0) {
            length_ = network_ ? -1 : 0;
            return;
        }
        length_ = av_rescale_rnd(inSamples, kEngineRate, inRate_, AV_ROUND_NEAR_INF);
    }

    // Seeks the demuxer before `frame`, finds where the decoder landed from
    // its time stamps and decodes up to the frame. False when the landing
    // point cannot be trusted; the caller then reads linearly.
    bool seekByTimestamp(std::int64_t frame) {
        double preroll = pcm_ ? 0.0 : kLossyPreroll;
        for (int attempt = 0; attempt < 5; ++attempt) {
            double at = static_cast<double>(frame) / kEngineRate - preroll;
            // The last pages of some containers carry shifted time stamps
            // (end trimming); land well before them.
            if (length_ > 0)
                at = std::min(at, static_cast<double>(length_) / kEngineRate - kEndMargin);
            if (at <= 0.0 || !seekDemuxer(at))
                break;
            lostPlace_ = true; // until a landing works out
            target_ = frame;
            findPositionFromPts_ = true;
            tooLate_ = false;
            const bool got = fillPending();
            if (findPositionFromPts_) {
                // Nothing decoded after the seek point: it lies past the end.
                findPositionFromPts_ = false;
                tooLate_ = true;
            }
            if (!tooLate_) {
                // Without a block the wanted frame lies past the real end.
                position_ = got ? frame : nextOutPos_;
                lostPlace_ = false;
                return true;
            }
            preroll = preroll * 4 + 0.5;
        }
        return false;
    }

    // Decodes from the current point (or from the start, for a frame behind
    // it) up to `frame`: slow for far targets, but always exact.
    bool seekLinear(std::int64_t frame) {
        if (frame < position_ || ended_ || lostPlace_) {
            if (!restart())
                return false;
        }
        pendingPos_ = pendingFrames_;
        if (nextOutPos_ > frame) {
            // The frame lies in the block just dropped: step back into it.
            const auto back = static_cast<std::size_t>(nextOutPos_ - frame);
            pendingPos_ = pendingFrames_ - std::min(back, pendingFrames_);
            position_ = frame;
            return true;
        }
        target_ = frame;
        fillPending();
        position_ = std::min(frame, nextOutPos_);
        return true;
    }

    bool formatIs(const char* name) const {
        return fmt_ && fmt_->iformat && std::strcmp(fmt_->iformat->name, name) == 0;
    }

    // A WAV or AIFF file of PCM samples whose header gives their format.
    bool plainPcmHeader() const {
        if (!formatIs("wav") && !formatIs("aiff"))
            return false;
        for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
            const AVCodecParameters* par = fmt_->streams[i]->codecpar;
            if (par->codec_type != AVMEDIA_TYPE_AUDIO || !isPcmCodec(par->codec_id) ||
                par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0 || par->block_align <= 0)
                return false;
        }
        return fmt_->nb_streams > 0;
    }

    // Opens the container and the decoder of its first audio stream.
    AudioError openDemuxer() {
        fmt_ = avformat_alloc_context();
        if (!fmt_)
            return AudioError::Memory;
        AVDictionary* opts = nullptr;
        if (network_) {
            fmt_->interrupt_callback.callback = &FfmpegSource::interrupted;
            fmt_->interrupt_callback.opaque = this;
            const std::string us = std::to_string(kNetworkTimeoutUs);
            av_dict_set(&opts, "rw_timeout", us.c_str(), 0);
            av_dict_set(&opts, "timeout", us.c_str(), 0);
            av_dict_set(&opts, "reconnect", "0", 0);
            fmt_->probesize = 64 * 1024;
            fmt_->max_analyze_duration = 1'000'000;
            armDeadline();
        }
        int r = avformat_open_input(&fmt_, path_.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        // Containers that keep their samples in one block stand at its start now.
        if (r >= 0 && fmt_->pb)
            dataOffset_ = avio_tell(fmt_->pb);
        if (r < 0) {
            // avformat_open_input frees the context on failure.
            fmt_ = nullptr;
            if (timedOut_ || r == AVERROR(ETIMEDOUT) || r == AVERROR_EXIT)
                return AudioError::Timeout;
            if (network_)
                return AudioError::FileOpen;
            return r == AVERROR_INVALIDDATA || r == AVERROR(EINVAL) ? AudioError::FileFormat
                                                                    : AudioError::FileOpen;
        }
        armDeadline();
        // A PCM file's header says all there is to know; reading its first
        // seconds to find out costs more than the rest of the open. Its
        // first packets are still checked for another codec behind a PCM
        // label, on a few kilobytes rather than on up to a megabyte.
        if (!network_ && plainPcmHeader())
            fmt_->probesize = kPcmProbeBytes;
        if (network_ || !plainPcmHeader()) {
            r = avformat_find_stream_info(fmt_, nullptr);
            if (r < 0 && timedOut_)
                return AudioError::Timeout;
        }

        const AVCodec* codec = nullptr;
        streamIndex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex_ == AVERROR_DECODER_NOT_FOUND)
            return AudioError::Codec;
        if (streamIndex_ < 0)
            return AudioError::FileFormat;
        stream_ = fmt_->streams[streamIndex_];
        for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
            if (static_cast<int>(i) != streamIndex_)
                fmt_->streams[i]->discard = AVDISCARD_ALL;
        }
        const AVCodecParameters* par = stream_->codecpar;
        if (!codec)
            return AudioError::Codec;
        if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
            return AudioError::FileFormat;

        codec_ = codec;
        return openCodec();
    }

    // A decoder in the state a fresh open leaves it in (flushing one keeps
    // some state, a dither generator for one, that changes what it outputs).
    AudioError openCodec() {
        avcodec_free_context(&dec_);
        dec_ = avcodec_alloc_context3(codec_);
        if (!dec_)
            return AudioError::Memory;
        if (avcodec_parameters_to_context(dec_, stream_->codecpar) < 0)
            return AudioError::Codec;
        dec_->pkt_timebase = stream_->time_base;
        if (avcodec_open2(dec_, codec_, nullptr) < 0)
            return AudioError::Codec;
        return AudioError::Ok;
    }

    // Opens the file afresh and decodes its first block: the start of a
    // file is only reproduced exactly by the same path that first read it.
    bool restart() {
        swr_free(&swr_);
        avcodec_free_context(&dec_);
        avformat_close_input(&fmt_);
        stream_ = nullptr;
        if (openDemuxer() != AudioError::Ok)
            return false;
        decodeFirstBlock();
        return true;
    }

    // Decodes the first block of the file, the demuxer standing at its start.
    void decodeFirstBlock() {
        pendingFrames_ = pendingPos_ = 0;
        draining_ = swrFlushed_ = ended_ = false;
        findPositionFromPts_ = tooLate_ = lostPlace_ = false;
        startFromBeginning_ = true;
        target_ = 0;
        nextOutPos_ = 0;
        position_ = 0;
        fillPending();
    }

    // Back to frame 0 of the open file after measuring its end, with a fresh
    // decoder. The seek is kept only when it gives back the very block the
    // file first gave; otherwise the file is opened afresh.
    void rewind() {
        // The first time stamp, or well before it for containers whose first
        // packets (codec priming) stand before it.
        for (const double at : {0.0, -10.0}) {
            if (!seekDemuxer(at) || openCodec() != AudioError::Ok)
                continue;
            decodeFirstBlock();
            if (startPts_ == firstPts_ && pendingPos_ == 0 &&
                pendingFrames_ * static_cast<std::size_t>(outChannels_) == firstBlock_.size() &&
                std::equal(firstBlock_.begin(), firstBlock_.end(), pending_.begin()))
                return;
        }
        restart();
    }

    // A PCM file in a container that keeps its samples in one block of
    // fixed-size frames: the length is the header's count, cut to what the
    // file really holds, and needs no decoding. False for anything else.
    bool lengthFromPcmHeader() {
        if (!pcm_ || inRate_ != kEngineRate || dataOffset_ <= 0 || !plainPcmHeader())
            return false;
        const int align = stream_->codecpar->block_align;
        const std::int64_t size = avio_size(fmt_->pb);
        if (size < dataOffset_)
            return false;
        const std::int64_t held = (size - dataOffset_) / align;
        // Without a count (a header promising more than the file holds, or
        // none at all) the samples run to the end of the file.
        if (stream_->duration == AV_NOPTS_VALUE || stream_->duration <= 0) {
            length_ = held;
            return true;
        }
        const std::int64_t header =
            av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, inRate_});
        length_ = std::min(header, held);
        return true;
    }

    // Container lengths leave out or add codec priming and padding, and some
    // are estimates from the bit rate. The exact length is where decoding
    // really ends: decode the last seconds (the whole file when it is short).
    void measureEnd() {
        // What the start of the file sounds like, to check the way back to it.
        firstPts_ = startPts_;
        firstBlock_.assign(
            pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_ * outChannels_),
            pending_.begin() + static_cast<std::ptrdiff_t>(pendingFrames_ * outChannels_));
        const std::int64_t estimate = length_;
        const double margin = formatIs("mp3") ? kMp3EndMargin : kEndMargin;
        const auto tail = static_cast<std::int64_t>((margin + 1.0) * kEngineRate);
        std::int64_t end = -1;
        length_ = -1; // no limit on seeks while measuring
        bool atStart = true;
        if (exactTimestamps_ && estimate > 2 * tail) {
            atStart = false;
            if (seekByTimestamp(estimate - tail)) {
                drain();
                end = nextOutPos_;
            }
        }
        if (end < 0 && (atStart || restart())) {
            drain();
            end = nextOutPos_;
        }
        length_ = end >= 0 ? end : estimate;
        rewind();
        firstBlock_.clear();
        firstBlock_.shrink_to_fit();
    }

    // The measured length of this file, kept from an earlier open while the
    // file has not changed, else measured now (and kept when the file did
    // not change meanwhile).
    void lengthOfFile() {
        const FileIdentity before = identifyFile(filePath_);
        std::int64_t frames = 0;
        if (cachedLength(before, frames)) {
            length_ = frames;
            return;
        }
        measureEnd();
        if (before.valid && identifyFile(filePath_) == before)
            rememberLength(before, length_);
    }

    // Decodes and drops everything up to the end of the stream.
    void drain() {
        while (fillPending())
            pendingPos_ = pendingFrames_;
    }

    // Positions the demuxer at or before `seconds` and
    // empties the decoder and resampler.
    bool seekDemuxer(double seconds) {
        if (!fmt_ || !dec_)
            return false;
        const std::int64_t ts =
            originPts_ + av_rescale_q(static_cast<std::int64_t>(seconds * AV_TIME_BASE),
                                      AV_TIME_BASE_Q, stream_->time_base);
        if (av_seek_frame(fmt_, streamIndex_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(dec_);
        swr_free(&swr_);
        pendingFrames_ = pendingPos_ = 0;
        draining_ = false;
        swrFlushed_ = false;
        ended_ = false;
        return true;
    }

    bool setupResampler(const AVFrame* f) {
        swr_free(&swr_);
        AVChannelLayout inLayout{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
            av_channel_layout_default(
                &inLayout, f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : fileChannels_);
        else
            av_channel_layout_copy(&inLayout, &f->ch_layout);
        AVChannelLayout outLayout{};
        if (inLayout.nb_channels == fileChannels_)
            av_channel_layout_copy(&outLayout, &inLayout);
        else
            av_channel_layout_default(&outLayout, fileChannels_);
        const int r =
            swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_FLT, kEngineRate, &inLayout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (r < 0 || !swr_)
            return false;
        if (swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        swrRate_ = f->sample_rate;
        swrFormat_ = f->format;
        swrChannels_ = f->ch_layout.nb_channels;
        return true;
    }

    // Runs one decoded frame (or, with f == nullptr, the resampler's tail)
    // through the resampler into pending_. Returns the frames produced.
    std::size_t convert(const AVFrame* f) {
        if (!swr_)
            return 0;
        const int inSamples = f ? f->nb_samples : 0;
        const int cap = swr_get_out_samples(swr_, inSamples) + 32;
        if (cap <= 0)
            return 0;
        convertBuf_.resize(static_cast<std::size_t>(cap) * fileChannels_);
        std::uint8_t* outPlanes[1] = {reinterpret_cast<std::uint8_t*>(convertBuf_.data())};
        const int n = swr_convert(swr_, outPlanes, cap,
                                  f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr,
                                  inSamples);
        if (n <= 0)
            return 0;
        const auto frames = static_cast<std::size_t>(n);
        pending_.resize(frames * outChannels_);
        if (mono_ && fileChannels_ > 1) {
            const float scale = 1.0f / static_cast<float>(fileChannels_);
            for (std::size_t i = 0; i < frames; ++i) {
                float sum = 0.0f;
                for (int c = 0; c < fileChannels_; ++c)
                    sum += convertBuf_[i * fileChannels_ + c];
                pending_[i] = sum * scale;
            }
        } else {
            std::memcpy(pending_.data(), convertBuf_.data(), frames * outChannels_ * sizeof(float));
        }
        return frames;
    }

    // Output frame position of a decoded frame, from its time stamp.
    bool positionFromPts(const AVFrame* f, std::int64_t& pos) const {
        std::int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = f->pts;
        if (pts == AV_NOPTS_VALUE)
            return false;
        const std::int64_t in =
            av_rescale_q(pts - originPts_, stream_->time_base, AVRational{1, f->sample_rate});
        pos = av_rescale_rnd(in, kEngineRate, f->sample_rate, AV_ROUND_NEAR_INF);
        return true;
    }

    // Places the next block of output frames into pending_, dropping frames
    // before target_ after a seek. False at the end of the stream.
    bool fillPending() {
        int errors = 0;
        if (!fmt_ || !dec_)
            ended_ = true; // a restart could not reopen the file
        while (!ended_) {
            const int r = avcodec_receive_frame(dec_, frame_);
            if (r == 0) {
                sawAudio_ = true;
                if (!takeFrame())
                    return false; // landed after the target: the caller retries
                av_frame_unref(frame_);
                if (pendingPos_ < pendingFrames_)
                    return true;
                continue;
            }
            if (r == AVERROR(EAGAIN) && !draining_) {
                feedPacket();
                continue;
            }
            if (r == AVERROR_EOF || r == AVERROR(EAGAIN)) {
                if (!swrFlushed_) {
                    swrFlushed_ = true;
                    if (acceptBlock(convert(nullptr)))
                        return true;
                }
                ended_ = true;
                break;
            }
            // A damaged frame: skip it, but do not spin on a broken stream.
            if (++errors > 64)
                ended_ = true;
        }
        pendingFrames_ = pendingPos_ = 0;
        return false;
    }

    void feedPacket() {
        for (;;) {
            if (network_)
                armDeadline();
            const int r = av_read_frame(fmt_, packet_);
            if (r < 0) {
                draining_ = true;
                avcodec_send_packet(dec_, nullptr);
                return;
            }
            if (packet_->stream_index != streamIndex_) {
                av_packet_unref(packet_);
                continue;
            }
            const int s = avcodec_send_packet(dec_, packet_);
            av_packet_unref(packet_);
            // Damaged packets are dropped; the decoder carries on with the next.
            (void)s;
            return;
        }
    }

    // Handles one decoded frame_. False when a seek landed after its target.
    bool takeFrame() {
        const AVFrame* f = frame_;
        if (f->nb_samples <= 0)
            return true;
        if (!swr_ || f->sample_rate != swrRate_ || f->format != swrFormat_ ||
            f->ch_layout.nb_channels != swrChannels_) {
            if (!setupResampler(f))
                return true;
        }
        if (startFromBeginning_) {
            startFromBeginning_ = false;
            findPositionFromPts_ = false;
            startPts_ = f->best_effort_timestamp;
            if (startPts_ == AV_NOPTS_VALUE)
                startPts_ = f->pts;
            if (!originKnown_) {
                originKnown_ = true;
                originPts_ = startPts_ == AV_NOPTS_VALUE ? 0 : startPts_;
            }
            nextOutPos_ = 0;
        } else if (findPositionFromPts_) {
            findPositionFromPts_ = false;
            std::int64_t pos = 0;
            if (!positionFromPts(f, pos) || pos > target_) {
                tooLate_ = true;
                return false;
            }
            nextOutPos_ = pos;
        }
        acceptBlock(convert(f));
        return true;
    }

    // Accounts for a block just converted into pending_, dropping what lies
    // before target_. True when frames remain to be delivered.
    bool acceptBlock(std::size_t frames) {
        pendingFrames_ = frames;
        pendingPos_ = 0;
        const std::int64_t start = nextOutPos_;
        nextOutPos_ += static_cast<std::int64_t>(frames);
        if (target_ > start)
            pendingPos_ = static_cast<std::size_t>(
                std::min<std::int64_t>(target_ - start, static_cast<std::int64_t>(frames)));
        if (pendingPos_ >= pendingFrames_)
            pendingFrames_ = pendingPos_ = 0;
        return pendingPos_ < pendingFrames_;
    }

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVStream* stream_ = nullptr;
    const AVCodec* codec_ = nullptr;
    int streamIndex_ = -1;

    std::string path_;
    std::string filePath_;
    bool network_ = false;
    bool exactTimestamps_ = false;
    bool mono_ = false;
    bool eightBit_ = false;
    bool pcm_ = false;
    bool seekable_ = false;
    int fileChannels_ = 0;
    int outChannels_ = 0;
    int inRate_ = 0;
    std::int64_t length_ = 0;

    int swrRate_ = 0;
    int swrFormat_ = -1;
    int swrChannels_ = 0;

    std::int64_t originPts_ = 0;
    bool originKnown_ = false;
    std::int64_t dataOffset_ = 0;   // where the demuxer stood after reading the header
    std::int64_t startPts_ = 0;     // time stamp of the first frame of the last start
    std::int64_t firstPts_ = 0;     // ... of the file's very first start
    std::vector<float> firstBlock_; // the file's first block, while its end is measured
    bool startFromBeginning_ = false;
    bool findPositionFromPts_ = false;
    bool tooLate_ = false;
    bool lostPlace_ = false; // the decoder is somewhere a failed seek left it
    bool sawAudio_ = false;
    bool draining_ = false;
    bool swrFlushed_ = false;
    bool ended_ = false;
    std::int64_t target_ = 0;     // frames before this are dropped after a seek
    std::int64_t nextOutPos_ = 0; // position of the next frame out of the resampler
    std::int64_t position_ = 0;   // position of the next frame read() delivers

    std::vector<float> pending_;
    std::size_t pendingFrames_ = 0;
    std::size_t pendingPos_ = 0;
    std::vector<float> convertBuf_;

    std::atomic<std::int64_t> deadline_{INT64_MAX};
    bool timedOut_ = false;
};

} // namespace

std::unique_ptr<Source> openFile(const std::string& path, const OpenOptions& o, AudioError& err) {
    auto s = std::make_unique<FfmpegSource>();
    s->setFilePath(path);
    // FFmpeg reads names with a protocol prefix specially; plain paths are files.
    const std::string name =
        path.find(':') != std::string::npos && path.front() != '/' ? "file:" + path : path;
    err = s->open(name, o.mono, false);
    if (err != AudioError::Ok)
        return nullptr;
    return s;
}

std::unique_ptr<Source> openUrl(const std::string& url, AudioError& err) {
    auto s = std::make_unique<FfmpegSource>();
    err = s->open(url, false, true);
    if (err != AudioError::Ok)
        return nullptr;
    return s;
}

bool isNetworkAddress(const std::string& name) {
    static const char* const schemes[] = {"http://", "https://", "icy://", "rtsp://",
                                          "rtmp://", "mms://",   "mmsh://"};
    for (const char* s : schemes) {
        const std::size_t n = std::strlen(s);
        if (name.size() > n) {
            bool match = true;
            for (std::size_t i = 0; i < n && match; ++i)
                match = std::tolower(static_cast<unsigned char>(name[i])) == s[i];
            if (match)
                return true;
        }
    }
    return false;
}

} // namespace tessaly::audio
