#pragma once
// While one of these lives, the system's timed waits and sleeps keep to about
// a millisecond. Windows rounds them up to its timer tick, about 15.6 ms by
// default, unless the resolution is raised; an update run holds one, so its
// pauses and its waits for the unit keep their figures there too. Elsewhere
// it does nothing.

namespace vessa::midi {

class FineTimerResolution {
 public:
  FineTimerResolution();
  ~FineTimerResolution();  // NOLINT(performance-trivially-destructible): not on Windows
  FineTimerResolution(const FineTimerResolution&) = delete;
  FineTimerResolution& operator=(const FineTimerResolution&) = delete;

 private:
  // The period raised to, in ms; 0 when none was. Only the Windows build
  // raises one.
  [[maybe_unused]] unsigned period_ = 0;
};

}  // namespace vessa::midi
