#pragma once
// Window styles. "Charcoal Dark Slate" is the default: a dark palette that
// keeps a booth dark and the cue list legible. "Light" is the daylight one.
#include <QString>
#include <QStringList>

namespace tessaly {

QStringList styleNames();
// Applies a style by name; an unknown name applies the default. Returns the
// name applied.
QString applyStyle(const QString& name);

} // namespace tessaly
