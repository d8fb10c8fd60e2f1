#pragma once
// The output half of the link to the unit: holds at most one open output
// device and sends complete SysEx messages synchronously.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "midi/driver.h"
#include "midi/midi_header.h"
#include "midi/port_listing.h"

namespace vessa::midi {

// A send that the driver has not finished in this time is reported as failed,
// so a stuck driver never holds the sender for ever.
inline constexpr std::chrono::milliseconds kSendCompletionLimit{10000};

class MidiOutPort {
 public:
  explicit MidiOutPort(MidiDriver& driver,
                       std::chrono::milliseconds sendLimit = kSendCompletionLimit);
  ~MidiOutPort();
  MidiOutPort(const MidiOutPort&) = delete;
  MidiOutPort& operator=(const MidiOutPort&) = delete;

  // Opens the port that the index names in this port's last count (a count
  // is taken first if there has been none); the port already open from that
  // very entry is kept. 1 the device is open, 0 opening failed.
  [[nodiscard]] int Open(std::uint32_t index);
  // 1 a device was held and has been given up, 0 there was none.
  int Close();
  // 1 sent and finished (kHeaderDone set), 0 failed.
  [[nodiscard]] int SendLongMessage(MidiHeader* header);

  // Counting lists the devices afresh; names and opens refer to that count.
  std::string GetDeviceName(std::uint32_t index) const;
  std::uint32_t GetDeviceCount() const;

 private:
  void ReleaseHandle();

  MidiDriver& driver_;
  std::chrono::milliseconds sendLimit_;
  // Counting does not change what the port has open, so the const count and
  // name queries may take a listing.
  mutable PortListing listing_;
  std::mutex mutex_;  // Close waits for a send in progress
  std::unique_ptr<OutputConnection> handle_;
  std::optional<PortKey> openKey_;  // the entry handle_ was opened from
};

}  // namespace vessa::midi
