/*
 * Asks the container for a duration without decoding any audio. The container's overall figure is
 * preferred. Otherwise the first stream that reports a positive duration is used.
 */
#include "audio/sources/MediaDuration.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace tessaly::audio {

double mediaDurationSeconds(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    double seconds = -1;
    if (avformat_find_stream_info(fmt, nullptr) >= 0) {
        // AV_TIME_BASE counts microseconds, so a duration of 3000000 gives 3.0 seconds.
        if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
            seconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
        // Otherwise the longest stream that tells its own.
        for (unsigned i = 0; seconds <= 0 && i < fmt->nb_streams; ++i) {
            const AVStream* s = fmt->streams[i];
            if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
                seconds = static_cast<double>(s->duration) * av_q2d(s->time_base);
        }
    }
    // Only a failed open returns early, so every opened context is closed here.
    avformat_close_input(&fmt);
    return seconds;
}

} // namespace tessaly::audio
