#include "midi/winmm/output.h"

namespace vessa::midi::winmm {

WinmmOutput::WinmmOutput(WinmmApi& api, HANDLE doneEvent)
    : api_(api), doneEvent_(doneEvent), outgoing_(std::make_unique<Outgoing>()) {}

std::unique_ptr<WinmmOutput> WinmmOutput::Open(WinmmApi& api, UINT device) {
  // Auto-reset: each wait takes the driver's latest signal once.
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (done == nullptr) return nullptr;
  std::unique_ptr<WinmmOutput> output(new WinmmOutput(api, done));
  if (api.OutOpen(&output->handle_, device, done) != MMSYSERR_NOERROR) {
    output->handle_ = nullptr;
    return nullptr;
  }
  return output;
}

WinmmOutput::~WinmmOutput() {
  static_cast<void>(Close());
  // The driver may still read a buffer it never gave back.
  if (kept_) static_cast<void>(outgoing_.release());
  CloseHandle(doneEvent_);
}

Result WinmmOutput::Send(std::span<const std::uint8_t> message, std::chrono::milliseconds limit) {
  if (handle_ == nullptr || kept_ || message.empty()) return Result::kFailed;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A copy of its own: after a time-out the driver may hold the buffer
  // longer than the caller holds the message.
  Outgoing& out = *outgoing_;
  out.bytes.assign(message.begin(), message.end());
  out.header = MIDIHDR{};
  out.header.lpData = reinterpret_cast<LPSTR>(out.bytes.data());
  out.header.dwBufferLength = static_cast<DWORD>(out.bytes.size());
  if (api_.OutPrepareHeader(handle_, &out.header) != MMSYSERR_NOERROR) return Result::kFailed;
  ResetEvent(doneEvent_);
  if (api_.OutLongMsg(handle_, &out.header) != MMSYSERR_NOERROR) {
    static_cast<void>(api_.OutUnprepareHeader(handle_, &out.header));
    return Result::kFailed;
  }
  Result result = Result::kOk;
  if (!AwaitDone(deadline)) {
    result = Result::kTimedOut;
    // The reset makes the driver give the buffer back, done or not.
    static_cast<void>(api_.OutReset(handle_));
    if (!AwaitDone(std::chrono::steady_clock::now() + kResetGrace)) {
      kept_ = true;
      return result;
    }
  }
  static_cast<void>(api_.OutUnprepareHeader(handle_, &out.header));
  return result;
}

bool WinmmOutput::AwaitDone(std::chrono::steady_clock::time_point deadline) {
  // The driver sets the flag on its own thread before it signals the event;
  // the wait orders the two for us.
  const volatile DWORD& flags = outgoing_->header.dwFlags;
  for (;;) {
    if ((flags & MHDR_DONE) != 0) return true;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    WaitForSingleObject(doneEvent_, static_cast<DWORD>(left.count()));
  }
}

Result WinmmOutput::Close() {
  if (handle_ == nullptr) return Result::kOk;
  static_cast<void>(api_.OutReset(handle_));
  const bool closed = api_.OutClose(handle_) == MMSYSERR_NOERROR;
  handle_ = nullptr;
  return closed ? Result::kOk : Result::kFailed;
}

}  // namespace vessa::midi::winmm
