#pragma once
// The program's icon for its windows: the hicolor PNGs installed (or built)
// in share/icons beside the programs' folder; an empty icon when missing.
#include <QIcon>

namespace tessaly {

QIcon programIcon();

} // namespace tessaly
