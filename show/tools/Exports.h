#pragma once
// The two exports of the show: a CSV table for spreadsheets and a plain list
// of the cue descriptions. Both read the cue table only. Texts are written as
// 8-bit characters in the cue file's code page, lines ending CR LF.
#include <QString>

#include "show/CueTable.h"
#include "show/tools/ToolResult.h"

namespace tessaly::show::tools {

// One CSV field: quoted when it holds a comma, a double quote or a line
// break, each double quote inside doubled.
QString csvField(const QString& text);
// The whole CSV text: the header line and one line per cue.
QString csvText(const CueTable& table);
ToolResult exportCsv(const CueTable& table, const QString& path);

// "Next Track", then per cue the description, followed by "  --  " and the
// file name unless that is a cue number.
QString descriptionsText(const CueTable& table);
// The descriptions file of a cue file: its name with ".txt" after it.
QString descriptionsPath(const QString& cueFile);
ToolResult exportDescriptions(const CueTable& table, const QString& path);

} // namespace tessaly::show::tools
