#pragma once
// Output connections of the WinMM backend: each message goes out as one long
// message from a buffer of the connection's own, and a send returns once the
// driver has marked it done (MHDR_DONE), waiting on the driver's event rather
// than polling, within the sender's time limit.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "midi/driver.h"
#include "midi/winmm/api.h"

namespace vessa::midi::winmm {

// After the limit has passed, how long the driver gets to hand the buffer
// back once it is reset.
inline constexpr std::chrono::milliseconds kResetGrace{1000};

class WinmmOutput : public OutputConnection {
 public:
  // Null when the device cannot be opened.
  static std::unique_ptr<WinmmOutput> Open(WinmmApi& api, UINT device);
  ~WinmmOutput() override;
  WinmmOutput(const WinmmOutput&) = delete;
  WinmmOutput& operator=(const WinmmOutput&) = delete;

  // kTimedOut when the driver was not done within `limit`: the send is then
  // taken back with a reset. A driver that keeps the buffer even then leaves
  // the connection unusable (every later send fails).
  Result Send(std::span<const std::uint8_t> message, std::chrono::milliseconds limit) override;
  Result Close() override;

 private:
  // What the driver reads from while a send is out.
  struct Outgoing {
    MIDIHDR header{};
    std::vector<std::uint8_t> bytes;
  };

  WinmmOutput(WinmmApi& api, HANDLE doneEvent);
  bool AwaitDone(std::chrono::steady_clock::time_point deadline);

  WinmmApi& api_;
  HANDLE doneEvent_;
  HMIDIOUT handle_ = nullptr;
  std::unique_ptr<Outgoing> outgoing_;
  bool kept_ = false;  // the driver never gave a buffer back
};

}  // namespace vessa::midi::winmm
