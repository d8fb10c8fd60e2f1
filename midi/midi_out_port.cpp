#include "midi/midi_out_port.h"

namespace vessa::midi {

MidiOutPort::MidiOutPort(MidiDriver& driver, std::chrono::milliseconds sendLimit)
    : driver_(driver), sendLimit_(sendLimit), listing_(driver, &MidiDriver::ListOutputs) {}

MidiOutPort::~MidiOutPort() {
  Close();
}

int MidiOutPort::Open(std::uint32_t index) {
  const auto key = listing_.Key(index);
  std::lock_guard lock(mutex_);
  if (handle_ && key && key == openKey_) return 1;
  if (handle_) ReleaseHandle();
  if (!key) return 0;
  handle_ = driver_.OpenOutput(*key);
  if (handle_) openKey_ = key;
  return handle_ ? 1 : 0;
}

int MidiOutPort::Close() {
  // Taking the lock waits for a send in progress; that send is bounded by
  // the completion limit, so Close is too.
  std::lock_guard lock(mutex_);
  if (!handle_) return 0;
  ReleaseHandle();
  return 1;
}

void MidiOutPort::ReleaseHandle() {
  // Given up even when closing fails: a send never leaves the driver holding
  // anything of ours once it has returned.
  static_cast<void>(handle_->Close());
  handle_.reset();
  openKey_.reset();
}

int MidiOutPort::SendLongMessage(MidiHeader* header) {
  if (header == nullptr || header->data == nullptr || header->bufferLength == 0) return 0;
  std::lock_guard lock(mutex_);
  if (!handle_) return 0;
  header->flags.store(0);
  const Result sent = handle_->Send({header->data, header->bufferLength}, sendLimit_);
  if (sent != Result::kOk) return 0;
  header->flags.store(kHeaderDone);
  return 1;
}

std::string MidiOutPort::GetDeviceName(std::uint32_t index) const {
  return listing_.Name(index);
}

std::uint32_t MidiOutPort::GetDeviceCount() const {
  return listing_.Count();
}

}  // namespace vessa::midi
