#pragma once
#include "app/Subsystem.h"

namespace tessaly {

// The sound engine and its devices: opened first at start-up (with the
// device check against the last run's list), stopped and freed last.
class AudioSubsystem final : public Subsystem {
public:
    explicit AudioSubsystem(Services& services) : services_(services) {}
    void start(StartContext& context) override;
    void closeQuery(AppSettings& settings) override;
    void close() override;

private:
    Services& services_;
};

} // namespace tessaly
