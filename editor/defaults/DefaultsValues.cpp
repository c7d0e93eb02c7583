/*
 * Parses the Defaults dialog's channel range text, and tests whether typed text could be an
 * Art-Net node address.
 */
#include "editor/defaults/DefaultsValues.h"

#include "core/Helpers.h"

namespace tessaly::editor {

bool parseChannelRange(const QString& text, int& start, int& end) {
    start = end = 0;
    if (text.trimmed().isEmpty())
        return true;
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return false;
    start = IntOf(text.left(dash));
    end = IntOf(text.mid(dash + 1));
    // The numbers stay in start and end even when this returns false. For example, "10-5" gives 10
    // and 5 and fails.
    return end >= start;
}

bool looksLikeArtNetAddress(const QString& text) {
    return !text.isEmpty() && text.count(QLatin1Char('.')) == 3;
}

} // namespace tessaly::editor
