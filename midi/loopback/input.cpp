/*
 * Connects the host's input to one virtual device: Open wraps the handler in an InputDelivery and
 * attaches it, Start lets delivery begin, and Close, also run by the destructor, closes the
 * delivery and then detaches it from the device, once only.
 */
#include "midi/loopback/input.h"

namespace vessa::midi::loopback {

std::unique_ptr<LoopbackInput> LoopbackInput::Open(std::shared_ptr<DeviceCore> device,
                                                   InputHandler handler) {
  if (!device || !handler) return nullptr;
  auto delivery = std::make_shared<InputDelivery>(std::move(handler));
  // When the device refuses the attach, the new delivery is dropped unused and no connection is
  // made.
  if (device->AttachInput(delivery) != Result::kOk) return nullptr;
  return std::unique_ptr<LoopbackInput>(new LoopbackInput(std::move(device), std::move(delivery)));
}

LoopbackInput::LoopbackInput(std::shared_ptr<DeviceCore> device,
                             std::shared_ptr<InputDelivery> delivery)
    : device_(std::move(device)), delivery_(std::move(delivery)) {}

LoopbackInput::~LoopbackInput() {
  static_cast<void>(Close());  // cannot fail
}

Result LoopbackInput::Start() {
  delivery_->Start();
  return Result::kOk;
}

Result LoopbackInput::Close() {
  if (closed_) return Result::kOk;
  closed_ = true;
  delivery_->Close();
  device_->DetachInput(delivery_.get());
  return Result::kOk;
}

}  // namespace vessa::midi::loopback
