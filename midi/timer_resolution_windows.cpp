#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#include "midi/timer_resolution.h"

namespace vessa::midi {

FineTimerResolution::FineTimerResolution() {
  TIMECAPS caps{};
  if (timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR) return;
  // Raised only as far as the system goes; each raise is matched by one end.
  if (timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR) period_ = caps.wPeriodMin;
}

FineTimerResolution::~FineTimerResolution() {
  if (period_ != 0) timeEndPeriod(period_);
}

}  // namespace vessa::midi
