#include "midi/jack/input.h"

namespace vessa::midi::jack {

std::unique_ptr<JackInput> JackInput::Open(const std::shared_ptr<JackClient>& client,
                                           const std::string& sourcePort, InputHandler handler) {
  if (client == nullptr || !handler) return nullptr;
  jack_port_t* port = client->RegisterMidiPort("in", JackPortIsInput);
  if (port == nullptr) return nullptr;
  std::unique_ptr<JackInput> input(new JackInput(client, port, std::move(handler)));
  if (!input->stream_.Valid() || client->Attach(&input->stream_) != Result::kOk) return nullptr;
  if (client->Connect(sourcePort.c_str(), jack_port_name(port)) != Result::kOk) return nullptr;
  return input;
}

JackInput::JackInput(std::shared_ptr<JackClient> client, jack_port_t* port, InputHandler handler)
    : client_(std::move(client)),
      port_(port),
      delivery_(std::move(handler)),
      stream_(port, [this](std::span<const std::uint8_t> message) {
        // Short messages are dropped here; the ports want SysEx only.
        delivery_.DeliverMessage(message);
      }) {}

JackInput::~JackInput() {
  static_cast<void>(Close());  // cannot fail
}

Result JackInput::Start() {
  delivery_.Start();
  return Result::kOk;
}

Result JackInput::Close() {
  if (closed_) return Result::kOk;
  closed_ = true;
  // Nothing new enters the ring once detached; what is already queued is
  // dropped by the closed delivery rather than handed to the port.
  client_->Detach(&stream_);
  client_->UnregisterPort(port_);
  delivery_.Close();
  stream_.Stop();
  return Result::kOk;
}

}  // namespace vessa::midi::jack
