#include "midi/midi_in_port.h"

#include <algorithm>
#include <new>

namespace vessa::midi {

MidiInPort::MidiInPort(MidiDriver& driver)
    : driver_(driver), listing_(driver, &MidiDriver::ListInputs) {}

MidiInPort::~MidiInPort() {
  Close();
  // Before any member goes: a stuck connection may run its handler until it
  // is destroyed.
  stuck_.clear();
}

int MidiInPort::Open() {
  if (handle_) return 1;
  const auto key = listing_.Key(DeviceIndex);
  if (!key) return 0;
  const std::uint64_t number = ++lastConnection_;
  handle_ = driver_.OpenInput(
      *key, [this, number](std::span<const std::uint8_t> message) { OnMessage(number, message); });
  if (!handle_) return 0;
  liveConnection_.store(number);
  if (handle_->Start() != Result::kOk) {
    ShutDownConnection();
    return 0;
  }
  return 1;
}

void MidiInPort::Close() {
  if (handle_) ShutDownConnection();
}

void MidiInPort::ShutDownConnection() {
  liveConnection_.store(0);
  if (handle_->Close() == Result::kOk) {
    handle_.reset();
    return;
  }
  stuck_.push_back(std::move(handle_));
}

void MidiInPort::OnMessage(std::uint64_t connection, std::span<const std::uint8_t> message) {
  if (connection != liveConnection_.load() || message.empty()) return;
  try {
    // The port never joins pieces, and queues a long message as the receive
    // buffer would have taken it: one piece per buffer's worth.
    std::vector<std::vector<std::uint8_t>> pieces;
    for (std::size_t offset = 0; offset < message.size(); offset += kReceiveBufferSize) {
      const auto piece =
          message.subspan(offset, std::min(kReceiveBufferSize, message.size() - offset));
      pieces.emplace_back(piece.begin(), piece.end());
    }
    std::lock_guard lock(queueMutex_);
    for (auto& piece : pieces) receivedMessageQueue_.push_back(std::move(piece));
  } catch (const std::bad_alloc&) {
    // Out of memory loses this message; the next one is taken as usual.
  }
}

std::span<const std::uint8_t> MidiInPort::FrontMessage() {
  std::lock_guard lock(queueMutex_);
  if (receivedMessageQueue_.empty()) return {};
  const std::vector<std::uint8_t>& front = receivedMessageQueue_.front();
  return {front.data(), front.size()};
}

void MidiInPort::PopMessage() {
  std::lock_guard lock(queueMutex_);
  if (!receivedMessageQueue_.empty()) receivedMessageQueue_.pop_front();
}

std::string MidiInPort::GetDeviceName(std::uint32_t index) const {
  return listing_.Name(index);
}

std::uint32_t MidiInPort::GetDeviceCount() const {
  return listing_.Count();
}

}  // namespace vessa::midi
