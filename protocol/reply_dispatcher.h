#pragma once
// Turns the unit's messages into a status for the waiting worker, and answers
// the unit's own requests. Runs on one thread, woken when a message has
// arrived; each call empties the queue.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "protocol/message_io.h"
#include "protocol/reply_slot.h"
#include "protocol/sysex_sender.h"

namespace vessa::protocol {

inline constexpr std::size_t kReadBackBufferSize = 5824512;

class ReplyDispatcher {
 public:
  ReplyDispatcher(MessageQueue& queue, SysExSender& sender, ReplySlot& slot);

  void HandleReplies();

  // The worker's side of the read-back data.
  void SetReadBackOffset(std::int32_t offset);
  std::int32_t ReadBackOffset() const;
  // A copy of count bytes of the read-back buffer from offset on.
  std::vector<std::uint8_t> ReadBack(std::size_t offset, std::size_t count) const;

 private:
  void HandleMessage(std::span<const std::uint8_t> m);
  void HandleDeviceCommand(std::span<const std::uint8_t> m);
  void HandleUniversal(std::span<const std::uint8_t> m);
  void HandleReadReply(std::span<const std::uint8_t> m);

  MessageQueue& queue_;
  SysExSender& sender_;
  ReplySlot& slot_;

  struct FreeBytes {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };

  mutable std::mutex readBackMutex_;  // the worker reads while a late reply may land
  // Zero-filled by the system as each page is first touched, so only what
  // read replies fill (four bytes in a run) becomes resident, not 5.8 MB.
  std::unique_ptr<std::uint8_t[], FreeBytes> readBackBuffer_;
  std::int32_t readBackOffset_ = 0;
};

}  // namespace vessa::protocol
