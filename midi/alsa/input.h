#pragma once
// Input connections of the raw MIDI backend: a reader thread frames the
// device's byte stream into SysEx messages and hands them to the port's
// handler.

#include <memory>
#include <string>

#include "midi/alsa/byte_stream.h"
#include "midi/common/input_delivery.h"
#include "midi/driver.h"

namespace vessa::midi::alsa {

// An input connection over any byte source; reads only from Start to Close.
// Start and Close are called from one controlling thread.
class StreamInput : public InputConnection {
 public:
  StreamInput(std::unique_ptr<ByteSource> source, InputHandler handler);
  ~StreamInput() override;

  Result Start() override;
  Result Close() override;

 private:
  std::unique_ptr<ByteSource> source_;
  InputDelivery delivery_;
  ByteStreamReader reader_;
  bool closed_ = false;
};

// Opens a raw MIDI input device by its ALSA name ("hw:CARD,DEV,SUB");
// null when it cannot be opened.
std::unique_ptr<InputConnection> OpenRawMidiInput(const std::string& device, InputHandler handler);

}  // namespace vessa::midi::alsa
