/*
 * Wraps an open ALSA raw MIDI output handle as a ByteSink and builds a StreamOutput on top of it.
 * OpenRawMidiOutput opens the device non-blocking and reads its ring-buffer size. It hands both to
 * RawMidiSink, which from then on closes the handle when destroyed. StreamOutput::Send passes each
 * message to WriteAll over that sink with the sender's limit, and the sink's WaitWritable and
 * Drain bound their waits by the limit they are given. Close drops the sink, so every later Send
 * or Close returns kFailed.
 */
#include "midi/alsa/output.h"

#include <cerrno>
#include <utility>

#include "midi/alsa/raw_midi.h"

namespace vessa::midi::alsa {
namespace {

// An open raw MIDI output handle, closed with the sink.
class RawMidiSink : public ByteSink {
 public:
  RawMidiSink(snd_rawmidi_t* handle, std::size_t bufferSize)
      : handle_(handle), bufferSize_(bufferSize) {}
  ~RawMidiSink() override { snd_rawmidi_close(handle_); }
  RawMidiSink(const RawMidiSink&) = delete;
  RawMidiSink& operator=(const RawMidiSink&) = delete;

  // A short count is returned as taken. EAGAIN (ring buffer full) and EINTR both become 0, so the
  // caller may wait and write again; any other error becomes -1.
  long Write(const std::uint8_t* data, std::size_t size) override {
    const ssize_t taken = snd_rawmidi_write(handle_, data, size);
    if (taken >= 0) return taken;
    return (taken == -EAGAIN || taken == -EINTR) ? 0 : -1;
  }

  Result WaitWritable(std::chrono::milliseconds limit) override {
    std::vector<pollfd> descriptors = RawMidiPollDescriptors(handle_);
    // With no descriptor to poll there is nothing to wait on, so the wait fails at once.
    if (descriptors.empty()) return Result::kFailed;
    return WaitForRoom(descriptors, limit);
  }

  // The kernel's own drain waits without a limit of ours, so ask instead how
  // much of the ring buffer is free until all of it is.
  Result Drain(std::chrono::milliseconds limit) override {
    bool failed = false;
    const bool drained = PollUntil(
        [this, &failed] {
          snd_rawmidi_status_t* status = nullptr;
          snd_rawmidi_status_alloca(&status);
          // A failed status query sets failed and ends the wait. Otherwise the wait is done once
          // free space covers the whole buffer: for example, 4096 free of 4096 means every byte
          // has left.
          if (snd_rawmidi_status(handle_, status) < 0) failed = true;
          return failed || snd_rawmidi_status_get_avail(status) >= bufferSize_;
        },
        limit);
    // The lambda also returns true on failure, so drained alone cannot tell success from error;
    // failed is checked first.
    if (failed) return Result::kFailed;
    return drained ? Result::kOk : Result::kTimedOut;
  }

 private:
  snd_rawmidi_t* handle_;
  std::size_t bufferSize_;
};

// Returns 0 when the current parameters cannot be read, and the opener treats 0 as failure.
std::size_t OutputBufferSize(snd_rawmidi_t* handle) {
  snd_rawmidi_params_t* params = nullptr;
  snd_rawmidi_params_alloca(&params);
  if (snd_rawmidi_params_current(handle, params) < 0) return 0;
  return snd_rawmidi_params_get_buffer_size(params);
}

}  // namespace

Result StreamOutput::Send(std::span<const std::uint8_t> message, std::chrono::milliseconds limit) {
  // A null sink means Close has already run.
  if (sink_ == nullptr || message.empty()) return Result::kFailed;
  return WriteAll(*sink_, message, limit);
}

Result StreamOutput::Close() {
  if (sink_ == nullptr) return Result::kFailed;
  sink_.reset();
  return Result::kOk;
}

std::unique_ptr<OutputConnection> OpenRawMidiOutput(const std::string& device) {
  snd_rawmidi_t* handle = nullptr;
  // The null input pointer opens only the output side. SND_RAWMIDI_NONBLOCK makes a full buffer
  // return -EAGAIN instead of blocking.
  if (snd_rawmidi_open(nullptr, &handle, device.c_str(), SND_RAWMIDI_NONBLOCK) < 0) {
    return nullptr;
  }
  const std::size_t bufferSize = OutputBufferSize(handle);
  if (bufferSize == 0) {
    // No sink owns the handle yet, so it must be closed here.
    snd_rawmidi_close(handle);
    return nullptr;
  }
  return std::make_unique<StreamOutput>(std::make_unique<RawMidiSink>(handle, bufferSize));
}

}  // namespace vessa::midi::alsa
