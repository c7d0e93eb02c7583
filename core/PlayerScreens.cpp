/*
 * Picks a video player's screen from the screen geometries, the operator's position and the
 * setting.
 */
#include "core/PlayerScreens.h"

namespace tessaly {

int videoPlayerScreen(const QList<QRect>& screens, QPoint operatorAt, bool secondary, int setting) {
    const int count = static_cast<int>(screens.size());
    if (count == 0)
        return 0;
    if (setting >= 1 && setting <= count)
        return setting - 1;
    int operatorScreen = 0;
    for (int i = 0; i < count; ++i)
        if (screens[i].contains(operatorAt)) {
            operatorScreen = i;
            break;
        }
    QList<int> beside;
    for (int i = 0; i < count; ++i)
        if (i != operatorScreen)
            beside << i;
    if (beside.isEmpty())
        return operatorScreen;
    if (secondary || beside.size() == 1)
        return beside.last();
    // With the operator on screen 0 of three, beside is [1, 2]: the secondary player gets 2 and
    // the main player gets 1.
    return beside[beside.size() - 2];
}

} // namespace tessaly
