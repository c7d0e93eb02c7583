#pragma once
// The tempo stream wraps a decoder and changes its speed without changing its
// pitch (SoundTouch). It is the source channel of every cue.
#include "audio/sources/Source.h"

#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace tessaly::audio {

class TempoStream : public Source {
public:
    // `inner` must not be null; the tempo stream owns and frees it.
    explicit TempoStream(std::unique_ptr<Source> inner);
    ~TempoStream() override;
    TempoStream(const TempoStream&) = delete;
    TempoStream& operator=(const TempoStream&) = delete;

    // -95..+500 percent speed change; 0 passes the inner samples through
    // unchanged. May be changed between read() calls.
    void setTempoPercent(float percent);
    float tempoPercent() const { return tempo_; }
    Source& inner() { return *inner_; }
    const Source& inner() const { return *inner_; }

    int channels() const override;
    // The inner (file) length: positions stay in file frames whatever the tempo.
    std::int64_t lengthFrames() const override;
    std::size_t read(float* out, std::size_t frames) override;
    // Seeks the inner source and clears the tempo processing.
    bool seek(std::int64_t frame) override;
    // The inner position of the next frame delivered: exact at tempo 0,
    // within about 20 ms while the processor runs (its window latency).
    std::int64_t positionFrames() const override;
    bool isEightBit() const override;
    bool canSeek() const override;

private:
    std::size_t readProcessed(float* out, std::size_t frames);
    // Starts a new processing run at the inner source's current position.
    void restartRun();
    double ratio() const { return 1.0 + tempo_ / 100.0; }

    std::unique_ptr<Source> inner_;
    std::unique_ptr<soundtouch::SoundTouch> st_;
    float tempo_ = 0.0f;
    int channels_ = 0;
    // The run through SoundTouch: where in the inner source it started and
    // how far into the inner source the frames delivered so far reach.
    bool processing_ = false;
    bool innerEnded_ = false;
    bool flushed_ = false;
    double runPosition_ = 0.0;
    std::vector<float> scratch_;
};

} // namespace tessaly::audio
