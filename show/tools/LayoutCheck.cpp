/*
 * Judges a whole record list by its first record alone. An empty list is Current. A power cue not
 * starting with 1 to 4, or a non-finite start time, is Mismatch. A start time whose FormatGeneral
 * text holds an 'E' is Earlier380.
 */
#include "show/tools/LayoutCheck.h"

#include <cmath>
#include <QString>

#include "core/Helpers.h"

namespace tessaly::show::tools {

Layout layoutOf(const std::vector<CueRecord>& records) {
    if (records.empty())
        return Layout::Current;
    const CueRecord& first = records.front();
    const QString power = first.text(Field::PowerCue);
    if (!power.isEmpty() && !QStringLiteral("1234").contains(power[0]))
        return Layout::Mismatch;
    const double start = first.real(Field::StartTime);
    if (!std::isfinite(start))
        return Layout::Mismatch;
    return FormatGeneral(start).contains(QLatin1Char('E')) ? Layout::Earlier380 : Layout::Current;
}

} // namespace tessaly::show::tools
