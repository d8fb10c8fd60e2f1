#pragma once
// Input connections of the WinMM backend. Several receive buffers stay
// queued with the driver, so it always has one to fill while another is
// being read; a pump thread of the connection frames what comes back into
// SysEx messages, hands them to the port's handler and gives each buffer
// back. The driver's callback only notes the returned buffer: WinMM must not
// be called from inside it.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "midi/common/input_delivery.h"
#include "midi/common/sysex_framer.h"
#include "midi/driver.h"
#include "midi/winmm/api.h"

namespace vessa::midi::winmm {

inline constexpr std::size_t kInputBufferCount = 4;
inline constexpr std::size_t kInputBufferSize = kReceiveBufferSize;
// How long Close waits for the driver to hand back every buffer after the
// reset; a driver that keeps one longer is given up on.
inline constexpr DWORD kBufferReturnLimitMs = 2000;

class WinmmInput : public InputConnection {
 public:
  // Null when the device cannot be opened or given its buffers.
  static std::unique_ptr<WinmmInput> Open(WinmmApi& api, UINT device, InputHandler handler);
  ~WinmmInput() override;
  WinmmInput(const WinmmInput&) = delete;
  WinmmInput& operator=(const WinmmInput&) = delete;

  Result Start() override;
  // Stops and resets the device, waits for every buffer, unprepares them and
  // closes the device; no callback and no handler call runs after it.
  // kFailed when the driver kept a buffer: what it may still write into is
  // then never freed.
  Result Close() override;

 private:
  // What the driver's callback reaches. It outlives a connection whose
  // driver kept a buffer, since that driver may still call back.
  struct Shared {
    struct Buffer {
      MIDIHDR header{};
      std::array<std::uint8_t, kInputBufferSize> bytes{};
    };
    std::array<Buffer, kInputBufferCount> buffers;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<MIDIHDR*> returned;  // handed back, not yet read
    std::size_t withDriver = 0;
    bool stopPump = false;
  };

  WinmmInput(WinmmApi& api, InputHandler handler);
  static void CALLBACK OnDriverMessage(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                       DWORD_PTR param1, DWORD_PTR param2);
  bool QueueBuffer(MIDIHDR* header);
  void Pump();
  // Closes the device once every buffer is back; false when one is not.
  bool ReleaseDevice();

  WinmmApi& api_;
  Shared* shared_;  // owned; left behind when the driver keeps a buffer
  HMIDIIN handle_ = nullptr;
  InputDelivery delivery_;
  SysExFramer framer_;        // the pump's
  std::mutex giveBackMutex_;  // a buffer goes back to the driver only before Close
  bool closing_ = false;
  bool closed_ = false;
  bool released_ = false;
  std::thread pump_;
};

}  // namespace vessa::midi::winmm
