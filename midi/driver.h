#pragma once
// Our own small MIDI driver layer. The ports sit on this, never on an OS API
// directly; each backend (loopback, ALSA raw MIDI, JACK) implements it, and
// the system driver lists all available backends together.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midi/result.h"

namespace vessa::midi {

inline constexpr std::uint8_t kSysExStart = 0xF0;

// The input port queues a longer SysEx message in pieces of this size, and a
// backend that frames a byte stream hands a longer one on in pieces of this
// size as soon as each is full, so an unfinished message never grows without
// bound.
inline constexpr std::size_t kReceiveBufferSize = 8192;

// Names one port of one listing, for the driver that listed it. What it holds
// is that backend's business: whatever tells the port apart from any other
// that may take its place (a device, a hardware address with its names, a
// full port name). A key whose port has gone opens nothing.
class PortKey {
 public:
  // What a backend keeps to find a listed port again; each derives its own.
  class Identity {
   public:
    virtual ~Identity() = default;
  };

  PortKey() = default;  // names no port
  explicit PortKey(std::shared_ptr<const Identity> identity) : identity_(std::move(identity)) {}

  // The backend's own identity; null when the key is empty or another's.
  template <typename BackendIdentity>
  const BackendIdentity* As() const {
    return dynamic_cast<const BackendIdentity*>(identity_.get());
  }

  // Copies of one listing's key are equal; a port listed again gets a new key.
  bool operator==(const PortKey& other) const { return identity_ == other.identity_; }

 private:
  std::shared_ptr<const Identity> identity_;
};

// One port of a listing: the name the lists show, and the key that opens it.
struct PortEntry {
  std::string name;
  PortKey key;
};

// Receives SysEx from an input connection, on the backend's thread, one call
// at a time and in order of arrival. Each call carries one complete message,
// except that a backend framing a byte stream hands a message longer than
// kReceiveBufferSize on in pieces of that size. Short messages never come.
using InputHandler = std::function<void(std::span<const std::uint8_t> message)>;

// One open input device. It delivers nothing until started.
class InputConnection {
 public:
  virtual ~InputConnection() = default;
  virtual Result Start() = 0;
  // After Close returns kOk the handler never runs again. Destroying the
  // connection closes it first.
  virtual Result Close() = 0;
};

// One open output device.
class OutputConnection {
 public:
  virtual ~OutputConnection() = default;
  // Sends one complete SysEx message: kOk once every byte has been taken by
  // the backend, kTimedOut when `limit` ran out first, kFailed on error.
  virtual Result Send(std::span<const std::uint8_t> message, std::chrono::milliseconds limit) = 0;
  virtual Result Close() = 0;
};

class MidiDriver {
 public:
  virtual ~MidiDriver() = default;
  // The ports there are now, in list order; every call lists afresh. An
  // entry's key stays valid whatever is listed later.
  virtual std::vector<PortEntry> ListInputs() = 0;
  virtual std::vector<PortEntry> ListOutputs() = 0;
  // Open the very port the key names: null when that port has gone, when the
  // key is empty or another driver's, or when the port cannot be opened.
  virtual std::unique_ptr<InputConnection> OpenInput(const PortKey& key, InputHandler handler) = 0;
  virtual std::unique_ptr<OutputConnection> OpenOutput(const PortKey& key) = 0;
};

}  // namespace vessa::midi
