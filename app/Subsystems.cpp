#include "app/Subsystem.h"

namespace tessaly {

std::vector<std::unique_ptr<Subsystem>> createSubsystems() {
    std::vector<std::unique_ptr<Subsystem>> list;
    // Each subsystem is added here, in start-up order, as it is built.
    return list;
}

} // namespace tessaly
