#include "midi/winmm/input.h"

#include <chrono>

namespace vessa::midi::winmm {

WinmmInput::WinmmInput(WinmmApi& api, InputHandler handler)
    : api_(api),
      shared_(new Shared),
      delivery_(std::move(handler)),
      framer_([this](std::span<const std::uint8_t> sysEx) { delivery_.Deliver(sysEx); }) {
  for (Shared::Buffer& buffer : shared_->buffers) {
    buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.bytes.data());
    buffer.header.dwBufferLength = static_cast<DWORD>(buffer.bytes.size());
  }
}

std::unique_ptr<WinmmInput> WinmmInput::Open(WinmmApi& api, UINT device, InputHandler handler) {
  if (!handler) return nullptr;
  std::unique_ptr<WinmmInput> input(new WinmmInput(api, std::move(handler)));
  if (api.InOpen(&input->handle_, device, &WinmmInput::OnDriverMessage,
                 reinterpret_cast<DWORD_PTR>(input->shared_)) != MMSYSERR_NOERROR) {
    input->handle_ = nullptr;
    input->released_ = true;
    return nullptr;
  }
  for (Shared::Buffer& buffer : input->shared_->buffers) {
    if (api.InPrepareHeader(input->handle_, &buffer.header) != MMSYSERR_NOERROR ||
        !input->QueueBuffer(&buffer.header)) {
      return nullptr;  // the destructor takes back what was given
    }
  }
  input->pump_ = std::thread(&WinmmInput::Pump, input.get());
  return input;
}

WinmmInput::~WinmmInput() {
  static_cast<void>(Close());
  // A driver that kept a buffer may still write into it and call back, so
  // what it reaches stays; only a broken driver costs this memory.
  if (released_) delete shared_;
}

Result WinmmInput::Start() {
  if (closed_) return Result::kFailed;
  // Deliveries are open before the device starts, so no message is dropped.
  delivery_.Start();
  return api_.InStart(handle_) == MMSYSERR_NOERROR ? Result::kOk : Result::kFailed;
}

Result WinmmInput::Close() {
  if (closed_) return released_ ? Result::kOk : Result::kFailed;
  closed_ = true;
  {
    std::lock_guard lock(giveBackMutex_);
    closing_ = true;
  }
  delivery_.Close();
  if (pump_.joinable()) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->stopPump = true;
    }
    shared_->changed.notify_all();
    pump_.join();
  }
  released_ = ReleaseDevice();
  return released_ ? Result::kOk : Result::kFailed;
}

bool WinmmInput::ReleaseDevice() {
  if (handle_ == nullptr) return true;
  static_cast<void>(api_.InStop(handle_));
  // The reset hands every buffer back through the callback.
  static_cast<void>(api_.InReset(handle_));
  {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait_for(lock, std::chrono::milliseconds(kBufferReturnLimitMs),
                              [this] { return shared_->withDriver == 0; });
    if (shared_->withDriver != 0) return false;
  }
  for (Shared::Buffer& buffer : shared_->buffers) {
    static_cast<void>(api_.InUnprepareHeader(handle_, &buffer.header));
  }
  // After this returns the driver calls back no more.
  const bool closed = api_.InClose(handle_) == MMSYSERR_NOERROR;
  handle_ = nullptr;
  return closed;
}

bool WinmmInput::QueueBuffer(MIDIHDR* header) {
  std::lock_guard giveBack(giveBackMutex_);
  if (closing_) return false;
  header->dwBytesRecorded = 0;
  {
    // Counted first: the driver may hand it back before InAddBuffer returns.
    std::lock_guard lock(shared_->mutex);
    ++shared_->withDriver;
  }
  if (api_.InAddBuffer(handle_, header) == MMSYSERR_NOERROR) return true;
  std::lock_guard lock(shared_->mutex);
  --shared_->withDriver;
  return false;
}

void CALLBACK WinmmInput::OnDriverMessage(HMIDIIN, UINT message, DWORD_PTR instance,
                                          DWORD_PTR param1, DWORD_PTR) {
  // MIM_LONGERROR hands back a buffer too, holding a message the driver
  // found broken; the pump forgets it.
  if (message != MIM_LONGDATA && message != MIM_LONGERROR) return;
  auto* shared = reinterpret_cast<Shared*>(instance);
  auto* header = reinterpret_cast<MIDIHDR*>(param1);
  if (message == MIM_LONGERROR) header->dwUser = 1;
  {
    std::lock_guard lock(shared->mutex);
    shared->returned.push_back(header);
    --shared->withDriver;
  }
  shared->changed.notify_all();
}

void WinmmInput::Pump() {
  for (;;) {
    MIDIHDR* header = nullptr;
    {
      std::unique_lock lock(shared_->mutex);
      shared_->changed.wait(lock,
                            [this] { return shared_->stopPump || !shared_->returned.empty(); });
      if (shared_->stopPump) return;
      header = shared_->returned.front();
      shared_->returned.pop_front();
    }
    if (header->dwUser != 0) {
      framer_.Reset();
      header->dwUser = 0;
    } else if (header->dwBytesRecorded > 0) {
      framer_.Feed(
          {reinterpret_cast<const std::uint8_t*>(header->lpData), header->dwBytesRecorded});
    }
    // A buffer that cannot go back leaves the others with the driver.
    static_cast<void>(QueueBuffer(header));
  }
}

}  // namespace vessa::midi::winmm
