#pragma once
// What reading a damaged cue file has to repair. A show whose file was cut
// short or holds impossible values still plays, but the operator is told
// what was repaired, and the file is not copied into the rolling backups
// until the repaired show has been saved: three restarts on a damaged show
// must never replace the good copies.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "show/CueRecord.h"

namespace tessaly::show {

// Repairs one record as read from disk, in place: a text whose length is
// beyond its room is cut to it, a time that is no number or beyond any show
// becomes 0. Each repair is added to `repairs` ("Cue 3: FileName ...").
void repairRecord(CueRecord& record, int index, QStringList& repairs);

// The earlier 380-byte layout shows itself in record 0's start time; a file
// is taken for it only when its 380-byte records hold texts within their
// room (random bytes behind a valid first byte do not).
bool looksLikeEarlierLayout(const QByteArray& bytes);

// The report to the operator: what was repaired (the first lines, then a
// count) and what happens next.
QString repairReport(const QString& fileName, const QStringList& repairs);

} // namespace tessaly::show
