#pragma once
// Which screen a video player's window takes. A booth has the operator's
// screen and one projector or more: the secondary player takes the last
// screen beside the operator's, the main player the one before it when there
// are two or more beside it (with one, both share it; with a single screen,
// that one). A screen named in the settings (counted from 1) comes first.
#include <QList>
#include <QPoint>
#include <QRect>

namespace tessaly {

// 0-based index into `screens` (their geometries, in the system's order);
// `operatorAt` is a point of the operator's window (the first screen when no
// screen holds it); `setting` 0, or beyond the screens, lets the rule choose.
int videoPlayerScreen(const QList<QRect>& screens, QPoint operatorAt, bool secondary, int setting);

} // namespace tessaly
