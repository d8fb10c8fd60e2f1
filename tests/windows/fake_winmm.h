#pragma once
// A stand-in WinMM driver behind the backend's table: it holds the buffers
// the backend queues, fills them with the bytes a test sends as a device
// would (a buffer goes back when it is full or a SysEx ends), and notes every
// rule of WinMM the backend breaks: a call from inside the callback, a
// header unprepared or a device closed while the driver still holds a buffer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "midi/winmm/api.h"

namespace vessa::midi::winmm::testing {

class FakeWinmm : public WinmmApi {
 public:
  // Device product names in device order; nothing: its capabilities fail.
  std::vector<std::optional<std::wstring>> inputs;
  std::vector<std::optional<std::wstring>> outputs;

  // Input: what the device sends now. Returns the bytes that found no buffer.
  std::size_t DeviceSends(const std::vector<std::uint8_t>& bytes);
  // A reset leaves the first buffer with the driver.
  bool keepBufferOnReset = false;

  // Output: how the driver finishes a long message.
  enum class Finish { kAtOnce, kNever, kNeverEvenOnReset };
  Finish finish = Finish::kAtOnce;
  std::vector<std::vector<std::uint8_t>> sent;

  std::size_t QueuedBuffers();
  int Calls(const std::string& name);
  std::vector<std::string> Violations();

  UINT InGetNumDevs() override;
  MMRESULT InGetDevCaps(UINT device, MIDIINCAPSW* caps) override;
  MMRESULT InOpen(HMIDIIN* handle, UINT device, InputCallback callback,
                  DWORD_PTR instance) override;
  MMRESULT InClose(HMIDIIN handle) override;
  MMRESULT InPrepareHeader(HMIDIIN handle, MIDIHDR* header) override;
  MMRESULT InUnprepareHeader(HMIDIIN handle, MIDIHDR* header) override;
  MMRESULT InAddBuffer(HMIDIIN handle, MIDIHDR* header) override;
  MMRESULT InStart(HMIDIIN handle) override;
  MMRESULT InStop(HMIDIIN handle) override;
  MMRESULT InReset(HMIDIIN handle) override;

  UINT OutGetNumDevs() override;
  MMRESULT OutGetDevCaps(UINT device, MIDIOUTCAPSW* caps) override;
  MMRESULT OutOpen(HMIDIOUT* handle, UINT device, HANDLE doneEvent) override;
  MMRESULT OutClose(HMIDIOUT handle) override;
  MMRESULT OutPrepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
  MMRESULT OutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
  MMRESULT OutLongMsg(HMIDIOUT handle, MIDIHDR* header) override;
  MMRESULT OutReset(HMIDIOUT handle) override;

 private:
  void Called(const std::string& name);
  // Hands a buffer back through the callback, as the driver's thread.
  void HandBack(MIDIHDR* header);

  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::string> violations_;
  InputCallback callback_ = nullptr;
  DWORD_PTR instance_ = 0;
  bool started_ = false;
  std::deque<MIDIHDR*> queued_;
  HANDLE doneEvent_ = nullptr;
  MIDIHDR* outgoing_ = nullptr;
};

}  // namespace vessa::midi::winmm::testing
