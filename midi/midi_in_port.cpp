#include "midi/midi_in_port.h"

#include <algorithm>
#include <new>

namespace vessa::midi {
namespace {

// Enough for the few messages that are ever queued at once.
constexpr std::size_t kSpareMessages = 4;

}  // namespace

MidiInPort::MidiInPort(MidiDriver& driver, ArrivalNotice onArrival)
    : driver_(driver), onArrival_(std::move(onArrival)), listing_(driver, &MidiDriver::ListInputs) {
  // Taking a message back never allocates.
  spare_.reserve(kSpareMessages);
}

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
    std::lock_guard lock(queueMutex_);
    // The port never joins pieces, and queues a long message as the receive
    // buffer would have taken it: one piece per buffer's worth.
    for (std::size_t offset = 0; offset < message.size(); offset += kReceiveBufferSize) {
      const auto piece =
          message.subspan(offset, std::min(kReceiveBufferSize, message.size() - offset));
      std::vector<std::uint8_t> bytes;
      if (!spare_.empty()) {
        bytes = std::move(spare_.back());
        spare_.pop_back();
      }
      bytes.assign(piece.begin(), piece.end());
      receivedMessageQueue_.push_back(std::move(bytes));
    }
  } catch (const std::bad_alloc&) {
    // Out of memory loses the rest of this message; the next one is taken as usual.
  }
  if (onArrival_) onArrival_();
}

std::span<const std::uint8_t> MidiInPort::FrontMessage() {
  std::lock_guard lock(queueMutex_);
  if (receivedMessageQueue_.empty()) return {};
  const std::vector<std::uint8_t>& front = receivedMessageQueue_.front();
  return {front.data(), front.size()};
}

void MidiInPort::PopMessage() {
  std::lock_guard lock(queueMutex_);
  if (receivedMessageQueue_.empty()) return;
  std::vector<std::uint8_t>& front = receivedMessageQueue_.front();
  if (spare_.size() < kSpareMessages && front.capacity() <= kReceiveBufferSize) {
    spare_.push_back(std::move(front));
  }
  receivedMessageQueue_.pop_front();
}

std::string MidiInPort::GetDeviceName(std::uint32_t index) const {
  return listing_.Name(index);
}

std::uint32_t MidiInPort::GetDeviceCount() const {
  return listing_.Count();
}

}  // namespace vessa::midi
