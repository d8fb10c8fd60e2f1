/*
 * Builds instance lock names and the refusal text, and hands out the lowest free instance number.
 */
#include "platform/instance_lock.h"

#include <cstdio>

namespace vessa::platform {

std::string InstanceName(int number) {
  if (number == 1) return kUpdaterName;
  char text[64];
  std::snprintf(text, sizeof text, "%s (%d)", kUpdaterName, number);
  return text;
}

std::string RefusalText() {
  char text[128];
  std::snprintf(text, sizeof text,
                "It is forbidden to launch more than %d instance of this application.",
                kMaxInstances);
  return text;
}

int AcquireInstanceNumber(InstanceLock& lock) {
  // Tried from 1 upward, so with 1 and 2 held elsewhere the lock takes the name ending "(3)" and 3
  // is returned.
  for (int number = 1; number <= kMaxInstances; ++number) {
    if (lock.TryAcquire(InstanceName(number))) return number;
  }
  return 0;
}

}  // namespace vessa::platform
