/*
 * Opens one host output: Open registers our port, attaches its OutputStream to the shared client's
 * callback, then connects it to the destination. Close stops the stream before detaching and
 * unregistering the port.
 */
#include "midi/jack/output.h"

namespace vessa::midi::jack {

std::unique_ptr<JackOutput> JackOutput::Open(const std::shared_ptr<JackClient>& client,
                                             const std::string& destinationPort) {
  if (client == nullptr) return nullptr;
  jack_port_t* port = client->RegisterMidiPort("out", JackPortIsOutput);
  if (port == nullptr) return nullptr;
  std::unique_ptr<JackOutput> output(new JackOutput(client, port));
  if (!output->stream_.Valid() || client->Attach(&output->stream_) != Result::kOk) return nullptr;
  if (client->Connect(jack_port_name(port), destinationPort.c_str()) != Result::kOk) return nullptr;
  return output;
}

// client_ is declared before stream_, so it already holds the moved pointer when the stream reads
// it here.
JackOutput::JackOutput(std::shared_ptr<JackClient> client, jack_port_t* port)
    : client_(std::move(client)), port_(port), stream_(port, *client_) {}

JackOutput::~JackOutput() {
  static_cast<void>(Close());  // cannot fail
}

Result JackOutput::Send(std::span<const std::uint8_t> message, std::chrono::milliseconds limit) {
  return stream_.Send(message, limit);
}

Result JackOutput::Close() {
  // The exchange lets only the first call, explicit or from the destructor, do the work.
  if (closed_.exchange(true)) return Result::kOk;
  stream_.Close();
  client_->Detach(&stream_);
  client_->UnregisterPort(port_);
  return Result::kOk;
}

}  // namespace vessa::midi::jack
