#pragma once
// The input half of the link to the unit: opens one input device and queues
// a private copy of every SysEx message the driver hands over, in pieces of
// the receive buffer's size (8192 bytes), for the dispatcher, and tells the
// owner each time something has been queued.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "midi/driver.h"
#include "midi/port_listing.h"

namespace vessa::midi {

// Called on the driver's thread after a message has been queued (and the
// queue's lock let go), so the dispatcher runs when there is something to
// take instead of looking on a timer. It may take messages; it must not open
// or close the port.
using ArrivalNotice = std::function<void()>;

class MidiInPort {
 public:
  explicit MidiInPort(MidiDriver& driver, ArrivalNotice onArrival = {});
  ~MidiInPort();
  MidiInPort(const MidiInPort&) = delete;
  MidiInPort& operator=(const MidiInPort&) = delete;

  // Opens the port that DeviceIndex names in this port's last count (a count
  // is taken first if there has been none). 1 when the port is open and
  // receiving (also when it already was), 0 when not.
  [[nodiscard]] int Open();
  void Close();

  // The oldest queued message, or an empty span (null data) when there is none.
  // Stays valid until the next PopMessage or the port's destruction.
  std::span<const std::uint8_t> FrontMessage();
  void PopMessage();

  // Counting lists the devices afresh; names and opens refer to that count.
  std::string GetDeviceName(std::uint32_t index) const;
  std::uint32_t GetDeviceCount() const;

  // Written by the owner before Open.
  std::uint32_t DeviceIndex = 0;

 private:
  void OnMessage(std::uint64_t connection, std::span<const std::uint8_t> message);
  void ShutDownConnection();

  MidiDriver& driver_;
  const ArrivalNotice onArrival_;
  // Counting does not change what the port has open, so the const count and
  // name queries may take a listing.
  mutable PortListing listing_;

  std::mutex queueMutex_;  // the driver's thread appends, the dispatcher takes
  std::deque<std::vector<std::uint8_t>> receivedMessageQueue_;
  // Storage of messages already taken, filled again by the next ones, so a
  // steady exchange allocates nothing per message.
  std::vector<std::vector<std::uint8_t>> spare_;

  // Each connection's handler carries its own number; only the live one's
  // messages are queued, so a connection whose close failed is ignored.
  std::uint64_t lastConnection_ = 0;
  std::atomic<std::uint64_t> liveConnection_{0};
  std::unique_ptr<InputConnection> handle_;
  // Connections whose close failed: the driver may still call their handler,
  // which reaches this port, so they are kept until the port goes and are
  // destroyed before anything the handler touches.
  std::vector<std::unique_ptr<InputConnection>> stuck_;
};

}  // namespace vessa::midi
