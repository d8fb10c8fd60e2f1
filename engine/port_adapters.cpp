#include "engine/port_adapters.h"

#include "protocol/trace_file.h"

namespace vessa::engine {

char TraceMark(TraceDirection direction) {
  switch (direction) {
    case TraceDirection::kSent:
      return protocol::kTraceSent;
    case TraceDirection::kReceived:
      return protocol::kTraceReceived;
    case TraceDirection::kSendFailed:
      return protocol::kTraceRefused;
  }
  return '?';
}

bool OutPortOutput::SendMessage(const std::uint8_t* data, std::uint32_t length) {
  midi::MidiHeader header;
  // The port's header holds mutable bytes; an output send never writes them.
  header.data = const_cast<std::uint8_t*>(data);
  header.bufferLength = length;
  // Recorded before it goes, so the unit's answer can never appear in the
  // trace ahead of the command it answers.
  if (trace_) trace_(TraceDirection::kSent, {data, length});
  const bool sent = port_.SendLongMessage(&header) == 1;
  if (!sent && trace_) trace_(TraceDirection::kSendFailed, {data, length});
  return sent;
}

std::optional<std::span<const std::uint8_t>> InPortQueue::FrontMessage() {
  const auto message = port_.FrontMessage();
  if (message.data() == nullptr) return std::nullopt;
  if (!frontTraced_ && trace_) trace_(TraceDirection::kReceived, message);
  frontTraced_ = true;
  return message;
}

void InPortQueue::PopMessage() {
  frontTraced_ = false;
  port_.PopMessage();
}

}  // namespace vessa::engine
