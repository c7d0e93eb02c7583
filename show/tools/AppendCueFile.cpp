#include "show/tools/AppendCueFile.h"

#include <QFileInfo>
#include <vector>

#include "show/CueFile.h"
#include "show/CueListEdit.h"
#include "show/Show.h"
#include "show/tools/LayoutCheck.h"

namespace tessaly::show::tools {
namespace {
const QString kTitle = QStringLiteral("Append problem");
}

ToolResult appendCueFile(const QString& showPath, const QString& addedPath) {
    std::vector<CueRecord> show, added;
    QString why;
    if (!readAllRecords(showPath, show, &why) || !readAllRecords(addedPath, added, &why))
        return ToolResult::failed(kTitle, why);
    if (added.empty())
        return ToolResult::failed(kTitle, QStringLiteral("%1 has no cues: nothing was appended.")
                                              .arg(QFileInfo(addedPath).fileName()));
    if (layoutOf(added) == Layout::Earlier380)
        return ToolResult::failed(kTitle, QStringLiteral("%1 is from the previous version. Open it "
                                                         "once to update it, then append it.")
                                              .arg(QFileInfo(addedPath).fileName()));
    if (layoutOf(added) != Layout::Current)
        return ToolResult::failed(QStringLiteral("Possible Tessaly file mismatch"),
                                  QStringLiteral("Cue file appears to be from an earlier version. "
                                                 "Please import it before use."));
    if (show.size() + added.size() > static_cast<size_t>(kMaxCues))
        return ToolResult::failed(kTitle, QStringLiteral("Together the two shows would hold more "
                                                         "than %1 cues. Nothing was appended.")
                                              .arg(kMaxCues));
    const int by = static_cast<int>(show.size());
    show.reserve(show.size() + added.size());
    for (CueRecord rec : added) {
        shiftCueReferences(rec, by);
        show.push_back(rec);
    }
    if (!writeAllRecords(showPath, show, &why))
        return ToolResult::failed(kTitle, why + QStringLiteral("\nThe show is unchanged."));
    return {};
}

} // namespace tessaly::show::tools
