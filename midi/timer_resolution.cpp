#include "midi/timer_resolution.h"

namespace vessa::midi {

// Waits and sleeps keep to the millisecond here without asking.
FineTimerResolution::FineTimerResolution() = default;
FineTimerResolution::~FineTimerResolution() = default;

}  // namespace vessa::midi
