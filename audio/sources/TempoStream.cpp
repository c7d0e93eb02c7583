#include "audio/sources/TempoStream.h"

#include <soundtouch/SoundTouch.h>

namespace tessaly::audio {

TempoStream::TempoStream(std::unique_ptr<Source> inner)
    : inner_(std::move(inner)), channels_(inner_ ? inner_->channels() : 0) {}
TempoStream::~TempoStream() = default;

void TempoStream::setTempoPercent(float percent) {
    tempo_ = percent;
}
int TempoStream::channels() const {
    return channels_;
}
std::int64_t TempoStream::lengthFrames() const {
    return inner_->lengthFrames();
}
std::size_t TempoStream::read(float* out, std::size_t frames) {
    return inner_->read(out, frames);
}
bool TempoStream::seek(std::int64_t frame) {
    return inner_->seek(frame);
}
std::int64_t TempoStream::positionFrames() const {
    return inner_->positionFrames();
}
bool TempoStream::isEightBit() const {
    return inner_->isEightBit();
}
bool TempoStream::canSeek() const {
    return inner_->canSeek();
}
void TempoStream::resetProcessor() {}
std::size_t TempoStream::readProcessed(float*, std::size_t) {
    return 0;
}

} // namespace tessaly::audio
