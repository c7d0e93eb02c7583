#include "core/TimeText.h"

#include <cmath>

namespace tessaly {
namespace {
// Beyond any show: keeps the conversion to an integer defined.
constexpr double kLongest = 1e9;
// A reading a hair past a whole second (a position in frames converted to
// seconds) counts as that second.
constexpr double kHair = 1e-6;

double bounded(double seconds) {
    if (!std::isfinite(seconds))
        return 0;
    return std::fmax(-kLongest, std::fmin(kLongest, seconds));
}
} // namespace

long long playedSeconds(double seconds) {
    return static_cast<long long>(std::floor(bounded(seconds) + kHair));
}

long long leftSeconds(double seconds) {
    return static_cast<long long>(std::ceil(bounded(seconds) - kHair));
}

QString minutesSeconds(long long seconds) {
    const long long s = seconds < 0 ? -seconds : seconds;
    return QString::asprintf("%s%02lld:%02lld", seconds < 0 ? "-" : "", s / 60, s % 60);
}

QString playedText(double seconds) {
    return minutesSeconds(playedSeconds(seconds));
}

QString leftText(double seconds) {
    return minutesSeconds(leftSeconds(seconds));
}

} // namespace tessaly
