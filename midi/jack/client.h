#pragma once
// One JACK client and the set of streams its process callback serves. The
// callback takes no lock: streams sit in a fixed table of atomic slots, and
// detaching one waits out any cycle that may still be using it.

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "midi/result.h"

namespace vessa::midi::jack {

// Work done once per JACK period on the server's real-time thread. It must
// not allocate, lock or block.
class ProcessTarget {
 public:
  virtual void Process(jack_nframes_t frames) = 0;

 protected:
  ~ProcessTarget() = default;
};

class JackClient {
 public:
  // Null when no server answers; never starts one and prints nothing.
  // exactName: fail rather than let the server rename the client.
  static std::shared_ptr<JackClient> Open(const std::string& name, bool exactName);
  ~JackClient();
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  jack_client_t* Handle() const { return client_; }
  // Set once the server has gone away; the callback never runs again.
  bool ShutDown() const { return shutDown_.load(); }

  // A MIDI port of ours with a name unique within this client. Null on error.
  jack_port_t* RegisterMidiPort(const char* prefix, unsigned long flags);
  void UnregisterPort(jack_port_t* port);
  // Connects two ports by full name; kOk also when they already were.
  Result Connect(const char* source, const char* destination);

  // kFailed when the table is full.
  Result Attach(ProcessTarget* target);
  // After it returns, no running or later cycle touches the target.
  void Detach(ProcessTarget* target);

 private:
  static constexpr std::size_t kMaxTargets = 64;

  explicit JackClient(jack_client_t* client) : client_(client) {}
  static int OnProcess(jack_nframes_t frames, void* self);
  static void OnShutdown(void* self);

  jack_client_t* const client_;
  std::array<std::atomic<ProcessTarget*>, kMaxTargets> targets_{};
  // Odd while a cycle runs; Detach waits for it to move on.
  std::atomic<std::uint64_t> cycle_{0};
  std::atomic<bool> shutDown_{false};
  std::atomic<std::uint32_t> nextPortNumber_{1};
};

// The side of the link a shared client serves. Our inputs and our outputs
// sit on two clients, so the server can run the output client before the
// unit's and the input client after it in the same cycle: one client with
// both would form a loop, and the server delays one direction of a loop by a
// whole cycle.
enum class LinkSide { kInput, kOutput };

// The client that every driver connection of one side shares: opened and
// activated by the first connection, deactivated and closed when the last one
// has gone, so no process callback runs while no port of ours is open. Null
// when no server answers. A client whose server went away is replaced.
std::shared_ptr<JackClient> SharedClient(LinkSide side);
// That client if a connection holds it now; never opens one.
std::shared_ptr<JackClient> OpenSharedClient(LinkSide side);

// A client that only looks at the graph: never activated, so the server
// runs no callback for it, and closed as soon as it goes. Handle() is null
// when no server answers.
class ListingClient {
 public:
  ListingClient();
  ~ListingClient();
  ListingClient(const ListingClient&) = delete;
  ListingClient& operator=(const ListingClient&) = delete;
  jack_client_t* Handle() const { return client_; }

 private:
  jack_client_t* client_;
};

}  // namespace vessa::midi::jack
