/*
 * Keeps the latest listing's entries under a mutex; Name and Key read them through At, which
 * counts first when none exist yet.
 */
#include "midi/port_listing.h"

namespace vessa::midi {

std::uint32_t PortListing::Count() {
  // The driver lists outside the lock, so readers of the old entries are not held up.
  std::vector<PortEntry> fresh = (driver_.*list_)();
  std::lock_guard lock(mutex_);
  entries_ = std::move(fresh);
  return static_cast<std::uint32_t>(entries_->size());
}

std::string PortListing::Name(std::uint32_t index) {
  const auto entry = At(index);
  return entry ? entry->name : std::string();
}

std::optional<PortKey> PortListing::Key(std::uint32_t index) {
  const auto entry = At(index);
  if (!entry) return std::nullopt;
  return entry->key;
}

std::optional<PortEntry> PortListing::At(std::uint32_t index) {
  {
    std::lock_guard lock(mutex_);
    if (entries_) {
      if (index >= entries_->size()) return std::nullopt;
      return (*entries_)[index];
    }
  }
  // Count always sets entries_, so this second call returns without recursing again.
  Count();
  return At(index);
}

}  // namespace vessa::midi
